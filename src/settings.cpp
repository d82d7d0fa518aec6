/*
 * Turns the words of the command line into a runsettings, or into one line saying why they are
 * refused, and holds the help texts that describe them. settle() first takes out the long options,
 * with the values of --set and --policy, wherever they stand after the first word. What remains is
 * read by position: the configuration, a mode word or short option, and a last short option.
 * presetmode() runs at the end, since it needs the mode already chosen. The pattern functions
 * serve settle() and also whoever selects the areas of a group.
 */
#include "settings.h"

#include "console.h"
#include "text.h"

namespace {

// The option words -w and -a, in either case and also with '/'.
char optionof(const std::string& word) {
  // Gives the letter in lower case, or 0 for any other word, so the result also serves as a truth
  // value.
  std::string w = lower(word);
  if (w.size() != 2 || (w[0] != '-' && w[0] != '/')) return 0;
  return w[1] == 'w' || w[1] == 'a' ? w[1] : 0;
}

void setoption(char option, runsettings& run) {
  if (option == 'w') run.writeflag = true;
  if (option == 'a') run.secretflag = true;
}

// Returns false so that a caller can set the reason and leave in a single return statement.
bool refuse(const std::string& reason, std::string& why) {
  why = reason;
  return false;
}

bool standsalone(const std::string& word) { return helpword(word) || lower(word) == "--version"; }
bool anywhere(const std::string& word) {
  // Used on the first word only, to tell a misplaced option from an unknown one. It must list the
  // same words settle() takes out, or the message for a new option would be the wrong one.
  std::string w = lower(word);
  return w == "--list" || w == "--apply" || w == "--diff" || w == "--check" || w == "--json" || w == "--canonical" ||
         w == "--set" || w == "--policy";
}

// Takes --set's or --policy's word, value, into run.
bool takepreset(const std::string& option, const std::string& value, runsettings& run, std::string& why) {
  // One flag covers both options, so a repeated --set is refused just as --set together with
  // --policy is.
  if (run.presetflag) return refuse("--set and --policy: one of them, once", why);
  run.presetflag = true;
  // option arrives already in lower case from settle(). Only the file's name is stored here; the
  // rules are not read yet.
  if (option == "--policy") {
    run.policy.path = value;
    return true;
  }
  limitrule rule;
  if (!readsetword(value, rule, why)) return false;
  uint32_t* limits[3] = {&run.num, &run.kep, &run.dys};
  // For --set 500,,30 groupsets becomes true, false, true, so the middle limit is marked as kept
  // whatever number its field holds.
  for (int f = 0; f < 3; ++f) run.groupsets[f] = rule.sets[f], *limits[f] = rule.values[f];
  return true;
}

// What --set and --policy ask of the mode word, once it is read.
bool presetmode(const std::vector<std::string>& args, runsettings& run, std::string& why) {
  if (!run.presetflag) return true;
  // A path means --policy was given, since settle() refuses an empty word after it; otherwise the
  // preset is --set.
  if (!run.policy.path.empty()) {
    // A short option may stand second, as in squish.cfg -w --policy limits.pol. Any other second
    // word is a mode, which would compete with the rules.
    if (args.size() >= 2 && !optionof(args[1]))
      return refuse("--policy gives each area the limits of its rules; it takes no mode word", why);
    run.allflag = runmode::policy;
    return true;
  }
  // The mode is still perarea when no mode word was given, and then there is no one question that
  // the given limits could answer.
  if (run.allflag == runmode::perarea)
    return refuse("--set needs a mode word (all, a tag or a pattern): area by area the limits are asked", why);
  return true;
}

}  // namespace

bool helpword(const std::string& word) {
  std::string w = lower(word);
  return w == "--help" || w == "-h" || w == "/h" || w == "-?" || w == "/?";
}

void help(console& con) {
  con.write(std::string("\n\n\n") + "MORVIL v1.0 by the Morvil project - a Squishing Utility\n\n" +
            "Use one of these formats:\n\n" +
            "   Syntax:   Morvil squish.cfg\n" +
            "   Syntax:   Morvil x:\\pathto\\squish.cfg\n" +
            "   Syntax:   Morvil squish.cfg all\n" +
            "   Syntax:   Morvil squish.cfg AREATAG -w\n\n" +
            "Adding '-w' to any of the above will result in\n" +
            "changes to your squish.cfg file reflecting those\n" +
            "requested via the various prompts - see morvil.txt\n" +
            "for detailed information...........\n\n\n\n");
}

void fullhelp(console& con) {
  // The short usage comes first, so a change there shows in both texts. The words and statuses
  // below have to be kept in step with settle() and the exit constants by hand.
  help(con);
  con.write(
      "After the configuration's name: a mode word, then -w or -a; or -w or -a\n"
      "alone. --list, --check, --json, --apply, --diff and --canonical may stand\n"
      "anywhere after the name, and so may --set and --policy, each followed by\n"
      "its word.\n\n"
      "  all          the same three limits for every area, asked once\n"
      "  AREATAG      only the area of that tag (two characters at least)\n"
      "  'RU.*'       a pattern such as 'RU.*' (quoted): the areas whose tags match,\n"
      "               asked once; * is any run of characters, ? exactly one\n"
      "  -w           the new configuration replaces it; the old one is kept as .bak\n"
      "               (a file in which no limit changed is left as it is)\n"
      "  -a           the new configuration is kept as squish.zel (without -a, one\n"
      "               an earlier run left is removed)\n"
      "  --list       every area and what its message base holds; changes nothing,\n"
      "               takes no mode or option\n"
      "  --check      the problems of the bases beside the configuration, one a line;\n"
      "               changes nothing, takes no mode or option; status 4 if any\n"
      "  --json       with --list or --check: JSON Lines, an object a line\n"
      "  --apply      also set the written areas' message bases, as SQSET would\n"
      "  --diff       write nothing: show the changes as a diff for patch -p0,\n"
      "               then the lines setsq.bat would hold\n"
      "  --canonical  write each area line handled in the fixed layout (Echoarea,\n"
      "               tag, path, flags, the limits, the rest), not in its own\n"
      "               layout with only the limit words changed\n"
      "  --set N,K,D  with all, a tag or a pattern: these limits, nothing asked;\n"
      "               an empty field keeps each area's own, 0 removes the limit\n"
      "               (all --set 500,,30 -w)\n"
      "  --policy FILE  no mode word: each area the limits of the last rule of\n"
      "               FILE that matches its tag, a rule a line, PATTERN NUMBER\n"
      "               KEEP DAYS (- keeps, 0 removes, # a comment); an area no\n"
      "               rule matches stays as it is (--policy limits.pol -w)\n"
      "  --help       this text (also -h, -?, /? and /h)\n"
      "  --version    the program's name and version\n\n"
      "Exit status: 0 finished; 1 a bad command line, a configuration that cannot\n"
      "be opened, values that cannot be read or a policy file that cannot be read\n"
      "(its line named); 2 a file (or with --apply a base)\n"
      "that could not be read, written or locked; 3 the named area not found;\n"
      "4 --check found a problem;\n"
      "128+N ended by signal N (on Windows 0xC000013A after Ctrl-C).\n\n"
      "The guide: morvil.txt, in /usr/share/doc/morvil from the Debian package,\n"
      "beside morvil.exe in the Windows zip; also man morvil.\n");
}

// run is filled in as the words are read, so after a refusal it may hold part of the settings and
// should not be used.
bool settle(const std::vector<std::string>& all, runsettings& run, std::string& why) {
  std::vector<std::string> args;
  for (size_t i = 0; i < all.size(); ++i) {
    // Standing alone, such a word passes this test and is then treated as a configuration's name:
    // --help would be refused below as an unknown option. The caller has to deal with it before
    // calling settle().
    if (standsalone(all[i]) && all.size() > 1) return refuse(all[i] + " takes no other word", why);
    std::string word = lower(all[i]);
    // The first word is never taken as an option here. In "morvil --list squish.cfg" it lands in
    // args[0], where it gets the message that it must follow the name.
    if (i > 0 && word == "--list") {
      run.listflag = true;
    } else if (i > 0 && word == "--apply") {
      run.applyflag = true;
    } else if (i > 0 && word == "--diff") {
      run.diffflag = true;
    } else if (i > 0 && word == "--check") {
      run.checkflag = true;
    } else if (i > 0 && word == "--json") {
      run.jsonflag = true;
    } else if (i > 0 && word == "--canonical") {
      run.canonicalflag = true;
    } else if (i > 0 && (word == "--set" || word == "--policy")) {
      // The word after it is its value; a file whose name begins with '-'
      // is named ./-name.
      if (i + 1 == all.size() || all[i + 1].empty() || (word == "--policy" && all[i + 1][0] == '-'))
        return refuse(all[i] + (word == "--set" ? " needs the limits, as in --set 500,,30" : " needs a file's name"),
                      why);
      if (!takepreset(word, all[i + 1], run, why)) return false;
      // Steps over the value, so that a policy file called all is not also read as a mode word.
      ++i;
    } else {
      args.push_back(all[i]);
    }
  }
  if (args.empty()) return refuse("name the configuration, as in: morvil squish.cfg", why);
  // A configuration whose name begins with '-' is named ./-name.
  const std::string& first = args[0];
  // Comes before the test for a leading '-', which would otherwise call -w or --list unknown.
  if (optionof(first) || anywhere(first)) return refuse(first + " must follow the configuration's name", why);
  if (!first.empty() && first[0] == '-') return refuse("unknown option " + first, why);
  if (run.listflag && (args.size() != 1 || run.applyflag || run.diffflag || run.checkflag || run.canonicalflag ||
                        run.presetflag))
    return refuse("--list takes no mode or option", why);
  // listflag needs no test: --list with --check was refused just above. --json is absent from both
  // tests because it may go with either.
  if (run.checkflag && (args.size() != 1 || run.applyflag || run.diffflag || run.canonicalflag || run.presetflag))
    return refuse("--check takes no mode or option", why);
  if (run.jsonflag && !run.listflag && !run.checkflag) return refuse("--json goes with --list or --check", why);
  // Counted after the long options and their values are gone, so these do not use up the three
  // places.
  if (args.size() > 3) return refuse("too many words: a mode word and one option at most follow the name", why);
  run.cfgpath = first;
  if (args.size() >= 2) {
    const std::string& mode = args[1];
    // A lone '*' is the group of every area.
    if (mode.empty()) return refuse("the word after the configuration's name is empty", why);
    // '*' is the one single character let through; it is a pattern, and so becomes a group below.
    if (mode.size() < 2 && mode != "*") return refuse(mode + " is too short for a tag (two characters at least)", why);
    // An option in second place leaves allflag at perarea, so the areas are asked one by one.
    if (char option = optionof(mode)) {
      setoption(option, run);
    } else if (lower(mode) == "all") {
      // Tested before the tag, so all in any case means the universal mode and cannot name an area
      // so tagged.
      run.allflag = runmode::all;
    } else if (mode[0] == '-') {
      return refuse("unknown option " + mode, why);
    } else {
      // '*' or '?' makes the word a group's pattern. run.tag holds it as typed, since tagmatches()
      // ignores case itself.
      run.allflag = ispattern(mode) ? runmode::group : runmode::single;
      run.tag = mode;
    }
  }
  if (args.size() == 3) {
    const std::string& word = args[2];
    char option = optionof(word);
    if (!option && !word.empty() && word[0] == '-') return refuse("unknown option " + word, why);
    // Catches the reversed order, as in "squish.cfg -w all", and names the option as the misplaced
    // word rather than complaining about all.
    if (!option && optionof(args[1]))
      return refuse(args[1] + " must follow the mode word (all, a tag) or stand second", why);
    if (!option) return refuse("only -w or -a may follow the mode word, not " + (word.empty() ? "an empty word" : word), why);
    setoption(option, run);
  }
  // Left to the end because --set may stand before the mode word, as in "squish.cfg --set 500,,30
  // all".
  return presetmode(args, run, why);
}

bool ispattern(std::string_view word) { return word.find_first_of("*?") != std::string_view::npos; }

bool tagmatches(std::string_view pattern, std::string_view tag) {
  // On a mismatch the last '*' takes one more character of the tag and the
  // rest of the pattern is tried again from there: at worst the product of
  // the two lengths, and no recursion.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  // With a*bc and abbc, the star first takes nothing and b matches, but c meets the second b. The
  // star then takes that first b, and bc matches the rest.
  while (t < tag.size()) {
    // Tested before the literal comparison, so a '*' in the pattern is a wildcard even where the
    // tag holds a '*' too. Only the latest star is remembered, as giving more to an earlier one
    // could not help.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(tag[t]))) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      // resume moves on by one at each retry, so the loop ends even when the star has to take the
      // whole rest of the tag.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Once the tag is used up only stars may remain, each matching nothing: RU* matches RU, while
  // RU? does not.
  return p == pattern.size();
}
