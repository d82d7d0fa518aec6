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

// Sets the bases of the areas as SQSET would, the paths taken from folder;
// applied receives what became of each, and each base that could not be set
// is reported on standard error as well, so that a script sees why the run
// failed. A base named more than once, as by the lines of a tag defined on
// several of them, is set once, where it is first named, to the limits it
// was given last, as running the batch leaves it. False when one could not
// be set.
bool applybases(console& con, filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                std::string& applied);

#endif
