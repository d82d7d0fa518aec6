// Setting the message bases for --apply, as running setsq.bat would: each
// area's base found beside its path, each base set once to the limits it
// was given last, and a line for the closing text of what became of each.
// The bases are read and planned here before the publish, which sets them
// as steps of its own (publish.h), and said here after it.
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

// How many bases were set, how many are not made yet (a new area's, which
// the tosser makes), and how many could not be set.
struct applyresult {
  int set = 0, notyet = 0, failed = 0;
};

// A base --apply sets: the limits of the area that named it last, its
// .sqd file where Squish opens it (basefile()), why its limits are refused
// (limits Squish mishandles, limitrange.h; then it is never read), what
// reading it gave (missing: not made yet), its header as read, and, once
// it is read (state ok, planned), its limit bytes as read and as set
// (basestep.h), which the publish sets as a step of its own. Once that is
// done, state is what became of it and why says why it was not set.
struct baseplan {
  setting area;
  std::string sqd, refused;
  basestate state = basestate::missing;
  bool planned = false;
  baseheader was;
  std::string old, fresh, why;
};

// The bases of the areas, the paths taken from folder: each base named
// more than once, as by the lines of a tag defined on several of them,
// once, where it is first named, with the limits it was given last, as
// running the batch leaves it; each read as Squish opens it.
std::vector<baseplan> planbases(filesystem& fs, const std::string& folder, const std::vector<setting>& areas);

// The closing lines of what became of each base, into applied; each base
// not set is reported on standard error as well, so that a script sees
// why the run failed.
applyresult reportbases(console& con, const std::vector<baseplan>& bases, std::string& applied);

#endif
