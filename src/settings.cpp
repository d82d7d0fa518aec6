#include "settings.h"

#include "console.h"
#include "text.h"

namespace {

// The option words -w and -a, in either case and also with '/'.
char optionof(const std::string& word) {
  std::string w = lower(word);
  if (w.size() != 2 || (w[0] != '-' && w[0] != '/')) return 0;
  return w[1] == 'w' || w[1] == 'a' ? w[1] : 0;
}

void setoption(char option, runsettings& run) {
  if (option == 'w') run.writeflag = true;
  if (option == 'a') run.secretflag = true;
}

}  // namespace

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
  help(con);
  con.write(
      "   Syntax:   Morvil squish.cfg 'RU.*'\n\n"
      "A word with * or ? is a pattern (quote it, or the shell expands it): the\n"
      "areas whose tags match it, in any case, are asked once for all; an empty\n"
      "answer keeps each area's own limit. * is any run of characters, ? one.\n\n"
      "With -w a file in which no limit changed is left as it is, and so is its\n"
      "backup. A run without -a removes the squish.zel an earlier run left.\n");
}

bool settle(const std::vector<std::string>& all, runsettings& run) {
  std::vector<std::string> args;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0 && all[i] == "--list") {
      run.listflag = true;
    } else if (i > 0 && all[i] == "--apply") {
      run.applyflag = true;
    } else {
      args.push_back(all[i]);
    }
  }
  if (run.listflag && (args.size() != 1 || run.applyflag)) return false;
  if (args.empty() || args.size() > 3) return false;
  run.cfgpath = args[0];
  if (args.size() >= 2) {
    const std::string& mode = args[1];
    // A lone '*' is the group of every area; any other word of one
    // character is refused.
    if (mode.size() < 2 && mode != "*") return false;
    if (char option = optionof(mode)) {
      setoption(option, run);
    } else if (lower(mode) == "all") {
      run.allflag = runmode::all;
    } else if (mode[0] == '-') {
      return false;
    } else {
      run.allflag = ispattern(mode) ? runmode::group : runmode::single;
      run.tag = mode;
    }
  }
  if (args.size() == 3) {
    char option = optionof(args[2]);
    if (!option) return false;
    setoption(option, run);
  }
  return true;
}

bool ispattern(std::string_view word) { return word.find_first_of("*?") != std::string_view::npos; }

bool tagmatches(std::string_view pattern, std::string_view tag) {
  // On a mismatch the last '*' takes one more character of the tag and the
  // rest of the pattern is tried again from there: at worst the product of
  // the two lengths, and no recursion.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < tag.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(tag[t]))) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}
