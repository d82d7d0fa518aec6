// Bases as Squish's message library opens them, and which base Squish
// opens: --list says what is wrong with a base Squish cannot open and what
// Squish will do, --apply leaves it alone; a tag defined with several paths
// is the base of its last line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fsys.h"
#include "runmorvil.h"
#include "settings.h"
#include "sqdwriter.h"

namespace {

sqdw::base twomessages() {
  sqdw::base b;
  b.number = 50;
  b.frames = {sqdw::message(sqdw::dosdate(2026, 11, 30)), sqdw::message(sqdw::dosdate(2026, 12, 1))};
  return b;
}

TEST(Bases, WhatSquishCannotOpenIsShownAndLeftAlone) {
  const std::string longpath = "msg/" + std::string(76, 'p');  // 80 characters
  const std::string fits = "msg/" + std::string(75, 'p');      // 79
  struct {
    const char* what;
    std::string path;
    std::function<void(sqdw::base&)> change;
    const char* cell;  // the Base column
    std::string note;  // empty: a base Squish opens
  } rows[] = {
      {"no .sqi", "msg/one", [](sqdw::base& b) { b.index = sqdw::base::noindex; }, "no .sqi",
       "no .sqi: Squish makes this base afresh, empty, at the next toss"},
      {"the counts apart", "msg/one",
       [](sqdw::base& b) {
         b.num_msg = 941;
         b.high_msg = 940;
       },
       "header refused", "header refused (941 messages counted, and 940 as the highest): Squish cannot open this base"},
      {"more than a million messages", "msg/one",
       [](sqdw::base& b) { b.num_msg = b.high_msg = 1000001; }, "header refused",
       "header refused (1000001 messages, more than 1000000): Squish cannot open this base"},
      {"a million messages", "msg/one", [](sqdw::base& b) { b.num_msg = b.high_msg = 1000000; }, "found", ""},
      {"a header length of 255", "msg/one", [](sqdw::base& b) { b.len = 255; }, "header refused",
       "header refused (a header length of 255, not 256 to 1023): Squish cannot open this base"},
      {"a header length of 1024", "msg/one", [](sqdw::base& b) { b.len = 1024; }, "header refused",
       "header refused (a header length of 1024, not 256 to 1023): Squish cannot open this base"},
      {"a short index", "msg/one", [](sqdw::base& b) { b.index = 1; }, "found", ""},
      {"a path of 80 characters", longpath, [](sqdw::base&) {}, "path too long",
       "path too long (80 characters or more): Squish cannot open this base"},
      {"a path of 79 characters", fits, [](sqdw::base&) {}, "found", ""},
  };
  // Nor can Squish make a base at such a path: no note of a base to come.
  fakefs fs;
  fs.put("squish.cfg", "EchoArea ONE " + longpath + " -$m50 1:1/1\r\n");
  outcome got = runon(fs, {"squish.cfg", "ONE", "--apply"}, "60\n\n\n");
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.out.find("ONE: path too long (80 characters or more): Squish cannot open this base\n"),
            std::string::npos)
      << got.out;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fakefs fs;
    fs.put("squish.cfg", "EchoArea ONE " + row.path + " -$m50 1:1/1\r\n");
    sqdw::base b = twomessages();
    row.change(b);
    fs.put(row.path + ".sqd", sqdw::sqd(b));
    if (b.index != sqdw::base::noindex) fs.put(row.path + ".sqi", sqdw::sqi(b));
    const auto before = fs.contents();

    outcome list = runon(fs, {"squish.cfg", "--list"}, "");
    EXPECT_EQ(list.status, exitok) << list.errors;
    std::string line = list.out.substr(list.out.find("\nONE "));
    line = line.substr(0, line.find('\n', 1));
    EXPECT_NE(line.find("50     0     0  " + std::string(row.cell)), std::string::npos) << list.out;
    if (row.note.empty()) {
      EXPECT_EQ(list.out.find("Squish cannot open"), std::string::npos) << list.out;
      EXPECT_EQ(list.out.find("afresh"), std::string::npos) << list.out;
    } else {
      EXPECT_NE(list.out.find("\nONE: " + row.note + "\n"), std::string::npos) << list.out;
    }
    EXPECT_EQ(fs.contents(), before);

    outcome got = runon(fs, {"squish.cfg", "ONE", "--apply"}, "60\n\n\n");
    const std::string sqd = fs.get(row.path + ".sqd");
    if (row.note.empty()) {
      EXPECT_EQ(got.status, exitok) << got.errors;
      EXPECT_EQ(sqdw::field(sqd, sqdw::at_max_msg, 4), 60u);
      continue;
    }
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_EQ(sqd, sqdw::sqd(b));
    EXPECT_NE(got.out.find("ONE: " + row.note + "\nBases set: 0\n"), std::string::npos) << got.out;
    EXPECT_NE(got.errors.find("morvil: ONE: the base was not set: " + row.note), std::string::npos) << got.errors;
  }
}

// Squish reads a tag defined again with another path with the last path:
// --list shows that base, --apply sets it and not the first, and every
// SQSET line of the tag names it.
TEST(Bases, ATagDefinedWithTwoPathsIsTheBaseOfItsLastLine) {
  struct {
    const char* mode;  // a word for the command line, or "" area by area
    const char* input;
  } rows[] = {
      {"all", "100 5 7"},
      {"TT", "100\n5\n7\n"},
      {"T*", "100\n5\n7\n"},
      {"", "100\n5\n7\nx100\n5\n7\n\033"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(*row.mode ? row.mode : "area by area");
    fakefs fs;
    fs.put("squish.cfg", "EchoArea TT old/tt -$m50 1:1/1\r\nEchoArea OTHER msg/other 1:1/2\r\nEchoArea TT new/tt -$s3\r\n");
    sqdw::base first = twomessages(), last = twomessages();
    last.number = 40;
    last.keep = 3;
    last.frames.push_back(sqdw::message(sqdw::dosdate(2026, 12, 2)));
    for (auto& [path, b] : {std::pair<const char*, sqdw::base&>{"old/tt", first}, {"new/tt", last}}) {
      fs.put(std::string(path) + ".sqd", sqdw::sqd(b));
      fs.put(std::string(path) + ".sqi", sqdw::sqi(b));
    }
    const std::string old = fs.get("old/tt.sqd");

    outcome list = runon(fs, {"squish.cfg", "--list"}, "");
    EXPECT_NE(squeezed(list.out).find("\nTT Squish 50 3 0 DIFFERS 40 3 0 3 "), std::string::npos) << list.out;

    std::vector<std::string> args = {"squish.cfg", "-w", "--apply"};
    if (*row.mode) args.insert(args.begin() + 1, row.mode);
    outcome got = runon(fs, args, row.input);
    EXPECT_EQ(got.status, exitok) << got.errors;
    EXPECT_EQ(fs.get("old/tt.sqd"), old);
    const std::string now = fs.get("new/tt.sqd");
    EXPECT_EQ(sqdw::field(now, sqdw::at_max_msg, 4), 100u);
    EXPECT_EQ(sqdw::field(now, sqdw::at_skip_msg, 4), 5u);
    EXPECT_EQ(sqdw::field(now, sqdw::at_keep_days, 2), 7u);
    std::string bat = fs.get("setsq.bat");
    size_t lines = 0;
    for (size_t at = 0; (at = bat.find("SQSET ", at)) != std::string::npos; at += 6) {
      if (bat.compare(at, 16, "SQSET msg/other ") == 0) continue;
      EXPECT_EQ(bat.compare(at, 13, "SQSET new/tt "), 0) << bat;
      ++lines;
    }
    EXPECT_EQ(lines, 2u) << bat;  // one for each line of the tag
  }
}

// On POSIX a path reads as Squish for Unix reads it: a drive letter and its
// colon cut off the front, every backslash a slash; on Windows as written.
TEST(Bases, PathsReadAsSquishOnThisSystemReadsThem) {
  const bool posix = std::string(folderseparators) == "/";
  struct {
    const char* path;
    const char* posix;
  } rows[] = {
      {"K:\\POST\\RU\\JNODE", "/POST/RU/JNODE"},
      {"k:\\post\\a", "/post/a"},
      {"\\POST\\A", "/POST/A"},
      {"post\\a", "post/a"},
      {"K:post\\a", "post/a"},         // a drive with no folder: relative
      {"1:\\post", "1:/post"},          // no drive letter
      {"KK:\\post", "KK:/post"},        // nor this
      {"msg/fido", "msg/fido"},
      {"/var/spool/ftn/fido", "/var/spool/ftn/fido"},
      {"c:", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(squishpath(row.path), posix ? row.posix : row.path) << row.path;
}

}  // namespace
