// --check: whether the message bases follow the configuration, for cron
// and for the operator who wants one answer. Reads the configuration and
// walks every Squish area's base; writes one line for each problem, the
// notes (what is not a problem but worth knowing) apart after them, then
// a total. Nothing is written, nothing locked, nothing asked.
#ifndef MORVIL_BASECHECK_H
#define MORVIL_BASECHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "settings.h"

class console;
class filesystem;

// One problem or note: its kind (a short fixed word for scripts), the
// area's tag, the file and line it concerns, and what it says.
struct finding {
  bool problem = true;
  std::string kind, tag, file;
  uint64_t line = 0;
  std::string text;
};

// Finds the problems and notes of the configuration of run. False with why
// set when the configuration cannot be read.
bool checkareas(console& con, filesystem& fs, const runsettings& run, std::vector<finding>& found, std::string& why);

// Runs --check: the lines (or with --json the objects) and the status,
// exitok for no problem, exitproblems for at least one.
int checkbases(console& con, filesystem& fs, const runsettings& run);

#endif
