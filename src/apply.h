// Setting the message bases for --apply, as running setsq.bat would: each
// area's base found beside its path, each base set once to the limits it
// was given last, and a line for the closing text of what became of each.
#ifndef MORVIL_APPLY_H
#define MORVIL_APPLY_H

#include <cstdint>
#include <string>
#include <vector>

class console;
class filesystem;

// An area written with --apply, and the limits its base gets.
struct setting {
  std::string tag, path;
  uint32_t number, keep, days;
};

// How many bases were set, how many are not made yet (a new area's, which
// the tosser makes), and how many could not be set.
struct applyresult {
  int set = 0, notyet = 0, failed = 0;
};

// Sets the bases of the areas as SQSET would, each where Squish opens it
// (basefile(), the paths taken from folder); applied receives what became
// of each, and each base that could not be set is reported on standard
// error as well, so that a script sees why the run failed. Limits Squish
// mishandles (limitrange.h) are never written, nor a base Squish cannot
// open. A base named more than once, as by the lines of a tag defined on
// several of them, is set once, where it is first named, to the limits it
// was given last, as running the batch leaves it.
applyresult applybases(console& con, filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                       std::string& applied);

#endif
