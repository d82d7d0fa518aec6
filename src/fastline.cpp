#include "fastline.h"

#include <charconv>
#include <cstring>

#include "sqcfg.h"
#include "sqwords.h"
#include "text.h"

namespace {

// A control character, which the scan leaves to sqcfg: a byte below ' '
// other than TAB.
inline bool iscontrol(char c) { return static_cast<unsigned char>(c) < ' ' && c != '\t'; }

void appendnumber(std::string& to, uint32_t value) {
  char digits[16];
  auto done = std::to_chars(digits, digits + sizeof digits, value);
  to.append(digits, done.ptr);
}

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

inline char* put(char* to, std::string_view text) { return put(to, text.data(), text.size()); }

}  // namespace

fastline::fastline(uint32_t number, uint32_t keep, uint32_t days) {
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

  // The words before the cut, found at blanks. A control character before
  // the cut (backspace, NUL, a lone CR, ...) leaves the line to sqcfg.
  // Each word after the path is judged as it is found: flags, limits, and
  // others. A word that makes a pass-through area or sets the base type
  // other than by -$ is left to sqcfg.
  size_t i = 0, cut = end;
  count = 0;
  flagsend = 3;
  last = 0;
  limitmask = 0;
  bool squish = false, inflags = true;
  for (;;) {
    while (i < end && isblank(s[i])) ++i;
    if (i == end) break;
    if (s[i] == ';') {
      cut = i;
      break;
    }
    if (iscontrol(s[i]) || count == maxwords) return verdict::general;
    size_t begin = i;
    i = wordend(s, i, end);
    if (i < end && iscontrol(s[i])) return verdict::general;
    words[count] = {static_cast<uint32_t>(begin), static_cast<uint32_t>(i)};
    size_t w = count++;
    if (w < 3) {
      // Most lines that are no area lines fail on their first word.
      if (w == 0 && !(i - begin == 8 && isechoarea(text, begin))) return verdict::copied;
      continue;
    }
    const char* p = s + begin;
    size_t size = i - begin;
    if (p[0] == '#') return verdict::general;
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
          uint32_t value = squishvalue(std::string_view(p + 3, size - 3));
          if (l == 'm') was[0] = value;
          if (l == 's') was[1] = value;
          if (l == 'd') was[2] = static_cast<uint16_t>(value);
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

char* fastline::arealine(char* to) const {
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
