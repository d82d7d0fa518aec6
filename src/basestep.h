// A base's limits as a step of a publish (doc/publish.md, publish step 8):
// the header bytes from Keep to Days, offsets 12 to 129, as the base held
// them when the run read it and as --apply sets them in one write. A
// journal lists both, so a publish cut short or failed finishes or undoes
// a base as it does a file: by what its header holds now.
#ifndef MORVIL_BASESTEP_H
#define MORVIL_BASESTEP_H

#include <string>

#include "fsys.h"
#include "sqbase.h"

// Where the bytes a setting of the limits writes lie, and how many.
const size_t limitsat = 12, limitssize = 118;

// What the limit bytes of a base hold against a step's two versions.
enum class spanholds { old, fresh, other, unreadable };

// Reads the limit bytes of the base at sqd, a regular file not reached
// through a link; false with why set otherwise.
bool readlimits(filesystem& fs, const std::string& sqd, std::string& bytes, std::string& why);

// What the base at sqd holds: old, fresh (checked first, so a step whose
// two versions are one reads as made), something else, or nothing that
// can be read (no regular file, a link, too short, an error).
spanholds limitsheld(filesystem& fs, const std::string& sqd, const std::string& old, const std::string& fresh);

// Turns the limit bytes of the base at sqd from `from` into `to` in one
// write, under the lock Squish takes on the file's first byte, synced and
// read back; a partial write is undone. Ok when the base holds `to`
// already. Another state when the base cannot be set (in use, read-only,
// gone, holding neither version: notsquish), why saying why; ioerror when
// the write failed, why naming the file and what the base now holds.
basestate putlimits(filesystem& fs, const std::string& sqd, const std::string& from, const std::string& to,
                    std::string& why);

#endif
