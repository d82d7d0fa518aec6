/*
 * Builds one JSON object member by member and writes it as a single line of ASCII. Every key and
 * text value goes through asutf8() before it is stored, because the library's dump() throws on a
 * string that is not valid UTF-8. Members keep the order in which they were first added; adding a
 * key again replaces its value in place.
 */
#include "jsonline.h"

#include <nlohmann/json.hpp>

struct jsonline::object {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
};

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when none begins there.
size_t sequence(const std::string& text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  unsigned char second = byte(i + 1);
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
      (c == 0xF4 && second > 0x8F))
    return 0;
  return n;
}

}  // namespace

std::string asutf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t n = sequence(text, i);
    if (n > 0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i++]);
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

jsonline::jsonline() : members(new object) {}
// Defined here, where object is complete, as unique_ptr needs to delete it.
jsonline::~jsonline() = default;

jsonline& jsonline::add(const std::string& key, const std::string& value) {
  members->json[asutf8(key)] = asutf8(value);
  return *this;
}
jsonline& jsonline::add(const std::string& key, uint64_t value) {
  members->json[asutf8(key)] = value;
  return *this;
}
jsonline& jsonline::add(const std::string& key, bool value) {
  members->json[asutf8(key)] = value;
  return *this;
}

std::string jsonline::text() const { return members->json.dump(-1, ' ', true) + "\n"; }
