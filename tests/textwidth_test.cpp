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

// What --list and --check print of a tag or path read from the disk: no
// byte that a terminal takes as a command.
TEST(Textwidth, PrintableShowsControlCharactersAsQuestionMarks) {
  struct {
    std::string text, shown;
  } rows[] = {
      {"FIDO.NEWS", "FIDO.NEWS"},
      {"W\x1b[31mRED", "W?[31mRED"},             // an escape sequence
      {"A\rB\bC\x7f", "A?B?C?"},                 // CR, backspace, DEL
      {"X\xc2\x9b" "2J", "X?2J"},                // C1 CSI written in UTF-8
      {"R\xc3\x9c.FIDO", "R\xc3\x9c.FIDO"},      // Ü stays
      {"\x8e\x90\x9b", "\x8e\x90\x9b"},          // DOS code page bytes stay
      {std::string("N\0L", 3), "N?L"},
  };
  for (auto& row : rows) EXPECT_EQ(printable(row.text), row.shown) << row.text;
}
