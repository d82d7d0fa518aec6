// One area line of squish.cfg (EchoArea, NetArea, BadArea or DupeArea)
// taken apart the way Squish reads it: tag, path, flags, the three storage
// limits, the base type and the rest of the line, so that the limits can
// be shown, changed and written back while everything else the operator
// wrote is carried into the rewritten line.
//
// Squish cuts a line at its first ';' or NUL (the rest it never sees),
// splits the keyword, the tag and the path at blanks, TABs and backspaces
// and the text after them at blanks and TABs, and reads every word after
// the path that begins with '-' or '/' as a flag, without regard to case.
#ifndef MORVIL_SQCFG_H
#define MORVIL_SQCFG_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqwords.h"

// The largest limits Squish can hold; one more is its "no change" value.
const uint32_t maxnumber = 4294967294u;  // Number and Keep, 32 bits
const uint32_t maxdays = 65534u;         // Days, 16 bits

// The base type of the line (see basetype), and its name for the operator.
basetype typeofline(std::string_view line);
const char* basetypename(basetype type);

// Squish's own limits on a line: 4,095 characters without the line end and
// 127 words, as it counts them (see squishwords()). False, with why set, when line breaks one of them.
bool withinlimits(std::string_view line, std::string& why);

// The tag of an area line as sqcfg::seeset() takes it, without taking the
// rest of the line apart; false for a line that is not an area line.
bool areatagof(std::string_view line, std::string_view& tag);
// The same for the common line, which begins with the keyword and has only
// blanks between its first three words; false for a line of any other
// shape. Nothing past the start of the path is read, so text may run on
// past the line.
bool commontag(std::string_view text, std::string_view& tag);

class sqcfg {
 public:
  sqcfg() = default;

  // Takes apart one area line as read, its line end kept where it has one.
  // False, with the record left as it was, when the line is not an area
  // line: the keyword of an area (EchoArea, NetArea, BadArea or DupeArea)
  // in any case as its first word, then the tag
  // and the path before the cut.
  bool seeset(std::string_view buffer);

  // The SQSET command that resets the area's message base to the limits,
  // with a DOS line end.
  std::string sqsetline() const;
  void sqsetline(std::string& line) const;  // the same, into line
  // The area line as written back, with its limits in their fixed place.
  // It always reads as a Squish area: when it would not, a bare -$ is
  // added after its last -f or -t word, or where the limits stand. A bare
  // -$ also goes before a word that begins with a backspace and would
  // otherwise follow the path, where the backspace would read as a gap.
  std::string arealine() const;
  // The same into line; false, with why set, when it breaks Squish's line
  // limits (see withinlimits()).
  bool arealine(std::string& line, std::string& why) const;

  // The line seeset() took apart, buffer, with the limits set since, in
  // its own layout: only its limit words changed (see limitedit.h). False,
  // with why set, when it breaks Squish's line limits.
  bool keptline(std::string_view buffer, std::string& line, std::string& why) const;

  void univset(uint32_t n, uint32_t k, uint32_t d);

  // withinlimits() for the line seeset() took apart.
  bool fits(std::string& why) const;

  std::string areatag;
  std::string areapath;
  std::string current;  // the line from its tag on, with a "\n" where it has a line end
  std::string flagz;    // flag words between the path and the limits, each after a blank
  std::string route;    // everything else on the line, the text from the cut and the line end too
  uint32_t number = 0;  // -$m, 0 when absent
  uint32_t keep = 0;    // -$s, 0 when absent
  uint32_t days = 0;    // -$d, 0 when absent
  basetype type = basetype::msg;
  areakind kind = areakind::echo;  // the keyword that declares it
  bool passthru = false;  // a word after the path begins with -0, /0 or #
  // As read, for merging the lines that define one tag: whether a word
  // sets the base type, and which limits have a word (1 Number, 2 Keep,
  // 4 Days).
  bool typed = false;
  unsigned given = 0;

 private:
  struct span {
    size_t begin, end;
    int kind = 0;  // what the word means to Squish
  };
  static constexpr int nokind = -1;
  std::vector<span> words;  // room reused from line to line
  size_t length = 0;        // of the line, without its line end
  size_t lineend = 0;       // the line end's length
  size_t counted = 0;       // the words Squish counts (see squishwords())
  // For the rewritten line: its words other than limits, and the kind of
  // the last word among the flags, and after them, that decides the base
  // type.
  size_t plainwords = 0;
  int flagtype = nokind, routetype = nokind;
};

#endif
