// What new limits will remove from the bases, said before they are set:
// for --diff, one line a base whose limits change and a total, on
// standard error; for the dialogue, what one area's base holds and what
// the new limits remove at its next toss; for `all` and group runs, a
// summary of them all. The new limits are taken as setsq.bat (SQSET) or
// --apply leaves them in the header, all three as given.
#ifndef MORVIL_REMOVALS_H
#define MORVIL_REMOVALS_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "apply.h"
#include "baselook.h"
#include "settings.h"

class areatags;
class configfiles;
class filesystem;

// A count with its thousands parted by commas: 1,234.
std::string grouped(uint64_t n);

// What new limits remove, over the bases whose limits they change.
struct removaltotals {
  uint64_t bases = 0, toss = 0, tossunsent = 0, pack = 0, packunsent = 0;
  void add(const outlook& o);
};

// The lines --diff writes on standard error for the areas written: one
// for each base whose limits change (a base named by several areas once,
// with the limits it was given last), then the total; empty when no base
// is found. Paths are taken from folder.
std::string removallines(filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                         std::time_t now);

// The line of the dialogue after the answers: "    The next toss removes
// 734 of 1,234 messages (12 unsent)", or empty when it removes nothing or
// the base is not walked whole.
std::string tossline(const baselook& look);

// The dialogue's line before the answers, for the area whose path is
// areapath (from folder) with the limits Squish now reads: how many
// messages its base holds and what the next toss removes under them.
// Empty when the base is not found or not walked whole.
std::string holdsline(filesystem& fs, const std::string& folder, const std::string& areapath,
                      const baselimits& current, std::time_t now);
// The line after them: tossline() under the new limits.
std::string newlimitsline(filesystem& fs, const std::string& folder, const std::string& areapath,
                          const baselimits& fresh, std::time_t now);

// For `all` and group runs once the values are read: how many areas get
// which limits, and what those remove in how many bases (two lines, so
// that they fit the screen).
// The configuration's files are opened and its tags looked over (tags);
// false with why set when a file cannot be read.
bool summaryline(filesystem& fs, configfiles& cfg, areatags& tags, const runsettings& run, std::time_t now,
                 std::string& line, std::string& why);

#endif
