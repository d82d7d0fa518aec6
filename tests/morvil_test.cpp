#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "fakeconsole.h"
#include "morvil.h"

namespace {

// Runs each test in a fresh empty folder of its own.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/morvil_test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    ASSERT_EQ(getcwd(previous, sizeof previous), previous);
    ASSERT_EQ(chdir(name), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
  }
  static void put(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  std::string folder;
  char previous[4096];
};

}  // namespace

TEST(Getuniv, ReadsThreeValuesByFormattedInput) {
  struct {
    const char* input;
    int16_t num, kep, dys;
    const char* left;  // what stays unread
  } rows[] = {
      {"10 20 30\n", 10, 20, 30, ""},
      {"10\n20\n\n30 next", 10, 20, 30, " next"},
      {"0x1F 0X10 010", 31, 16, 8, ""},
      {"08 9", 0, 8, 9, ""},
      {"-5 +7 -0x10", -5, 7, -16, ""},
      {"70000 65536 -70000", 4464, 0, -4464, ""},
      {"5 x 7\n", 5, 0, 0, "x 7"},
      {"12abc 4 5", 12, 0, 0, "abc 4 5"},
      {"- 5 6 7", 0, 0, 0, "- 5 6 7"},
      {"0xg 1 2", 0, 0, 0, "xg 1 2"},
      {"", 0, 0, 0, ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.input);
    fakeconsole con(row.input);
    num = kep = dys = 0;
    allflag = 0;
    getuniv(con, 4);
    EXPECT_EQ(allflag, 1);
    EXPECT_EQ(num, row.num);
    EXPECT_EQ(kep, row.kep);
    EXPECT_EQ(dys, row.dys);
    std::string rest;
    con.readline(rest);
    EXPECT_EQ(rest, row.left);
    EXPECT_EQ(con.out,
              " \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\nNumber:   Keep:   Days: \n"
              "Resetting for 4  frigging areas.....");
  }
}

TEST_F(InFolder, CountareaCountsUncommentedAreaLines) {
  struct {
    const char* content;
    int count;
  } rows[] = {
      {"", 1},
      {"Origin x\n", 1},
      {"EchoArea A a 1:1/1\n;EchoArea B b\n ;EchoArea C c\n", 3},
      {"ECHOAREA P p -0 1:1/1\nnetarea N n\nx echoarea y\n", 3},
      {"EchoArea A a\r\nEchoArea B b\r\n", 3},
      {"EchoArea A a\nEchoArea B b", 3},
      {"EchoArea A a\r\n\x1a" "EchoArea B b\r\n", 2},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.content);
    put("squish.cfg", row.content);
    fakeconsole con;
    std::string why;
    EXPECT_EQ(countarea("squish.cfg", con, why), row.count);
    EXPECT_EQ(con.out, " \n\n");
    EXPECT_EQ(why, "");
  }
}

TEST_F(InFolder, CountareaTurnsTheSpinnerAndPausesOncePerLine) {
  put("squish.cfg", "a\nb\nc\nd\ne\n");
  fakeconsole con;
  std::string why;
  EXPECT_EQ(countarea("squish.cfg", con, why), 1);
  EXPECT_EQ(con.frames, "-\\|/-");
  EXPECT_EQ(con.paused, 5);
}

TEST_F(InFolder, CountareaGivesZeroForAFileItCannotRead) {
  fakeconsole con;
  std::string why;
  EXPECT_EQ(countarea("missing.cfg", con, why), 0);
  EXPECT_EQ(why, "missing.cfg: No such file or directory");
  EXPECT_EQ(countarea(".", con, why), 0);
  EXPECT_EQ(why, ".: Is a directory");
  EXPECT_EQ(con.out, "");
}

TEST_F(InFolder, CommandLineSettlesModeAndOptions) {
  struct {
    std::vector<std::string> args;
    int16_t allflag, writeflag, secretflag;
  } rows[] = {
      {{"squish.cfg"}, 0, 0, 0},
      {{"squish.cfg", "all"}, 1, 0, 0},
      {{"squish.cfg", "ALL"}, 1, 0, 0},
      {{"squish.cfg", "allnet"}, 2, 0, 0},
      {{"squish.cfg", "AREATAG"}, 2, 0, 0},
      {{"squish.cfg", "AREATAG", "-w"}, 2, 1, 0},
      {{"squish.cfg", "all", "-W"}, 1, 1, 0},
      {{"squish.cfg", "-w"}, 0, 1, 0},
      {{"squish.cfg", "-A"}, 0, 0, 1},
      {{"squish.cfg", "-a", "-w"}, 0, 1, 1},
      {{"squish.cfg", "-w", "xa"}, 0, 1, 1},
      {{"squish.cfg", "-x"}, 2, 0, 0},
      {{"squish.cfg", "ab", "-w", "extra"}, 0, 1, 0},
      {{"squish.cfg", "all", "-a", "extra"}, 0, 0, 1},
      {{"squish.cfg", "AREATAG", "w"}, 2, 0, 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    put("squish.cfg", "; no areas\n");
    fakeconsole con("1 2 3\n");
    EXPECT_EQ(morvil(con, row.args), exitok);
    EXPECT_EQ(allflag, row.allflag);
    EXPECT_EQ(writeflag, row.writeflag);
    EXPECT_EQ(secretflag, row.secretflag);
  }
}

TEST_F(InFolder, BadCommandLinesShowTheUsageOnACleanScreen) {
  std::string usage;
  {
    fakeconsole con;
    help(con);
    usage = con.out;
  }
  put("squish.cfg", "");
  for (auto args : {std::vector<std::string>{}, {"squish.cfg", "x"}, {"squish.cfg", ""},
                    {"squish.cfg", "x", "-w", "more"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    fakeconsole con;
    EXPECT_EQ(morvil(con, args), exitusage);
    EXPECT_EQ(con.out, "<clear>" + usage);
  }
}
