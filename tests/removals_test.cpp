/*
 * Checks the figures shown to the operator before new limits remove messages. twoareas() builds a
 * fake disk with a config and two bases; the tests run morvil over it with scripted input, or call
 * grouped and removallines directly, and compare the text and the files left behind. FIDO is large
 * enough to lose messages at Number 500 while TECH is not, so one setup covers both outcomes.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "fakeconsole.h"
#include "fakefs.h"
#include "fsys.h"
#include "morvil.h"
#include "removals.h"
#include "sqdframes.h"

namespace {

// The rows straddle the first comma, 999 against 1000, and 123456 has a full leading group, where
// a comma in front would be wrong.
TEST(Removals, CountsWithTheirThousandsParted) {
  struct row {
    uint64_t n;
    const char* text;
  } rows[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"}, {123456, "123,456"}, {1234567, "1,234,567"}};
  for (const row& r : rows) EXPECT_EQ(grouped(r.n), r.text) << r.n;
}

// squish.cfg with FIDO (Number 2000, its base of 1,234 messages, the
// first 12 of them unsent local mail) and TECH (its base of 300).
fakefs twoareas() {
  fakefs fs;
  fs.put("squish.cfg", "EchoArea FIDO msg/fido -$m2000\r\nEchoArea TECH msg/tech -$m2000\r\n");
  testbase fido;
  fido.number = 2000;
  fido.messages.assign(1234, testmessage{0x8, 0, 0, 10, 0});
  // The unsent messages stand first in the base, so a removal from the front takes all 12 of them;
  // the "12 unsent" of the expected texts comes from here.
  for (size_t i = 0; i < 12; ++i) fido.messages[i].attributes = 0x100;
  fs.put("msg/fido.sqd", fido.sqd());
  fs.put("msg/fido.sqi", fido.sqi());
  testbase tech;
  tech.number = 2000;
  tech.messages.assign(300, testmessage{});
  fs.put("msg/tech.sqd", tech.sqd());
  fs.put("msg/tech.sqi", tech.sqi());
  return fs;
}

TEST(Removals, TheDialogueSaysWhatTheAnswersRemoveOnATerminalOnly) {
  const std::string holds = "    The base holds 1,234 messages; the next toss removes 0 (0 unsent)\n";
  // After the toss 1,234 - 735 leaves 499, one below the new Number of 500. The pack in the tests
  // below removes 734 and leaves exactly 500.
  const std::string removes = "    The next toss removes 735 of 1,234 messages (12 unsent)\n";
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    fakefs fs = twoareas();
    // 500 and two empty lines answer for FIDO, x is the key between the areas, and three empty
    // lines keep TECH's limits before the closing Escape.
    fakeconsole con("500\n\n\nx\n\n\n\033");
    con.terminal = terminal;
    EXPECT_EQ(morvil(con, fs, {"squish.cfg"}), 0) << con.errors;
    size_t before = con.out.find(holds), after = con.out.find(removes);
    EXPECT_EQ(before != std::string::npos, terminal) << con.out;
    EXPECT_EQ(after != std::string::npos, terminal) << con.out;
    if (terminal) {
      EXPECT_LT(before, after);
      // TECH keeps its limits: nothing goes, and nothing is said of it.
      EXPECT_EQ(con.out.find("The next toss removes", after + removes.size()), std::string::npos) << con.out;
      EXPECT_NE(con.out.find("    The base holds 300 messages"), std::string::npos) << con.out;
    }
    EXPECT_EQ(fs.get("setsq.bat"), "SQSET msg/fido 500 0 0\r\nSQSET msg/tech 2000 0 0\r\n");
  }
}

TEST(Removals, AllAsksBeforeItWritesOnATerminal) {
  // "1 base" counts the bases that lose messages: TECH gets the new limits too, but its 300
  // messages are below 500.
  const std::string summary =
      "    2 areas get Number 500, Keep 0, Days 0; in 1 base\n"
      "    the next toss removes 735 messages (12 unsent), the next pack 734 (12 unsent)\nWrite? [y/N] ";
  struct row {
    const char* what;
    bool terminal;
    std::string key;
    bool written;
  } rows[] = {
      {"y", true, "y", true},         {"Y", true, "Y", true},  {"n", true, "n", false},
      {"any other key", true, "q", false}, {"Escape", true, "\033", false}, {"the end of input", true, "", false},
      {"not a terminal: not asked", false, "", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fakefs fs = twoareas();
    // The key follows the answers without a newline, as the reply to "Write?". An empty key leaves
    // the input at its end, which has to count as a no.
    fakeconsole con("500 0 0\n" + r.key);
    con.terminal = r.terminal;
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", "all", "-w"}), 0) << con.errors;
    EXPECT_EQ(con.out.find(summary) != std::string::npos, r.terminal) << con.out;
    EXPECT_EQ(fs.has("setsq.bat"), r.written);
    EXPECT_EQ(fs.get("squish.cfg").find("-$m500") != std::string::npos, r.written) << fs.get("squish.cfg");
  }
}

TEST(Removals, AGroupKeepsTheLimitsItDoesNotSet) {
  fakefs fs = twoareas();
  // The empty first line leaves Number as the area has it, 0 and 7 are Keep and Days, and n
  // declines the write.
  fakeconsole con("\n0\n7\nn");
  con.terminal = true;
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "F*"}), 0) << con.errors;
  // Days 7 takes the undated messages at the pack, unsent ones too.
  EXPECT_NE(con.out.find("    1 area gets Number their own, Keep 0, Days 7; in 1 base\n"
                         "    the next toss removes 0 messages (0 unsent), the next pack 1,234 (12 unsent)\n"
                         "Write? [y/N] "),
            std::string::npos)
      << con.out;
  EXPECT_FALSE(fs.has("setsq.bat"));
}

// A base that two areas name by two paths is one base: --diff's lines
// and the summary of `all` count its messages once.
TEST(Removals, ABaseNamedByTwoPathsIsCountedOnce) {
  fakefs fs = twoareas();
  std::vector<setting> areas = {{"FIDO", "msg/fido", 500, 0, 0}, {"AGAIN", "./msg/fido", 500, 0, 0}};
  // Counted twice, the toss would come to 1,470 messages. The base's single line goes under the
  // second area's tag.
  EXPECT_EQ(removallines(fs, folderof("squish.cfg"), areas, std::time(nullptr)),
            "morvil: AGAIN: 500 0 0 (now 2000 0 0): the next toss removes 735 of 1,234 messages (12 unsent), the "
            "next pack 734 (12 unsent)\n"
            "morvil: the new limits remove 735 messages at the next toss (12 unsent) and 734 at the next pack "
            "(12 unsent) in 1 base\n");
  fs.put("squish.cfg", "EchoArea FIDO msg/fido -$m2000\r\nEchoArea AGAIN ./msg/fido -$m2000\r\n");
  fakeconsole con("500 0 0\nn");
  con.terminal = true;
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "all", "-w"}), 0) << con.errors;
  EXPECT_NE(con.out.find("    2 areas get Number 500, Keep 0, Days 0; in 1 base\n"
                         "    the next toss removes 735 messages (12 unsent), the next pack 734 (12 unsent)\n"),
            std::string::npos)
      << con.out;
}

}  // namespace
