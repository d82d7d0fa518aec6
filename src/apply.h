// Setting the message bases for --apply, as running setsq.bat would: each
// area's base found beside its path, each base set once to the limits it
// was given last, and a line for the closing text of what became of each.
#ifndef MORVIL_APPLY_H
#define MORVIL_APPLY_H

#include <cstdint>
#include <string>
#include <vector>

#include "sqbase.h"

class console;
class filesystem;

// An area written with --apply, and the limits its base gets.
struct setting {
  std::string tag, path;
  uint32_t number, keep, days;
};

// A base --apply sets: the limits of the area that named it last, its
// .sqd file (empty: none), what reading it gave, its header as read, and,
// once it is read (state ok, planned), its limit bytes as read and as set
// (basestep.h), which the publish sets as a step of its own. Once that is
// done, state is what became of it and why says why it was not set.
struct baseplan {
  setting area;
  std::string sqd;
  basestate state = basestate::missing;
  bool planned = false;
  baseheader was;
  std::string old, fresh, why;
};

// The bases of the areas, the paths taken from folder: each base named
// more than once, as by the lines of a tag defined on several of them,
// once, where it is first named, with the limits it was given last, as
// running the batch leaves it; each read.
std::vector<baseplan> planbases(filesystem& fs, const std::string& folder, const std::vector<setting>& areas);

// The closing lines of what became of each base, into applied; each base
// not set is reported on standard error as well, so that a script sees
// why the run failed. False when one was not set.
bool reportbases(console& con, const std::vector<baseplan>& bases, std::string& applied);

#endif
