#include <gtest/gtest.h>

#include <vector>

#include "dostext.h"
#include "fakefs.h"

namespace {

struct readout {
  std::vector<std::string> lines;
  std::string rest;  // what copyrest() writes
};

readout readall(fakefs& fs, const std::string& name) {
  std::string err;
  filesystem::handle h = fs.openread(name, err);
  EXPECT_NE(h, filesystem::nohandle) << err;
  dosreader in;
  in.attach(fs, h, name);
  readout got;
  for (std::string line; in.next(line);) got.lines.push_back(line);
  EXPECT_FALSE(in.failed()) << in.error();
  std::string temp;
  doswriter out;
  out.attach(fs, fs.createtemp(".", temp, err), temp);
  EXPECT_TRUE(in.copyrest(out));
  EXPECT_TRUE(out.close());
  got.rest = fs.get(temp);
  return got;
}

}  // namespace

TEST(DosText, LinesKeepTheirOwnLineEndsAndTheEndMarkStopsReading) {
  struct {
    const char* raw;
    std::vector<std::string> lines;
    const char* rest;
  } rows[] = {
      {"a\r\nb\r\n", {"a\r\n", "b\r\n"}, ""},
      {"a\nb", {"a\n", "b"}, ""},
      {"a\r\nb\nc\r\n", {"a\r\n", "b\n", "c\r\n"}, ""},
      {"a\r\rb\r\n\x1a" "hidden\r\n", {"a\r\rb\r\n"}, "\x1a" "hidden\r\n"},
      {"a\r\nb\x1a", {"a\r\n", "b"}, "\x1a"},
      {"", {}, ""},
      {"\x1a" "x\n\x1a", {}, "\x1a" "x\n\x1a"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.raw);
    fakefs fs;
    fs.put("f.cfg", row.raw);
    readout got = readall(fs, "f.cfg");
    EXPECT_EQ(got.lines, row.lines);
    EXPECT_EQ(got.rest, row.rest);
  }
}

TEST(DosText, LongLinesArriveWholeAcrossReads) {
  fakefs fs;
  std::string line(300000, 'x');
  fs.put("f.cfg", line + "\r\nshort\n" + line);
  EXPECT_EQ(readall(fs, "f.cfg").lines, (std::vector<std::string>{line + "\r\n", "short\n", line}));
}

TEST(DosText, ReadErrorsAreReportedAsSuch) {
  fakefs fs;
  fs.put("f.cfg", std::string(1000000, 'x') + "\n");  // more than one read
  std::string err;
  filesystem::handle h = fs.openread("f.cfg", err);
  fs.failat = fs.calls + 2;  // the second read
  dosreader in;
  in.attach(fs, h, "f.cfg");
  std::string line = "unchanged";
  EXPECT_FALSE(in.next(line));
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.error(), "f.cfg: read error: Input/output error");
  EXPECT_EQ(line, "unchanged");
  EXPECT_FALSE(in.next(line));
}

TEST(DosText, WriteErrorsAreSticky) {
  fakefs fs;
  std::string name, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", name, err), name);
  EXPECT_TRUE(out.write("one\r\n"));
  fs.failat = fs.calls + 1;
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.write("two\n"));
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.close());
  EXPECT_EQ(out.error(), name + ": Input/output error");
}

TEST(DosText, WritingKeepsBytesAsTheyAre) {
  fakefs fs;
  std::string name, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", name, err), name);
  EXPECT_TRUE(out.write("one\ntwo\r\nthree\rx"));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(fs.get(name), "one\ntwo\r\nthree\rx");
}
