// One EchoArea line of squish.cfg taken apart: tag, path, flags, the three
// storage limits and the rest of the line, so that the limits can be shown,
// changed and written back while everything else the operator wrote is
// carried into the rewritten line.
#ifndef MORVIL_SQCFG_H
#define MORVIL_SQCFG_H

#include <cstdint>
#include <string>
#include <string_view>

class console;
class doswriter;

// The title line of the program and the block that opens its screens.
extern const char titleline[];
std::string titleblock();

// Text to number: leading white space skipped, an optional sign, decimal
// digits up to the first other character, computed in 32 bits with
// wrap-around; no digits gives 0. decimal16 keeps the low 16 bits of that.
int32_t decimal32(std::string_view text);
int16_t decimal16(std::string_view text);

// True when text holds the lower-case word at pos with its letters in any
// case. Only A to Z count as letters; every other code must match as it is.
bool equalnocase(std::string_view text, size_t pos, std::string_view word);

class sqcfg {
 public:
  sqcfg() = default;

  // Takes apart one area line as read (its line end kept where it has one).
  // False, with the record left as it was, when the line is not an area
  // line: optional blanks, the keyword echoarea in any case, a blank, the
  // tag, blanks, the path (a blank is a space or a TAB).
  bool seeset(const std::string& buffer);

  // The SQSET command that resets the area's message base to the limits.
  std::string sqsetline() const;
  // The area line as written back, with its limits in their fixed place.
  std::string arealine() const;
  // Writes sqsetline() to setsq and arealine() to zel. False when either
  // write fails; the writers tell why.
  bool writeit(doswriter& setsq, doswriter& zel) const;

  void univset(int16_t n, int16_t k, int16_t d);

  // Clears the screen and shows the area line and its three limits.
  void showcurrent(console& con) const;
  // Asks for the three new limits, reads all three answers and then applies
  // them: a number other than 0 is taken, an answer that begins with the
  // digit 0 removes the limit, anything else keeps it. End of input counts
  // as empty answers.
  void newset(console& con);

  std::string areatag;
  std::string areapath;
  std::string current;  // the line from its tag on, line end included
  std::string flagz;    // flag words between the path and the limits, each after a blank
  std::string route;    // everything else on the line, line end included
  int32_t number = 0;   // -$m, 0 when absent
  int32_t keep = 0;     // -$s, 0 when absent
  int32_t days = 0;     // -$d, 0 when absent
};

#endif
