// An area line too long to hold, read piece by piece: what sqcfg would
// read in it, by the same word rules (sqwords.h), without keeping the line.
#ifndef MORVIL_LINESCAN_H
#define MORVIL_LINESCAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sqwords.h"

// Whether the line is an area line, its tag, whether it is a pass-through
// area, its base type and limits, and whether it keeps Squish's limits. Of
// the tag only the first 4,097 characters are kept: one more than a named
// tag can hold, so that a tag cut short never equals one.
class linescan {
 public:
  // The next piece of the line, its line end in the last.
  void feed(std::string_view piece);
  // At the end of the line; then the facts below hold.
  void finish();

  bool isarea() const { return keyword && words >= 3; }
  // Whether isarea() and the tag are known, before the line's end.
  bool known() const { return done || words >= 3; }
  // withinlimits() for the whole line.
  bool fits(std::string& why) const;
  std::string tag;
  bool passthru = false;
  basetype type = basetype::msg;
  // As sqcfg has them: the limits, whether a word sets the base type, and
  // which limits have a word (1 Number, 2 Keep, 4 Days).
  uint32_t number = 0, keep = 0, days = 0;
  bool typed = false;
  unsigned given = 0;

 private:
  bool plainrun() const;
  void take(char c);
  void endword();

  static constexpr size_t tagkept = 4097;
  size_t length = 0;   // of the line so far, its line end left out at the end
  char last[2] = {};   // the last two characters fed
  size_t words = 0;    // the words ended so far
  size_t size = 0;     // of the word being read
  char first[3] = {};  // its first characters
  // done: nothing further can change the facts (the cut, or no area
  // line); cr: a CR that may begin the line end.
  bool inword = false, done = false, cr = false, keyword = false, matching = false;
  // Whether the word's number (of a -t or limit word) is being read, and
  // the number so far.
  bool reading = false;
  atolnumber value;
};

#endif
