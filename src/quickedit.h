// The edit of limitedit.h for the common line of the universal mode's
// fast path, when none of its limits is removed: new values go into their
// words in place and new words after the anchor, the gap after each edit
// giving or taking the difference. It starts from what the reader found
// while it judged the words, and allocates nothing.
#ifndef MORVIL_QUICKEDIT_H
#define MORVIL_QUICKEDIT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "limitedit.h"

// Copies size bytes: the short pieces of a line, most of them, eight bytes
// at a time without a call, the last eight overlapping; nothing is read or
// written outside the two ranges.
inline char* put(char* to, const char* from, size_t size) {
  if (size < 8 || size > 64) {
    std::memcpy(to, from, size);
    return to + size;
  }
  uint64_t chunk;
  for (size_t i = 0; i + 8 < size; i += 8) {
    std::memcpy(&chunk, from + i, 8);
    std::memcpy(to + i, &chunk, 8);
  }
  std::memcpy(&chunk, from + size - 8, 8);
  std::memcpy(to + size - 8, &chunk, 8);
  return to + size;
}

// Where a word of a line begins and ends.
struct wordplace {
  uint32_t begin, end;
};

// What the reader knows of a line: its words before the cut (keyword, tag
// and path first), for each limit its last word (0 for none), where that
// word's value ends and the value, and the anchor: the last limit word,
// else the last word before the first link that begins with - or /, else
// the path (2).
struct linewords {
  const wordplace* words;
  size_t count, cut;
  size_t lastof[3], valueend[3];
  uint32_t was[3];
  size_t anchor;
};

class quickedit {
 public:
  explicit quickedit(const newlimits& to);  // to outlives it

  // Plans the edit of line; false when a limit is to be removed, which
  // limitedit does. The plan points into line and the limits' text.
  bool plan(std::string_view line, const linewords& facts);
  size_t length() const { return line.size() + static_cast<size_t>(grows); }
  char* write(char* to) const;

 private:
  // Bytes drop from at on are replaced by size bytes of text, or by size
  // blanks when text is null.
  struct piece {
    uint32_t at, drop;
    const char* text;
    uint32_t size;
  };
  void add(size_t at, size_t drop, const char* text, size_t size);
  void gap(const linewords& f, size_t word, long grows);

  const newlimits& wanted;
  std::string newwords[8];  // bit l of the index: limit l gets a word
  std::string_view line;
  piece pieces[12];
  size_t count = 0;
  long grows = 0;
};

#endif
