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

}  // namespace
