// Names across the Windows API: a name comes through UTF-8 and UTF-16
// unchanged or is refused, while text for the eyes is mended.
#include <gtest/gtest.h>

#include "wintext.h"

namespace {

TEST(WinText, NamesComeThroughWholeOrNotAtAll) {
  struct {
    const char* utf8;
    const wchar_t* utf16;  // nullptr: refused
  } rows[] = {
      {"squish.cfg", L"squish.cfg"},
      {"r\xc3\xa9seau.cfg", L"r\u00e9seau.cfg"},
      {"\xf0\x9f\x93\xa8.cfg", L"\U0001F4E8.cfg"},
      {"", L""},
      {"a\xff" "b", nullptr},          // a byte that is never UTF-8
      {"aire\x82.cfg", nullptr},       // a DOS code page's letter
      {"a\xc3", nullptr},              // a sequence cut short
      {"\xc0\xaf", nullptr},           // an overlong slash
      {"\xed\xa0\x80.cfg", nullptr},   // a surrogate written as UTF-8
  };
  for (const auto& row : rows) {
    std::wstring out = L"untouched";
    bool ok = widename(row.utf8, out);
    EXPECT_EQ(ok, row.utf16 != nullptr) << row.utf8;
    EXPECT_EQ(out, row.utf16 ? row.utf16 : L"untouched") << row.utf8;
    if (!row.utf16) continue;
    std::string back = "untouched";
    EXPECT_TRUE(narrowname(out, back)) << row.utf8;
    EXPECT_EQ(back, row.utf8);
  }
  std::string out = "untouched";
  EXPECT_FALSE(narrowname(std::wstring(L"a") + wchar_t(0xd800) + L"b", out));
  EXPECT_EQ(out, "untouched");
}

TEST(WinText, TextIsMendedWithReplacementCharacters) {
  EXPECT_EQ(wide("a\xff" "b"), L"a\ufffdb");
  EXPECT_EQ(narrow(std::wstring(L"a") + wchar_t(0xd800)), "a\xef\xbf\xbd");
}

}  // namespace
