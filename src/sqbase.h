// A Squish message base as SQSET sees it: the file <path>.sqd, whose
// 256-byte header holds, little-endian, its length (16 bits, 256) at 0, the
// number of messages (32 bits) at 4, Keep (32 bits) at 12, Number (32 bits)
// at 124, Days (16 bits) at 128 and the message header's size (16 bits, 28)
// at 130. Reading it shows what a base really holds; setting its limits
// changes those ten bytes in place, under the lock Squish itself takes on
// the file's first byte, and nothing else.
#ifndef MORVIL_SQBASE_H
#define MORVIL_SQBASE_H

#include <cstdint>
#include <string>

#include "fsys.h"

struct baseheader {
  uint32_t messages = 0;
  uint32_t number = 0, keep = 0, days = 0;
  uint64_t bytes = 0;  // the size of the .sqd file
};

// Why a base could not be read or set.
enum class basestate { ok, missing, notsquish, inuse, readonly, ioerror };
const char* basestatename(basestate state);

// The .sqd file of the area whose path is areapath, a relative path taken
// from folder: <path>.sqd, or the same with another case of its extension
// when there is none. Empty when there is no such regular file.
std::string findbase(filesystem& fs, const std::string& areapath, const std::string& folder);

// Reads the header of the base at sqd.
basestate readbase(filesystem& fs, const std::string& sqd, baseheader& header);

// Sets the limits of the base at sqd, as SQSET would, by one write of the
// header's bytes from Keep to Days, and reads them back to check; before
// receives the header as it was. Days is at most 65535. When the write,
// its flush or the check fails, the header is left with the old limits or
// the new ones (a partial write is undone), and why, for an I/O error,
// names the file, the reason and which limits the base now holds.
basestate setbase(filesystem& fs, const std::string& sqd, uint32_t number, uint32_t keep, uint32_t days,
                  baseheader& before, std::string& why);

#endif
