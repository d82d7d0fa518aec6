// The ASCII rules by which Squish reads its configuration, the same in every
// locale: blanks are space and TAB, digits 0 to 9, and only A to Z have a
// case. The parser, the pass and the include walk all read text by these.
#ifndef MORVIL_TEXT_H
#define MORVIL_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

inline bool isblank(char c) { return c == ' ' || c == '\t'; }
inline bool isdigit(char c) { return c >= '0' && c <= '9'; }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string lower(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}

inline std::string upper(std::string text) {
  for (char& c : text) c = upper(c);
  return text;
}

// True when text holds the lower-case word at pos with its letters in any
// case. Every code but A to Z must match as it is.
inline bool equalnocase(std::string_view text, size_t pos, std::string_view word) {
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  for (char w : word)
    if (lower(text[pos++]) != w) return false;
  return true;
}

// Whether text holds the lower-case part anywhere, its letters in any case.
inline bool containsnocase(std::string_view text, std::string_view part) {
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (equalnocase(text, i, part)) return true;
  return false;
}

#endif
