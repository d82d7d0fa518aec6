// One EchoArea line of squish.cfg taken apart the way Squish reads it: tag,
// path, flags, the three storage limits, the base type and the rest of the
// line, so that the limits can be shown, changed and written back while
// everything else the operator wrote is carried into the rewritten line.
//
// Squish cuts a line at its first ';' or NUL (the rest it never sees),
// splits the keyword, the tag and the path at blanks, TABs and backspaces
// and the text after them at blanks and TABs, and reads every word after
// the path that begins with '-' or '/' as a flag, without regard to case.
#ifndef MORVIL_SQCFG_H
#define MORVIL_SQCFG_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The largest limits Squish can hold; one more is its "no change" value.
const uint32_t maxnumber = 4294967294u;  // Number and Keep, 32 bits
const uint32_t maxdays = 65534u;         // Days, 16 bits

// A limit's value as Squish reads it with atol: blanks, TABs, LF, VT, FF
// and CR passed over, an optional sign, then decimal digits up to the
// first other character, wrapping at 32 bits.
uint32_t squishvalue(std::string_view text);

// The kind of message base an area line names, as Squish computes it: a
// type of two bits, 1 for *.MSG and 2 for Squish, that each flag word
// changes in order. -f sets 1 and clears 2, any -$ word sets 2 and clears
// 1, and -tN makes the type the 16-bit number N. A Squish base has bit 2
// without bit 1; with both bits the kind is one Morvil does not know; a
// line with neither is *.MSG.
enum class basetype { squish, msg, unknown };
basetype typeofline(std::string_view line);
const char* basetypename(basetype type);

// Squish's own limits on a line: 4,095 characters without the line end and
// 127 words. False, with why set, when line breaks one of them.
bool withinlimits(std::string_view line, std::string& why);

// Where the run of characters at i of text ends, before end: at the first
// blank, ';' or control character, the bytes below '!' and ';'. Eight
// bytes are looked at a time where the machine allows: in each, the lowest
// byte flagged is a true one.
inline size_t wordend(const char* text, size_t i, size_t end) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  for (; i + 8 <= end; i += 8) {
    uint64_t x, semi;
    std::memcpy(&x, text + i, 8);
    semi = x ^ (ones * ';');
    uint64_t hit = (((x - ones * '!') & ~x) | ((semi - ones) & ~semi)) & highs;
    if (hit) return i + static_cast<size_t>(__builtin_ctzll(hit)) / 8;
  }
#endif
  while (i < end && static_cast<unsigned char>(text[i]) > ' ' && text[i] != ';') ++i;
  return i;
}

// The tag of an area line as sqcfg::seeset() takes it, without taking the
// rest of the line apart; false for a line that is not an area line.
bool areatagof(std::string_view line, std::string_view& tag);

// What sqcfg would read in an area line too long to hold, read piece by
// piece: whether it is an area line, its tag, whether it is a pass-through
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
  void readnumber(char c);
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
  // The number of a -t or limit word as atoi reads it, when reading: 0
  // before it, 1 in it, 2 after.
  bool reading = false;
  int numberstate = 0;
  bool negative = false;
  uint32_t value = 0;
};

class sqcfg {
 public:
  sqcfg() = default;

  // Takes apart one area line as read, its line end kept where it has one.
  // False, with the record left as it was, when the line is not an area
  // line: the keyword echoarea in any case as its first word, then the tag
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
  // For the rewritten line: its words other than limits, and the kind of
  // the last word among the flags, and after them, that decides the base
  // type.
  size_t plainwords = 0;
  int flagtype = nokind, routetype = nokind;
};

#endif
