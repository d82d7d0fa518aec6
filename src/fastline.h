// The rewrite of the common area line in one pass over it, for a run that
// gives every area the same limits: the words are found as places in the
// line, the limits' text is formatted once for the run, and the rewritten
// line and its SQSET line are formatted straight into the caller's memory.
// A line of any unusual shape is left to sqcfg, the general way; for every
// line it takes, the bytes are those sqcfg writes: the line in its own
// layout with only its limit words changed (limitedit.h), or with
// canonical the line laid out anew as sqcfg::arealine() writes it.
#ifndef MORVIL_FASTLINE_H
#define MORVIL_FASTLINE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "limitedit.h"
#include "quickedit.h"

class fastline {
 public:
  // The limits every area gets; with all three 0 every line is left to
  // sqcfg.
  fastline(uint32_t number, uint32_t keep, uint32_t days, bool canonical = false);
  // It points into itself.
  fastline(const fastline&) = delete;
  fastline& operator=(const fastline&) = delete;

  // What see() made of a line: one for sqcfg to read; one copied as it is
  // (no area line, or an area whose base is not Squish's); or a Squish
  // area line rewritten with the limits.
  enum class verdict { general, copied, rewritten };
  // Reads one line as read, its line end kept. Unless general, tag and
  // path point into line (empty when it is no area line); after
  // rewritten, the two lines below can be written while line stays valid.
  // The verdict is that of the line alone, for a tag no other line
  // defines.
  verdict see(std::string_view line);

  // The rewritten area line: arealength() bytes, written at to by
  // arealine(), which returns the end.
  size_t arealength() const { return outlength; }
  char* arealine(char* to) const;
  // The SQSET line, with a DOS line end.
  size_t setlength() const { return 6 + path.size() + setlimits.size(); }
  char* sqsetline(char* to) const;

  std::string_view tag, path;
  // After rewritten: the limits the line gives, as sqcfg reads them
  // (Number, Keep, Days; 0 where it has none).
  std::array<uint32_t, 3> was = {0, 0, 0};

 private:
  // The longest line and the most words taken: far from Squish's own
  // limits, so that no line taken or written here breaks them.
  static constexpr size_t maxline = 3800;
  static constexpr size_t maxwords = 64;

  void split(const char* s, size_t end, size_t& stop, bool& toomany);
  void splitmasked(const char* s, size_t end, size_t& stop);
  const bool canonical;
  newlimits wanted;
  quickedit quick;        // the line's own layout kept, no limit removed
  limitedit edit;         // the same, a limit removed
  bool planned = false;   // edit holds the line, not quick
  linewords facts = {words, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2};  // for quick
  std::string limits;     // " -$mN  -$sK  -$dD ", those not 0
  std::string setlimits;  // " N K D\r\n"
  std::string_view line;
  wordplace words[maxwords];
  size_t count = 0;        // words before the cut
  size_t flagsend = 3;     // the word after the leading flags
  size_t last = 0;         // the last limit word, 0 when there is none
  uint64_t limitmask = 0;  // bit w: word w is a limit word
  size_t bodyend = 0;      // the line's text ends, before its line end
  size_t routeat = 0;      // where the verbatim rest of the line begins
  size_t outlength = 0;
};

#endif
