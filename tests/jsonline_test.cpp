/*
 * Fixes the exact text that jsonline writes: how the bytes of a string value are escaped, and how
 * chained add() calls put their members on one line in call order, ended by a line feed.
 */
#include <gtest/gtest.h>

#include <string>

#include "jsonline.h"

namespace {

TEST(JsonLine, BytesThatAreNotUtf8AreWrittenAsTheirByteValue) {
  struct row {
    const char* what;
    std::string tag;
    std::string written;
  } rows[] = {
      {"ASCII", "RU.JNODE", R"("RU.JNODE")"},
      {"a DOS code page byte", "RU.\x8E\xA5", R"("RU.\u008e\u00a5")"},
      {"UTF-8 stays one character", "caf\xC3\xA9", R"("caf\u00e9")"},
      {"a lead byte without its follower", "a\xC3z", R"("a\u00c3z")"},
      {"an overlong form", "\xC0\xAF", R"("\u00c0\u00af")"},
      {"a surrogate", "\xED\xA0\x80", R"("\u00ed\u00a0\u0080")"},
      {"four bytes", "\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
      {"cut short at the end", "x\xE2\x82", R"("x\u00e2\u0082")"},
      {"quotes and controls", "a\"b\\\x01", R"("a\"b\\\u0001")"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(jsonline().add("tag", r.tag).text(), "{\"tag\":" + r.written + "}\n");
  }
}

TEST(JsonLine, MembersInOrderOnOneLine) {
  jsonline j;
  j.add("type", "area").add("messages", uint64_t{4294967296}).add("whole", true).add("a", "");
  EXPECT_EQ(j.text(), "{\"type\":\"area\",\"messages\":4294967296,\"whole\":true,\"a\":\"\"}\n");
}

}  // namespace
