// One object of JSON Lines, as --list --json and --check --json write
// them: members added in order, the object written on one line. Bytes of a
// text that are not UTF-8 (a tag in a DOS code page) are written as
// \u00XX of their byte value; the output is ASCII.
#ifndef MORVIL_JSONLINE_H
#define MORVIL_JSONLINE_H

#include <cstdint>
#include <memory>
#include <string>

class jsonline {
 public:
  jsonline();
  ~jsonline();
  jsonline& add(const std::string& key, const std::string& value);
  jsonline& add(const std::string& key, const char* value) { return add(key, std::string(value)); }
  jsonline& add(const std::string& key, uint64_t value);
  jsonline& add(const std::string& key, bool value);
  // The object, on one line, with its line end.
  std::string text() const;

 private:
  struct object;
  std::unique_ptr<object> members;
};

// text with each byte that is not part of a UTF-8 sequence taken as the
// character of that value (U+0000 to U+00FF), so that it is valid UTF-8.
std::string asutf8(const std::string& text);

#endif
