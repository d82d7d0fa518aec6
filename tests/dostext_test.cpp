#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "dostext.h"

namespace {

std::string scratchfile(const std::string& content) {
  // Named after the test, so that tests running side by side do not meet.
  std::string name = ::testing::TempDir() +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  std::ofstream(name, std::ios::binary) << content;
  return name;
}

std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> readlines(const std::string& name) {
  dosreader in;
  EXPECT_TRUE(in.open(name));
  std::vector<std::string> lines;
  for (std::string line; in.next(line);) lines.push_back(line);
  EXPECT_FALSE(in.failed());
  return lines;
}

}  // namespace

TEST(DosText, ReadingDropsCarriageReturnsAndStopsAtTheEndMark) {
  struct {
    const char* raw;
    std::vector<std::string> lines;
  } rows[] = {
      {"a\r\nb\r\n", {"a\n", "b\n"}},
      {"a\nb", {"a\n", "b"}},
      {"a\r\rb\r\n\x1a" "hidden\r\n", {"ab\n"}},
      {"a\r\nb\x1a", {"a\n", "b"}},
      {"", {}},
      {"\x1a" "x\n", {}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(readlines(scratchfile(row.raw)), row.lines);
    EXPECT_EQ(dosdecode(row.raw), [&] {
      std::string all;
      for (auto& l : row.lines) all += l;
      return all;
    }());
  }
}

TEST(DosText, LongLinesArriveWhole) {
  std::string line(200000, 'x');
  EXPECT_EQ(readlines(scratchfile(line + "\r\nshort\r\n")),
            (std::vector<std::string>{line + "\n", "short\n"}));
}

TEST(DosText, WritingEndsEveryLineWithCrLf) {
  std::string name = ::testing::TempDir() + "dostext_out.txt";
  doswriter out;
  ASSERT_TRUE(out.open(name, false));
  EXPECT_TRUE(out.write("one\ntwo\n"));
  EXPECT_TRUE(out.write("three"));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(slurp(name), "one\r\ntwo\r\nthree");
  ASSERT_TRUE(out.open(name, true));
  EXPECT_TRUE(out.write("\n"));
  ASSERT_TRUE(out.close());
  EXPECT_EQ(slurp(name), "one\r\ntwo\r\nthree\r\n");
}

TEST(DosText, ErrorsNameTheFileAndTheReason) {
  dosreader in;
  EXPECT_FALSE(in.open("/nonexistent/squish.cfg"));
  EXPECT_EQ(in.error(), "/nonexistent/squish.cfg: No such file or directory");
  doswriter out;
  EXPECT_FALSE(out.open("/nonexistent/squish.zel", false));
  EXPECT_EQ(out.error(), "/nonexistent/squish.zel: No such file or directory");
  dosreader dir;
  ASSERT_TRUE(dir.open("/"));
  std::string line = "unchanged";
  EXPECT_FALSE(dir.next(line));
  EXPECT_TRUE(dir.failed());
  EXPECT_EQ(dir.error(), "/: Is a directory");
  EXPECT_EQ(line, "unchanged");
}
