// The rules by which Squish reads the words of an area line, shared by the
// readers of one: sqcfg (a whole line) and fastline (the common shapes of
// a line). One rule, one piece of code.
#ifndef MORVIL_SQWORDS_H
#define MORVIL_SQWORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text.h"

// The kind of message base an area line names, as Squish computes it: a
// type of two bits, 1 for *.MSG and 2 for Squish, that each flag word
// changes in order. -f sets 1 and clears 2, any -$ word sets 2 and clears
// 1, and -tN makes the type the 16-bit number N. A Squish base has bit 2
// without bit 1; with both bits the kind is one Morvil does not know; a
// line with neither is *.MSG.
enum class basetype { squish, msg, unknown };

// A number read as atol reads it, one character at a time: blanks, TABs,
// LF, VT, FF and CR passed over, an optional sign, then decimal digits up
// to the first other character, wrapping at 32 bits.
struct atolnumber {
  // Takes the next character; false once the number has ended.
  bool take(char c) {
    if (state == 0) {
      if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
      state = 1;
      if (c == '+' || c == '-') return negative = c == '-', true;
    }
    if (state == 1 && isdigit(c)) return digits = digits * 10u + static_cast<uint32_t>(c - '0'), true;
    state = 2;
    return false;
  }
  uint32_t value() const { return negative ? 0u - digits : digits; }

  int state = 0;  // 0 before the number, 1 in it, 2 after
  bool negative = false;
  uint32_t digits = 0;
};

// A limit's value as Squish reads it with atol (see atolnumber).
inline uint32_t squishvalue(std::string_view text) {
  atolnumber n;
  for (char c : text)
    if (!n.take(c)) break;
  return n.value();
}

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

// Whether text holds the keyword echoarea at pos, its letters in any case:
// the word compared at once.
inline bool isechoarea(std::string_view text, size_t pos) {
  if (pos > text.size() || text.size() - pos < 8) return false;
  // Setting bit 5 makes an upper-case letter lower case, and makes no
  // other code a lower-case letter.
  uint64_t word, keyword;
  std::memcpy(&word, text.data() + pos, 8);
  std::memcpy(&keyword, "echoarea", 8);
  return (word | 0x2020202020202020u) == keyword;
}

// The four keywords that declare an area, which Squish reads alike into
// one table of areas: lines of one tag merge whatever their keyword.
enum class areakind { echo, net, bad, dupe };

// Whether word is one of them, in any case; sets kind.
inline bool isareakeyword(std::string_view word, areakind& kind) {
  if (word.size() == 8 && isechoarea(word, 0)) return kind = areakind::echo, true;
  if (word.size() == 8 && equalnocase(word, 0, "dupearea")) return kind = areakind::dupe, true;
  if (word.size() != 7) return false;
  if (equalnocase(word, 0, "netarea")) return kind = areakind::net, true;
  if (equalnocase(word, 0, "badarea")) return kind = areakind::bad, true;
  return false;
}

// The keyword as the rewritten line writes it, and as the operator reads
// a kind.
inline const char* areakeyword(areakind kind) {
  switch (kind) {
    case areakind::net:
      return "Netarea";
    case areakind::bad:
      return "Badarea";
    case areakind::dupe:
      return "Dupearea";
    default:
      return "Echoarea";
  }
}

// Whether c parts words where word n (counting from 0) is to begin, or
// within word n (inside). Squish splits the keyword, the tag and the path
// at blanks, TABs and backspaces, and begins the rest of the line at the
// next word found that way; the rest it splits at blanks and TABs only.
inline bool separates(char c, size_t n, bool inside) {
  return isblank(c) || (c == '\b' && (inside ? n < 3 : n <= 3));
}

// What a word after the tag and the path means to Squish. A word that sets
// the base type says which type it leaves: squish, msg or unknown.
enum class wordkind { plain, flag, number, keep, days, squish, msg, unknown };

// The kind of word w, which is not empty; a pass-through word sets
// passthru.
inline wordkind kindof(std::string_view w, bool& passthru) {
  if (w[0] == '#') passthru = true;
  if ((w[0] != '-' && w[0] != '/') || w.size() < 2) return wordkind::plain;
  switch (lower(w[1])) {
    case '0':
      passthru = true;
      return wordkind::flag;
    case 'f':
      return wordkind::msg;
    case 't': {
      // The type becomes the 16-bit number that follows, read as atoi
      // does. Of its two low bits, 2 alone is a Squish base; 1 alone or
      // neither a *.MSG folder.
      unsigned bits = static_cast<uint16_t>(squishvalue(w.substr(2))) & 3u;
      return bits == 2 ? wordkind::squish : bits == 3 ? wordkind::unknown : wordkind::msg;
    }
    case '$':
      if (w.size() >= 3) {
        char letter = lower(w[2]);
        if (letter == 'm') return wordkind::number;
        if (letter == 's') return wordkind::keep;
        if (letter == 'd') return wordkind::days;
      }
      return wordkind::squish;
    default:
      return wordkind::flag;
  }
}

inline bool islimit(wordkind k) { return k == wordkind::number || k == wordkind::keep || k == wordkind::days; }

// True when the word sets the base type: typeafter() gives the one it leaves.
inline bool settype(wordkind k) {
  return k == wordkind::msg || k == wordkind::unknown || k == wordkind::squish || islimit(k);
}
inline basetype typeafter(wordkind k) {
  return k == wordkind::msg ? basetype::msg : k == wordkind::unknown ? basetype::unknown : basetype::squish;
}

// What a word of kind k, with its number value, does to a reading r of a
// line (sqcfg): a limit word sets its limit and tells that it
// has a word, and a word that sets the base type sets it.
template <typename reading>
void takeword(reading& r, wordkind k, uint32_t value) {
  if (k == wordkind::number) r.number = value, r.given |= 1u;
  if (k == wordkind::keep) r.keep = value, r.given |= 2u;
  if (k == wordkind::days) r.days = static_cast<uint16_t>(value), r.given |= 4u;
  if (settype(k)) r.type = typeafter(k), r.typed = true;
}

// The words Squish counts in text, a line's text up to its cut, for its
// limit of 127: its first split of a line parts them at blanks, TABs, LFs
// and backspaces, wherever they stand.
inline size_t squishwords(std::string_view text) {
  size_t count = 0;
  bool inword = false;
  for (char c : text) {
    bool gap = isblank(c) || c == '\n' || c == '\b';
    count += !gap && !inword;
    inword = !gap;
  }
  return count;
}

// Squish's own limits on a line of length characters (without the line
// end) and words words: 4,095 characters and 127 words. False, with why
// set, when the line breaks one of them.
inline bool withinlimits(size_t length, size_t words, std::string& why) {
  if (length > 4095) {
    why = "longer than 4095 characters";
    return false;
  }
  if (words > 127) {
    why = "more than 127 words";
    return false;
  }
  return true;
}

#endif
