#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "basecheck.h"
#include "baserules.h"
#include "fakeconsole.h"
#include "fakefs.h"
#include "sqdframes.h"

namespace {

// The kinds of what --check finds for one area FIDO (msg/fido -$m100
// -$d30) whose base is b, changed by alter; problems first, notes after
// a '|'.
std::string kinds(const testbase& b, const std::function<void(std::string&)>& alter = nullptr,
                  const std::string& line = "EchoArea FIDO msg/fido -$m100 -$d30\r\n") {
  fakefs fs;
  fs.put("squish.cfg", line);
  std::string sqd = b.sqd();
  if (alter) alter(sqd);
  fs.put("msg/fido.sqd", sqd);
  fs.put("msg/fido.sqi", b.sqi());
  fakeconsole con;
  runsettings run;
  run.cfgpath = "squish.cfg";
  std::vector<finding> found;
  std::string why, problems, notes;
  EXPECT_TRUE(checkareas(con, fs, run, found, why)) << why;
  for (const finding& f : found) {
    EXPECT_EQ(f.file, "squish.cfg");
    EXPECT_EQ(f.line, 1u);
    (f.problem ? problems : notes) += " " + f.kind;
  }
  return problems + " |" + notes;
}

// A base that follows FIDO's line, its messages arrived a day ago.
testbase following(size_t messages = 3) {
  std::time_t then = std::time(nullptr) - 86400;
  std::tm t = *std::localtime(&then);
  testbase b;
  b.number = 100, b.days = 30;
  uint32_t arrived = dosdate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  b.messages.assign(messages, testmessage{0, 0, arrived});
  return b;
}

TEST(BaseCheck, WhatMakesAProblemAndWhatANote) {
  struct row {
    const char* what;
    testbase base;
    std::function<void(std::string&)> alter;
    std::string line;
    std::string kinds;
  } rows[] = {
      {"a base that follows", following(), nullptr, "", " |"},
      {"a header msgapi refuses", following(), [](std::string& s) { testbase::put(s, 8, 9, 4); }, "", " refused |"},
      {"70,000 messages", following(70000), nullptr, "", " counter |"},
      {"Keep at Number - 1 in the header", following(), [](std::string& s) { testbase::put(s, 12, 99, 4); }, "",
       " differs keep-number |"},
      {"Days the configuration dropped", following(), nullptr, "EchoArea FIDO msg/fido -$m100\r\n", " differs |"},
      {"Keep past msgapi's word in the configuration", following(), nullptr,
       "EchoArea FIDO msg/fido -$m100 -$d30 -$s70000\r\n", " range keep-number differs |"},
      {"a message older than Days", [] {
         testbase b = following();
         b.messages[0].arrived = dosdate(2020, 1, 1);
         return b;
       }(), nullptr, "", " aged |"},
      {"limit words on a pass-through line", following(), nullptr, "EchoArea FIDO msg/fido -$m100 -$d30 -0\r\n",
       " | pass-through-limits"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.line.empty()) {
      EXPECT_EQ(kinds(r.base, r.alter), r.kinds);
    } else {
      EXPECT_EQ(kinds(r.base, r.alter, r.line), r.kinds);
    }
  }
}

TEST(BaseCheck, TheStatusIs4ForAProblemAnd0ForNotesAlone) {
  fakefs fs;
  fs.put("squish.cfg", "EchoArea FIDO msg/fido -$m100\r\nEchoArea NONE msg/none -$\r\n");
  testbase b = following();
  b.days = 0;
  fs.put("msg/fido.sqd", b.sqd());
  fs.put("msg/fido.sqi", b.sqi());
  fakeconsole con;
  runsettings run;
  run.cfgpath = "squish.cfg";
  EXPECT_EQ(checkbases(con, fs, run), exitok);
  EXPECT_EQ(con.out, "note: squish.cfg:2: NONE: no base at msg/none.sqd yet (the first toss makes it)\n0 problems, 1 note\n");
  fs.put("msg/fido.sqi", "");
  fakeconsole again;
  EXPECT_EQ(checkbases(again, fs, run), exitproblems);
  EXPECT_EQ(again.out.substr(0, again.out.find('\n')),
            "squish.cfg:1: FIDO: msg/fido.sqi holds 0 entries, the count needs 3");
  for (const std::string& call : fs.log) EXPECT_EQ(call.find("write"), std::string::npos) << call;
}

// A folder where the base should be is no base a toss can make: a
// problem, not the note of a base not made yet.
TEST(BaseCheck, AFolderAtTheBasesNameIsAProblem) {
  fakefs fs;
  fs.put("squish.cfg", "EchoArea FIDO msg/fido -$m100\r\n");
  fs.mkdir("msg");
  fs.mkdir("msg/fido.sqd");
  fakeconsole con;
  runsettings run;
  run.cfgpath = "squish.cfg";
  EXPECT_EQ(checkbases(con, fs, run), exitproblems);
  EXPECT_EQ(con.out, "squish.cfg:1: FIDO: msg/fido.sqd is not a file: no toss can make the base there\n"
                     "1 problem, 0 notes\n");
}

// Counts the bytes read from its files.
struct countingfs : fakefs {
  uint64_t bytes = 0;
  long read(handle h, char* data, size_t size, std::string& err) override {
    return counted(fakefs::read(h, data, size, err));
  }
  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    return counted(fakefs::readat(h, offset, data, size, err));
  }
  long counted(long n) {
    if (n > 0) bytes += static_cast<uint64_t>(n);
    return n;
  }
};

// Each finding is placed at its line by number, and the numbers are
// counted on through the file: the file is read a few times in all, not
// once for each line with a finding.
TEST(BaseCheck, TheLinesOfTheFindingsAreNumberedInOneReading) {
  countingfs fs;
  std::string cfg;
  for (int n = 0; n < 2000; ++n) cfg += "EchoArea A" + std::to_string(n) + " msg/a" + std::to_string(n) + " -$m5\r\n";
  fs.put("squish.cfg", cfg);
  fakeconsole con;
  runsettings run;
  run.cfgpath = "squish.cfg";
  std::vector<finding> found;
  std::string why;
  ASSERT_TRUE(checkareas(con, fs, run, found, why)) << why;
  ASSERT_EQ(found.size(), 2000u);
  for (size_t n = 0; n < found.size(); ++n) ASSERT_EQ(found[n].line, n + 1) << found[n].text;
  EXPECT_LT(fs.bytes, 10 * cfg.size());
}

}  // namespace
