// A Squish message base as SQSET sees it: the file <path>.sqd beside its
// index <path>.sqi, whose 256-byte header holds, little-endian, its length
// (16 bits, 256) at 0, the number of messages (32 bits) at 4 and again at 8,
// Keep (32 bits) at 12, Number (32 bits) at 124, Days (16 bits) at 128 and
// the message header's size (16 bits, 28) at 130. Reading it shows what a
// base really holds, and whether Squish's message library opens it at all;
// setting its limits changes those ten bytes in place, under the locks
// Squish's own tools take, and nothing else.
#ifndef MORVIL_SQBASE_H
#define MORVIL_SQBASE_H

#include <cstdint>
#include <string>

#include "fsys.h"

struct baseheader {
  uint32_t length = 0;                  // the header's own length
  uint32_t messages = 0, highmsg = 0;  // the two counts, the same in a base Squish opens
  uint32_t number = 0, keep = 0, days = 0;
  uint64_t bytes = 0;  // the size of the .sqd file
};

// The .sqi that belongs to the .sqd at sqd: its extension's last letter
// an i, in the same case.
std::string indexof(const std::string& sqd);
// The little-endian number of `bytes` bytes (at most 4) at `at` of raw,
// as the fields of a base are stored.
uint32_t fieldat(const unsigned char* raw, size_t at, int bytes);

// Why a base could not be read or set. noindex, refused and longpath are
// bases that Squish cannot open: no .sqi beside the .sqd, a header its
// message library refuses (the two counts apart, more than 1,000,000
// messages, a length outside 256 to 1023), a path of 80 characters or more.
enum class basestate { ok, missing, notsquish, noindex, refused, longpath, inuse, readonly, ioerror };
const char* basestatename(basestate state);
// For a base Squish cannot open: what is wrong and what Squish will do
// ("no .sqi: Squish makes this base afresh, empty, at the next toss"),
// header being what readbase() read. Empty for the other states.
std::string basestatenote(basestate state, const baseheader& header);

// The longest base path Squish's message library opens.
const size_t longestbasepath = 79;

// Where Squish opens the base of the area whose path is areapath: the path
// read as Squish on this system reads it (squishpath()), a relative one
// taken from folder, and ".sqd" after it, exactly.
std::string basefile(const std::string& areapath, const std::string& folder);

// basefile() when it is a regular file; empty when there is no such file.
std::string findbase(filesystem& fs, const std::string& areapath, const std::string& folder);

// Looks at the base of the area whose path is areapath as Squish does:
// sqd receives basefile(), and header what its header holds. longpath
// whether or not the base is there, missing (not made yet), notsquish for
// what is no regular file, or readbase()'s state.
basestate lookbase(filesystem& fs, const std::string& areapath, const std::string& folder, std::string& sqd,
                   baseheader& header);

// Reads the header of the base at sqd, and checks that its .sqi is there.
basestate readbase(filesystem& fs, const std::string& sqd, baseheader& header);

// Sets the limits of the base at sqd, as SQSET would, by one write of the
// header's bytes from Keep to Days, and reads them back to check, under
// the file system's lockbytes() on the first byte; a base Squish cannot
// open (readbase()) is left alone. before
// receives the header as it was. Days is at most 65535. When the write,
// its flush or the check fails, the header is left with the old limits or
// the new ones (a partial write is undone), and why, for an I/O error,
// names the file, the reason and which limits the base now holds.
basestate setbase(filesystem& fs, const std::string& sqd, uint32_t number, uint32_t keep, uint32_t days,
                  baseheader& before, std::string& why);

#endif
