// One base as --list, --check and --diff see it: walked once, with what
// the next toss and the next pack remove under the limits in force, and,
// when new limits are proposed, what they would remove instead.
#ifndef MORVIL_BASELOOK_H
#define MORVIL_BASELOOK_H

#include <ctime>
#include <string>

#include "baserules.h"
#include "basewalk.h"

struct baselook {
  basewalk walk;
  baselimits header;     // the header's limits as read
  outlook now;       // the next toss under the configuration's limits, the next pack under the header's
  outlook proposed;  // the same under proposed limits, when asked for
  uint64_t unsent = 0;  // unsent local messages in the base

  // Whether the walk read the whole base: found, not in use, holding
  // together. The counts of a base that is not are not to be shown.
  bool whole() const { return walk.state == basestate::ok && walk.broken.empty(); }
  // The bytes the next pack gives back.
  uint64_t givenback() const { return walk.bytes > now.keptbytes ? walk.bytes - now.keptbytes : 0; }
  // What the walk makes of the base, in a word or two: "whole", "broken",
  // "no index", "short index", "in use", ...
  std::string state() const;
};

// Walks the base at sqd for an area with the configuration's limits
// `configured`, the pack's ages counted from now. With `newlimits`, the
// proposed outlook is what the next toss and pack remove once the header
// holds those instead, as setsq.bat or --apply sets it.
baselook lookatbase(filesystem& fs, const std::string& sqd, const baselimits& configured, std::time_t now,
                    const baselimits* newlimits = nullptr);

#endif
