// Walks a Squish base without changing it: reads the header of <path>.sqd,
// follows the message chain from its first frame and the free chain from
// its first free frame, and reads of each message only its frame header and
// the start of its message header (attributes and dates), never the text.
// Each frame is checked as SQPACK checks it: its id, its back link, that it
// lies inside the file, that its lengths fit it. The file is read in blocks
// of a fixed size, so a base of any size costs the same memory, and no lock
// is taken: a tosser or SQPACK never waits for the walk. A header that
// changes while the walk reads the base (a tosser at work) makes the base
// "in use".
//
// Call walkbase() with a function that is handed every message in chain
// order; what the walk found of the base as a whole comes back in basewalk.
#ifndef MORVIL_BASEWALK_H
#define MORVIL_BASEWALK_H

#include <cstdint>
#include <functional>
#include <string>

#include "fsys.h"
#include "sqbase.h"

// The header's fields as read.
struct walkheader {
  uint32_t length = 0, messages = 0, high = 0, keep = 0, uid = 0;
  uint32_t begin = 0, last = 0, freeframe = 0, lastfree = 0, end = 0, number = 0;
  uint32_t days = 0, framesize = 0;
};

// One message as the walk reads it.
struct walkedmessage {
  uint64_t position = 0;  // in chain order, from 0
  uint32_t attributes = 0;
  uint32_t written = 0, arrived = 0;  // DOS dates, 0 when none
  uint32_t framelength = 0, msglength = 0;
};

struct basewalk {
  basestate state = basestate::missing;  // ok, missing, notsquish, inuse or ioerror
  std::string why;                       // for an I/O error: what failed
  walkheader header;
  uint64_t bytes = 0;        // the size of the .sqd
  uint64_t volume = 0, file = 0;  // together the .sqd's identity (fileinfo)
  bool index = false;        // the .sqi is there
  uint64_t indexbytes = 0;   // its size
  uint64_t chained = 0;      // messages walked in the chain
  uint64_t freeframes = 0, freebytes = 0;  // the free chain's frames, each with its frame header
  uint64_t slack = 0;        // frame length beyond message length, over the messages walked
  std::string broken;        // where the base stops holding together; empty when it holds

  // Whether msgapi opens the base: num_msg equal to high_msg, at most
  // 1,000,000 messages. Empty when it does, else why not.
  std::string refusal() const;
  // Whether the index is at least as long as the count needs.
  bool shortindex() const { return index && indexbytes < 12ull * header.messages; }
};

using messagevisit = std::function<void(const walkedmessage&)>;
using headervisit = std::function<void(const walkheader&)>;

// Walks the base whose .sqd is at sqd (its index beside it, .sqi in the
// same case as .sqd's extension). start, when set, is handed the header
// once it is read and found to be a Squish base's, before the first
// message; visit, when set, each message of the chain, in order, up to the
// first break.
basewalk walkbase(filesystem& fs, const std::string& sqd, const messagevisit& visit,
                  const headervisit& start = nullptr);

#endif
