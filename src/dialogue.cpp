#include "dialogue.h"

#include "console.h"
#include "limitrange.h"
#include "sqcfg.h"
#include "text.h"

const char titleline[] = "MORVIL 1.0 by the Morvil project";

std::string titleblock() { return std::string("\n\n") + titleline + "\n"; }

namespace {

bool iswhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool onlyblanks(std::string_view text) {
  for (char c : text)
    if (!isblank(c)) return false;
  return true;
}

// The digits of an answer that reads as a number too large for 32 bits
// (blanks and a '+' before it, leading zeros dropped); empty for any other.
std::string overflowing(std::string_view answer) {
  size_t i = 0;
  while (i < answer.size() && isblank(answer[i])) ++i;
  if (i < answer.size() && answer[i] == '+') ++i;
  while (i + 1 < answer.size() && answer[i] == '0' && isdigit(answer[i + 1])) ++i;
  size_t end = i;
  while (end < answer.size() && isdigit(answer[end])) ++end;
  std::string digits(answer.substr(i, end - i));
  return digits.size() > 10 || (digits.size() == 10 && digits > "4294967295") ? digits : "";
}

// Applies one answer for the limit which to field by readanswer() and adds
// a line to notes when it did not read plainly: text after its digits, a
// number Squish mishandles (limitrange.h) or not a limit, either of which
// leaves field as it was (kept says what is kept then). Returns its kind,
// notalimit for a number refused.
answerkind applyanswer(uint32_t& field, const std::string& answer, limitfield which, const std::string& kept,
                       std::string& notes) {
  const std::string label = limitname(which);
  uint32_t value = 0;
  std::string_view rest;
  answerkind kind = readanswer(answer, UINT32_MAX, value, &rest);
  std::string digits = kind == answerkind::set ? std::to_string(value) : overflowing(answer);
  std::string refused = digits.empty() ? "" : limitrefusal(which, kind == answerkind::set ? value : UINT64_MAX);
  if (!refused.empty()) {
    notes += "    " + label + ": " + digits + " refused: " + refused + '\n';
    return answerkind::notalimit;
  }
  switch (kind) {
    case answerkind::set:
      field = value;
      // Text after the digits is passed over; the operator is told so.
      if (!onlyblanks(rest))
        notes += "    " + label + ": " + answer + " read as " + std::to_string(value) + '\n';
      break;
    case answerkind::keep:
      break;
    case answerkind::notalimit:
      notes += "    " + label + ": " + answer + " is not a limit; " + kept + '\n';
      break;
  }
  return kind;
}

// A universal value as one word: an optional '+' and decimal digits, no
// more, from 0 to max.
bool univvalue(std::string_view word, uint32_t max, uint32_t& value) {
  size_t i = !word.empty() && word[0] == '+' ? 1 : 0;
  if (i == word.size()) return false;
  uint64_t v = 0;
  for (; i < word.size(); ++i) {
    if (!isdigit(word[i])) return false;
    v = v * 10 + static_cast<uint64_t>(word[i] - '0');
    if (v > max) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// The universal values in the order they are asked, read word by word from
// answer lines; a new line is read when the last one is used up.
class univreader {
 public:
  explicit univreader(console& c) : con(c) {}
  // Reads the next of left values still to come into value.
  univread next(int left, uint32_t max, uint32_t& value) {
    for (;;) {
      while (pos < line.size() && iswhite(line[pos])) ++pos;
      if (pos < line.size()) break;
      console::answer got = con.readanswer(line, left);
      if (got == console::gotescape) return univread::escaped;
      if (got == console::gotend) return univread::unreadable;
      pos = 0;
    }
    size_t end = pos;
    while (end < line.size() && !iswhite(line[end])) ++end;
    std::string_view word(line.data() + pos, end - pos);
    pos = end;
    return univvalue(word, max, value) ? univread::ok : univread::unreadable;
  }

 private:
  console& con;
  std::string line;
  size_t pos = 0;
};

}  // namespace

answerkind readanswer(std::string_view answer, uint32_t max, uint32_t& value, std::string_view* rest) {
  if (answer.empty()) return answerkind::keep;
  size_t i = 0;
  while (i < answer.size() && isblank(answer[i])) ++i;
  if (i < answer.size() && answer[i] == '+') ++i;
  if (i == answer.size() || !isdigit(answer[i])) return answerkind::notalimit;
  uint64_t v = 0;
  for (; i < answer.size() && isdigit(answer[i]); ++i) {
    v = v * 10 + static_cast<uint64_t>(answer[i] - '0');
    if (v > max) return answerkind::notalimit;
  }
  if (v == 0 && answer[0] != '0') return answerkind::notalimit;
  value = static_cast<uint32_t>(v);
  if (rest) *rest = answer.substr(i);
  return answerkind::set;
}

void showcurrent(console& con, const sqcfg& r, const std::string& from, int lines, const std::string& bearing) {
  con.clearscreen();
  con.write(titleblock());
  std::string shown = r.current;
  if (!from.empty()) {
    // Right under the area's line, whether or not that has a line end.
    bool ended = !shown.empty() && shown.back() == '\n';
    shown += (ended ? "(in " : "\n(in ") + from + (ended ? ")\n" : ")");
  }
  // The bearing takes the place of the last blank line above the area's.
  con.write("\n\n\n" + bearing + "\nCurrent Squish.cfg Line: \n" + shown + "\n");
  con.write("Number: " + std::to_string(r.number) + "    Keep: " + std::to_string(r.keep) +
            "    Days: " + std::to_string(r.days) + "\n");
  if (lines > 1)
    con.write("(" + r.areatag + " is defined on " + std::to_string(lines) +
              " lines; Squish takes each limit from the last line that sets it)\n");
  con.write("\n");
}

namespace {

// The three prompts of the dialogue and their answers. False when the
// operator pressed Escape at one; at the end of input an answer stays empty.
bool askthree(console& con, std::string (&answers)[3]) {
  const char* prompts[3] = {"New Settings: \n\n    Number: ", "    Keep:   ", "    Days:   "};
  for (int a = 0; a < 3; ++a) {
    con.write(prompts[a]);
    if (con.readanswer(answers[a]) == console::gotescape) {
      con.write("\n");
      return false;
    }
  }
  con.write("\n");
  return true;
}

const size_t groupshown = 20;  // tags the group shows by name

}  // namespace

bool newset(console& con, sqcfg& r) {
  std::string answers[3];
  if (!askthree(con, answers)) return false;
  std::string notes;
  const uint32_t was[3] = {r.number, r.keep, r.days};
  const limitfield which[3] = {limitfield::number, limitfield::keep, limitfield::days};
  uint32_t* fields[3] = {&r.number, &r.keep, &r.days};
  bool set = false;
  for (int a = 0; a < 3; ++a)
    if (applyanswer(*fields[a], answers[a], which[a], "kept " + std::to_string(*fields[a]), notes) == answerkind::set)
      set = true;
  // Limits that would damage the base are not taken at all; the limits it
  // had already are the configuration's own, which --list flags.
  if (set && !keepbelownumber(r.number, r.keep)) {
    notes += "    " + keepnumbernote(r.number, r.keep) + "; the limits are left as they were\n";
    r.number = was[0], r.keep = was[1], r.days = was[2];
  }
  con.write(notes);
  return true;
}

bool getgroup(console& con, const std::vector<std::string>& group, runsettings& run) {
  con.clearscreen();
  con.write(titleblock());
  std::string list = "\n\n" + std::to_string(group.size()) + (group.size() == 1 ? " area matches " : " areas match ") +
                     run.tag + ":\n";
  // The tags in lines that fit the screen's 80 columns.
  std::string line;
  for (size_t n = 0; n < group.size() && n < groupshown; ++n) {
    if (!line.empty() && line.size() + 2 + group[n].size() > 79) list += line + "\n", line.clear();
    line += "  " + group[n];
  }
  list += line + "\n";
  if (group.size() > groupshown) list += "  and " + std::to_string(group.size() - groupshown) + " more\n";
  con.write(list + "\n");

  std::string answers[3];
  if (!askthree(con, answers)) return false;
  const limitfield which[3] = {limitfield::number, limitfield::keep, limitfield::days};
  uint32_t* fields[3] = {&run.num, &run.kep, &run.dys};
  std::string notes;
  for (int a = 0; a < 3; ++a)
    run.groupsets[a] = applyanswer(*fields[a], answers[a], which[a], "each area keeps its own", notes) ==
                       answerkind::set;
  con.write(notes);
  if (!con.interactive()) settingareas(con, group.size());
  return true;
}

bool askescape(console& con, bool writeflag) {
  con.write(writeflag ? "\nEscape to exit and write bat and config files - any key to continue\n"
                      : "\nEscape to exit and write bat file - any key to continue...\n");
  return con.readkey() == console::escape;
}

univread getuniv(console& con, int areact, runsettings& run) {
  run.allflag = runmode::all;
  con.write(" \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\n");
  univreader values(con);
  const char* prompts[3] = {"Number: ", "  Keep: ", "  Days: "};
  const limitfield which[3] = {limitfield::number, limitfield::keep, limitfield::days};
  uint32_t* fields[3] = {&run.num, &run.kep, &run.dys};
  univread got = univread::ok;
  for (int v = 0; v < 3; ++v) {
    con.write(prompts[v]);
    // Once a value cannot be read the prompts still show, but nothing more
    // is read.
    if (got == univread::ok) got = values.next(3 - v, safelimit(which[v]), *fields[v]);
    if (got == univread::escaped) {
      con.write("\n");
      return got;
    }
  }
  con.write("\n");
  if (got == univread::ok && !keepbelownumber(run.num, run.kep)) got = univread::unsafe;
  // On a terminal the run first asks whether to write (see resetting()).
  if (got == univread::ok && !con.interactive()) resetting(con, areact);
  return got;
}

void resetting(console& con, int areact) {
  con.write("Resetting for " + std::to_string(areact) + "  frigging areas.....");
}

void settingareas(console& con, size_t areas) {
  con.write("Setting " + std::to_string(areas) + (areas == 1 ? " area....." : " areas....."));
}

int nofile(console& con, const std::string& why) {
  con.write("FILE NOT FOUND\n\n");
  help(con);
  con.report("morvil: " + why);
  return exitusage;
}

int fail(console& con, const std::string& why) {
  con.report("morvil: " + why);
  return exitfailed;
}

void tagnotfound(console& con, const runsettings& run, const std::string& notsquish,
                 const std::vector<std::string>& suggestions, bool many) {
  con.write("\n\nAreaTag:  " + upper(run.tag));
  if (!notsquish.empty()) {
    con.write(" " + notsquish + (many ? "; Morvil leaves them alone.\n\n" : "; Morvil leaves it alone.\n\n"));
    return;
  }
  con.write(" was NOT found.\nplease check your " + run.cfgpath + ".  Thankyou....\n\n");
  if (!suggestions.empty()) {
    std::string list = "Tags that contain " + upper(run.tag) + ":";
    for (const std::string& s : suggestions) list += " " + s;
    con.write(list + "\n\n");
  }
}

void closingtext(console& con, const closing& end) {
  con.write("\n\n................Thankyou for Using Morvil................\n");
  if (!end.noareas.empty()) {
    con.write("No area lines in " + end.noareas + ".\n");
  } else if (end.applyflag) {
    con.write(end.batchwritten ? "The bases are set; SETSQ.BAT is the record of what was set\n"
                               : "The bases are set; no SQSET line was written, setsq.bat is left as it was.\n");
  } else if (end.batchwritten) {
    con.write("Run SETSQ.BAT to reset the *.sqd files for selected areas\n");
  } else {
    con.write("No SQSET line was written; setsq.bat is left as it was.\n");
  }
  if (end.definitions > 1)
    con.write(upper(end.tag) + " is defined on " + std::to_string(end.definitions) + " lines; all of them were changed\n");
  for (size_t n = 0; n < end.backups.size(); ++n)
    con.write((n == 0 && end.mainreplaced ? std::string("The previous configuration is kept in ")
                                          : "A previous version is kept in ") +
              end.backups[n] + "\n");
  for (const std::string& name : end.leftalone) con.write("No limit changed: " + name + " is left as it is.\n");
  for (const std::string& k : end.kept) con.write(k + "\n");
  con.write(end.applied);
  if (end.oldlimitsstay)
    con.write("The configuration still holds the old limits, which the tosser puts back into the bases at its next "
              "toss; -w writes the new ones\n");
  con.write("\n");
}
