#include "fastline.h"

#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sqcfg.h"
#include "sqwords.h"
#include "text.h"

namespace {

// Bit k of blank: byte k of p is a blank or TAB; of halt: it is ';' or a
// control character. Sixteen bytes.
void sixteen(const char* p, uint32_t& blank, uint32_t& halt);

// The mask of the bits below n (n up to 64), and the place of the lowest
// bit set.
inline uint64_t below(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
inline uint32_t lowbit(uint64_t x) { return static_cast<uint32_t>(__builtin_ctzll(x)); }

// Sets the sixteen bits at from (at most 112) of a mask of 128 bits.
inline void putbits(uint64_t* mask, size_t from, uint32_t bits) {
  if (from < 64) {
    mask[0] |= uint64_t{bits} << from;
    if (from > 48) mask[1] |= uint64_t{bits} >> (64 - from);
  } else {
    mask[1] |= uint64_t{bits} << (from - 64);
  }
}

// A control character, which the scan leaves to sqcfg: a byte below ' '
// other than TAB.
inline bool iscontrol(char c) { return static_cast<unsigned char>(c) < ' ' && c != '\t'; }

void sixteen(const char* p, uint32_t& blank, uint32_t& halt) {
#if defined(__SSE2__)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i tabs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
  __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), tabs);
  // A byte up to 31 is one whose maximum with 31 is 31.
  __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(31)), _mm_set1_epi8(31));
  __m128i halts = _mm_or_si128(_mm_andnot_si128(tabs, low), _mm_cmpeq_epi8(v, _mm_set1_epi8(';')));
  blank = static_cast<uint32_t>(_mm_movemask_epi8(blanks));
  halt = static_cast<uint32_t>(_mm_movemask_epi8(halts));
#else
  blank = halt = 0;
  for (uint32_t k = 0; k < 16; ++k) {
    if (isblank(p[k])) blank |= 1u << k;
    if (iscontrol(p[k]) || p[k] == ';') halt |= 1u << k;
  }
#endif
}

void appendnumber(std::string& to, uint32_t value) {
  char digits[16];
  auto done = std::to_chars(digits, digits + sizeof digits, value);
  to.append(digits, done.ptr);
}

inline char* put(char* to, std::string_view text) { return ::put(to, text.data(), text.size()); }

}  // namespace

fastline::fastline(uint32_t number, uint32_t keep, uint32_t days, bool canonical)
    : canonical(canonical), wanted(number, keep, days), quick(wanted) {
  // As sqcfg writes them: each limit that is not 0 as " -$xN ".
  const char letters[] = "msd";
  uint32_t values[] = {number, keep, days};
  for (int i = 0; i < 3; ++i) {
    if (values[i] == 0) continue;
    limits.append(" -$").append(1, letters[i]);
    appendnumber(limits, values[i]);
    limits += ' ';
  }
  for (uint32_t value : values) appendnumber(setlimits += ' ', value);
  setlimits += "\r\n";
}

fastline::verdict fastline::see(std::string_view text) {
  if (limits.empty() || text.size() > maxline) return verdict::general;
  line = text;
  tag = std::string_view();
  path = std::string_view();
  was = {0, 0, 0};
  const char* s = text.data();
  size_t end = text.size();
  if (end > 0 && s[end - 1] == '\n') {
    --end;
    if (end > 0 && s[end - 1] == '\r') --end;
  }
  bodyend = end;

  // The words before the first ';' or control character, found at blanks;
  // a line of common length all at once. A control character there
  // (backspace, NUL, a lone CR, ...) leaves the line to sqcfg, unless a
  // first word that it does not end tells that the line is no area line;
  // so do more words than the fast path takes.
  size_t stop = end;
  bool toomany = false;
  if (end >= 16 && end <= 128) {
    splitmasked(s, end, stop);
  } else {
    split(s, end, stop, toomany);
  }
  bool control = stop < end && iscontrol(s[stop]);
  if (count > 0) {
    if (control && words[0].end == stop) return verdict::general;
    if (!(words[0].end - words[0].begin == 8 && isechoarea(text, words[0].begin))) return verdict::copied;
  }
  if (control || toomany) return verdict::general;
  const size_t cut = stop;

  // Each word after the path: flags, limits, and others. A word that makes
  // a pass-through area or sets the base type other than by -$ is left to
  // sqcfg.
  flagsend = 3;
  last = 0;
  limitmask = 0;
  facts.lastof[0] = facts.lastof[1] = facts.lastof[2] = 0;
  size_t flagword = 2;
  bool squish = false, inflags = true, linked = false;
  for (size_t w = 3; w < count; ++w) {
    const char* p = s + words[w].begin;
    size_t size = words[w].end - words[w].begin;
    if (p[0] == '#') return verdict::general;
    // The last word that begins with - or / before the first link.
    linked = linked || (p[0] != '-' && p[0] != '/');
    if (!linked) flagword = w;
    bool flag = false, limit = false;
    if ((p[0] == '-' || p[0] == '/') && size >= 2) {
      char c = lower(p[1]);
      if (c == '0' || c == 'f' || c == 't') return verdict::general;
      flag = true;
      if (c == '$') {
        squish = true;
        char l = size >= 3 ? lower(p[2]) : 0;
        limit = l == 'm' || l == 's' || l == 'd';
        if (limit) {
          // The value as atol reads it: no blank stands in a word here,
          // so a sign, then digits.
          atolnumber n;
          size_t i = 3;
          while (i < size && n.take(p[i])) ++i;
          uint32_t value = n.value();
          int which = l == 'm' ? 0 : l == 's' ? 1 : 2;
          facts.valueend[which] = words[w].begin + static_cast<uint32_t>(i);
          was[which] = which == 2 ? static_cast<uint16_t>(value) : value;
          facts.lastof[which] = w;
        }
      }
    }
    if (limit) {
      last = w;
      limitmask |= uint64_t{1} << w;
    }
    inflags = inflags && flag && !limit;
    if (inflags) flagsend = w + 1;
  }
  if (count < 3) return verdict::copied;
  tag = text.substr(words[1].begin, words[1].end - words[1].begin);
  path = text.substr(words[2].begin, words[2].end - words[2].begin);
  if (!squish) return verdict::copied;
  if (!canonical) {
    facts.count = count;
    facts.cut = cut;
    facts.anchor = last ? last : flagword;
    for (int l = 0; l < 3; ++l) facts.was[l] = was[l];
    planned = !quick.plan(text, facts);
    if (!planned) {
      outlength = quick.length();
    } else {
      // A limit removed: limitedit's way. No word here sets the base type
      // but -$ words, and no control character parts words.
      edit.clear();
      for (size_t w = 0; w < count; ++w) edit.add(words[w].begin, words[w].end);
      if (!edit.plan(text, cut, wanted)) return verdict::general;
      outlength = edit.length();
    }
    if (outlength - (text.size() - end) > 4095) return verdict::general;
    return verdict::rewritten;
  }
  size_t size = 9 + tag.size() + 1 + path.size() + 1 + limits.size();
  for (size_t w = 3; w < flagsend; ++w) size += 1 + words[w].end - words[w].begin;
  if (last == 0) {
    // No limit words: the rest from the first word after the flags, or
    // from the cut.
    routeat = flagsend < count ? words[flagsend].begin : cut;
  } else {
    // The other words among the limits, each after one blank, then the
    // text after the last limit word less one blank.
    size_t joined = 0;
    for (size_t w = flagsend; w < last; ++w)
      if (!(limitmask >> w & 1)) joined += (joined > 0) + words[w].end - words[w].begin;
    routeat = words[last].end;
    if (routeat < end && isblank(s[routeat])) ++routeat;
    size += joined + (joined > 0 && routeat < end);
  }
  outlength = size + text.size() - routeat;
  if (outlength - (text.size() - end) > 4095) return verdict::general;
  return verdict::rewritten;
}

// The words of s before end, one at a time: up to the first ';' or control
// character, whose place goes to stop (end when there is none); toomany
// when more words than maxwords begin before it.
void fastline::split(const char* s, size_t end, size_t& stop, bool& toomany) {
  size_t i = 0;
  count = 0;
  for (;;) {
    while (i < end && isblank(s[i])) ++i;
    if (i == end || s[i] == ';' || iscontrol(s[i])) break;
    if (count == maxwords) {
      toomany = true;
      return;
    }
    size_t begin = i;
    i = wordend(s, i, end);
    words[count++] = {static_cast<uint32_t>(begin), static_cast<uint32_t>(i)};
  }
  stop = i;
}

// split() for a line of 16 to 128 characters, all at once: a bit for each
// blank and each byte that stops the scan, from those a bit for each
// word's first and last byte, and the words from those bits in turn. Such
// a line has at most 64 words.
void fastline::splitmasked(const char* s, size_t end, size_t& stop) {
  uint64_t gap[2] = {0, 0}, halt[2] = {0, 0};
  for (size_t at = 0; at < end; at += 16) {
    // The last sixteen bytes end with the line, some taken twice, so that
    // nothing past it is read.
    size_t from = at + 16 <= end ? at : end - 16;
    uint32_t blanks, stops;
    sixteen(s + from, blanks, stops);
    putbits(gap, from, blanks);
    putbits(halt, from, stops);
  }
  stop = halt[0] ? lowbit(halt[0]) : halt[1] ? 64 + lowbit(halt[1]) : end;
  uint64_t w0 = ~gap[0] & ~halt[0] & below(stop), w1 = ~gap[1] & ~halt[1] & below(stop > 64 ? stop - 64 : 0);
  size_t n = 0;
  for (uint64_t first = w0 & ~(w0 << 1); first; first &= first - 1) words[n++].begin = lowbit(first);
  for (uint64_t first = w1 & ~(w1 << 1 | w0 >> 63); first; first &= first - 1) words[n++].begin = 64 + lowbit(first);
  count = n;
  n = 0;
  for (uint64_t last = w0 & ~(w0 >> 1 | w1 << 63); last; last &= last - 1) words[n++].end = lowbit(last) + 1;
  for (uint64_t last = w1 & ~(w1 >> 1); last; last &= last - 1) words[n++].end = 64 + lowbit(last) + 1;
}

char* fastline::arealine(char* to) const {
  if (!canonical) return planned ? edit.write(to) : quick.write(to);
  auto word = [&](size_t w) { return line.substr(words[w].begin, words[w].end - words[w].begin); };
  to = put(to, "Echoarea ", 9);
  to = put(to, tag);
  *to++ = ' ';
  to = put(to, path);
  *to++ = ' ';
  for (size_t w = 3; w < flagsend; ++w) {
    *to++ = ' ';
    to = put(to, word(w));
  }
  to = put(to, limits);
  if (last > 0) {
    bool joined = false;
    for (size_t w = flagsend; w < last; ++w) {
      if (limitmask >> w & 1) continue;
      if (joined) *to++ = ' ';
      to = put(to, word(w));
      joined = true;
    }
    if (joined && routeat < bodyend) *to++ = ' ';
  }
  return put(to, line.substr(routeat));
}

char* fastline::sqsetline(char* to) const {
  to = put(to, "SQSET ", 6);
  to = put(to, path);
  return put(to, setlimits);
}
