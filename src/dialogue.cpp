#include "dialogue.h"

#include "console.h"
#include "sqcfg.h"
#include "text.h"

const char titleline[] = "MORVIL 1.0 by the Morvil project";

std::string titleblock() { return std::string("\n\n") + titleline + "\n"; }

namespace {

bool iswhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isdigitbyte(int c) { return c >= 0 && isdigit(static_cast<char>(c)); }

void applyanswer(uint32_t& field, const std::string& answer, uint32_t max, const char* label,
                 std::string& notes) {
  uint32_t value = 0;
  switch (readanswer(answer, max, value)) {
    case answerkind::set:
      field = value;
      break;
    case answerkind::keep:
      break;
    case answerkind::notalimit:
      notes += std::string("    ") + label + ": " + answer + " is not a limit; kept " + std::to_string(field) + '\n';
      break;
  }
}

// One universal value: white space (line ends included) skipped, an
// optional '+', decimal digits up to the first other character, which
// stays unread. False when there is no number from 0 to max.
bool readuniv(console& con, uint32_t max, uint32_t& value) {
  con.flush();
  while (iswhite(con.peekbyte())) con.getbyte();
  size_t ahead = con.peekbyte() == '+' ? 1 : 0;
  if (!isdigitbyte(con.peekbyte(ahead))) return false;
  while (ahead-- > 0) con.getbyte();
  uint64_t v = 0;
  bool fits = true;
  while (isdigitbyte(con.peekbyte())) {
    v = v * 10 + static_cast<uint64_t>(con.getbyte() - '0');
    if (v > max) fits = false, v = max + uint64_t{1};
  }
  if (!fits) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

answerkind readanswer(std::string_view answer, uint32_t max, uint32_t& value) {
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
  return answerkind::set;
}

void showcurrent(console& con, const sqcfg& r) {
  con.clearscreen();
  con.write(titleblock());
  con.write("\n\n\n\nCurrent Squish.cfg Line: \n" + r.current + "\n");
  con.write("Number: " + std::to_string(r.number) + "    Keep: " + std::to_string(r.keep) +
            "    Days: " + std::to_string(r.days) + "\n\n");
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
  applyanswer(r.number, answers[0], maxnumber, "Number", notes);
  applyanswer(r.keep, answers[1], maxnumber, "Keep", notes);
  applyanswer(r.days, answers[2], maxdays, "Days", notes);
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
  const char* labels[3] = {"Number", "Keep", "Days"};
  uint32_t* fields[3] = {&run.num, &run.kep, &run.dys};
  std::string notes;
  for (int a = 0; a < 3; ++a) {
    answerkind kind = readanswer(answers[a], a == 2 ? maxdays : maxnumber, *fields[a]);
    run.groupsets[a] = kind == answerkind::set;
    if (kind == answerkind::notalimit)
      notes += std::string("    ") + labels[a] + ": " + answers[a] + " is not a limit; each area keeps its own\n";
  }
  con.write(notes + "Setting " + std::to_string(group.size()) + (group.size() == 1 ? " area....." : " areas....."));
  return true;
}

bool askescape(console& con, bool writeflag) {
  con.write(writeflag ? "\nEscape to exit and write bat and config files - any key to continue\n"
                      : "\nEscape to exit and write bat file - any key to continue...\n");
  return con.readkey() == console::escape;
}

bool getuniv(console& con, int areact, runsettings& run) {
  run.allflag = runmode::all;
  con.write(" \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\n");
  con.write("Number: ");
  bool ok = readuniv(con, maxnumber, run.num);
  con.write("  Keep: ");
  ok = ok && readuniv(con, maxnumber, run.kep);
  con.write("  Days: ");
  ok = ok && readuniv(con, maxdays, run.dys);
  con.write("\n");
  if (ok) con.write("Resetting for " + std::to_string(areact) + "  frigging areas.....");
  return ok;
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
                 const std::vector<std::string>& suggestions) {
  con.write("\n\nAreaTag:  " + upper(run.tag));
  if (!notsquish.empty()) {
    con.write(" " + notsquish + "; Morvil leaves it alone.\n\n");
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
  con.write("Run SETSQ.BAT to reset the *.sqd files for selected areas\n");
  if (end.definitions > 1)
    con.write(upper(end.tag) + " is defined on " + std::to_string(end.definitions) + " lines; all of them were changed\n");
  for (size_t n = 0; n < end.backups.size(); ++n)
    con.write((n == 0 && end.mainreplaced ? std::string("The previous configuration is kept in ")
                                          : "A previous version is kept in ") +
              end.backups[n] + "\n");
  for (const std::string& name : end.leftalone) con.write("No limit changed: " + name + " is left as it is.\n");
  for (const std::string& k : end.kept) con.write(k + "\n");
  con.write(end.applied + "\n");
}
