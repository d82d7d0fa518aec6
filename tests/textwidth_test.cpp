#include <gtest/gtest.h>

#include "textwidth.h"

// A text's width on the screen, by which --list lines up its columns.
TEST(Textwidth, CountsColumnsNotBytes) {
  struct {
    const char* text;
    size_t width;
  } rows[] = {
      {"", 0},
      {"FIDONEWS", 8},
      {"R\xc3\x9c.FIDO", 7},              // Ü, two bytes
      {"\xd0\xa0\xd0\xa3.\xd0\x9e", 4},     // Cyrillic РУ.О
      {"e\xcc\x81", 1},                     // e and a combining acute accent
      {"\xe4\xb8\xad\xe6\x96\x87", 4},      // two wide CJK characters
      {"\xf0\x9f\x98\x80", 2},              // an emoji beyond the first 65,536
      {"\x8e\x90\x8c", 3},                  // bytes of a DOS code page, no UTF-8
      {"\xc3", 1},                          // a sequence cut short
      {"\xe4\xb8", 2},
      {"\xc0\xaf", 2},                      // an overlong form is no character
      {"\xed\xa0\x80", 3},                  // nor is a surrogate
  };
  for (auto& row : rows) EXPECT_EQ(displaywidth(row.text), row.width) << row.text;
}
