// The limits Squish handles, through the whole run in every mode: an answer
// outside them is refused and the limit kept, Keep not at least 2 below
// Number leaves the area as it was, `all` stops with nothing written, and
// --apply never writes such limits into a base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runmorvil.h"
#include "settings.h"
#include "sqdwriter.h"

namespace {

const char onearea[] = "EchoArea ONE msg/one -$m500 -$s10 -$d30 1:1/1\r\n";

sqdw::base base(uint32_t number, uint32_t keep, uint32_t days) {
  sqdw::base b;
  b.number = number;
  b.keep = keep;
  b.days = days;
  b.frames = {sqdw::message(sqdw::dosdate(2026, 12, 1)), sqdw::message(sqdw::dosdate(2026, 12, 2))};
  return b;
}

void putbase(fakefs& fs, const std::string& path, const sqdw::base& b) {
  fs.put(path + ".sqd", sqdw::sqd(b));
  fs.put(path + ".sqi", sqdw::sqi(b));
}

// The limits as the configuration line and the base header hold them.
std::string limitsof(const fakefs& fs) {
  std::string h = fs.get("msg/one.sqd");
  return std::to_string(sqdw::field(h, sqdw::at_max_msg, 4)) + " " +
         std::to_string(sqdw::field(h, sqdw::at_skip_msg, 4)) + " " +
         std::to_string(sqdw::field(h, sqdw::at_keep_days, 2));
}

struct rangerow {
  const char* number;
  const char* keep;
  const char* days;
  const char* want;  // the area's limits after the answers: "500 10 30" when nothing was taken
  const char* note;  // what the dialogue says of them; empty: nothing
};

const rangerow rangerows[] = {
    {"2147483647", "10", "30", "2147483647 10 30", ""},
    {"2147483648", "10", "30", "500 10 30", "    Number: 2147483648 refused: Squish counts at most 2147483647\n"},
    {"0", "65535", "30", "0 65535 30", ""},
    {"0", "65536", "30", "0 10 30", "    Keep: 65536 refused: Squish keeps at most 65535\n"},
    {"500", "10", "32767", "500 10 32767", ""},
    {"500", "10", "32768", "500 10 30", "    Days: 32768 refused: Squish ages at most 32767 days\n"},
    {"600", "598", "7", "600 598 7", ""},
    {"600", "599", "7", "500 10 30",
     "    Keep 599 is not at least 2 below Number 600: Squish would damage the base; the limits are left as they "
     "were\n"},
    {"600", "600", "7", "500 10 30",
     "    Keep 600 is not at least 2 below Number 600: Squish would damage the base; the limits are left as they "
     "were\n"},
    {"1", "0", "7", "500 10 30",
     "    Keep 0 is not at least 2 below Number 1: Squish would damage the base; the limits are left as they were\n"},
};

// Area by area and by tag the operator answers on three lines; the limits
// the area ends with are in the line written, setsq.bat and the base.
TEST(Ranges, AnswersInTheDialogueAreRefusedOrTaken) {
  for (const rangerow& row : rangerows) {
    for (bool bytag : {false, true}) {
      std::string answers = std::string(row.number) + "\n" + row.keep + "\n" + row.days + "\n";
      SCOPED_TRACE(answers + (bytag ? "by tag" : "area by area"));
      fakefs fs;
      fs.put("squish.cfg", onearea);
      putbase(fs, "msg/one", base(500, 10, 30));
      std::vector<std::string> args = {"squish.cfg", "-w", "--apply"};
      if (bytag) args.insert(args.begin() + 1, "ONE");
      outcome got = runon(fs, args, bytag ? answers : answers + "\033");
      EXPECT_EQ(got.status, exitok) << got.errors;
      EXPECT_NE(got.out.find("Days:   \n" + std::string(row.note) + (bytag ? "\n\n" : "\nEscape to exit")),
                std::string::npos)
          << got.out;
      EXPECT_EQ(limitsof(fs), row.want);
      // With -w a run that changes no limit writes no setsq.bat.
      bool taken = std::string(row.want) != "500 10 30";
      EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "",
                taken ? "SQSET msg/one " + std::string(row.want) + "\r\n" : "");
      EXPECT_EQ(fs.has("squish.cfg.bak"), taken);
      EXPECT_NE(got.out.find("ONE: " + std::string(row.want) + " (was 500 10 30)\n"), std::string::npos) << got.out;
    }
  }
}

// In `all` a value Squish mishandles stops the run before anything is
// written.
TEST(Ranges, UniversalValuesSquishMishandlesStopTheRun) {
  for (const rangerow& row : rangerows) {
    std::string values = std::string(row.number) + " " + row.keep + " " + row.days;
    SCOPED_TRACE(values);
    fakefs fs;
    fs.put("squish.cfg", onearea);
    putbase(fs, "msg/one", base(500, 10, 30));
    const auto before = fs.contents();
    outcome got = runon(fs, {"squish.cfg", "all", "-w", "--apply"}, values);
    bool taken = std::string(row.note).empty();
    if (taken) {
      EXPECT_EQ(got.status, exitok) << got.errors;
      EXPECT_EQ(limitsof(fs), row.want);
      continue;
    }
    EXPECT_EQ(got.status, exitusage);
    EXPECT_EQ(fs.contents(), before);
    bool pair = std::string(row.note).find("not at least 2 below") != std::string::npos;
    EXPECT_NE(got.errors.find(pair ? "morvil: all: Keep " : "to what Squish handles: Number 2147483647, Keep 65535, "
                                                            "Days 32767; nothing was changed"),
              std::string::npos)
        << got.errors;
  }
}

// A group's answers set each area's limits, except where the area's own
// Keep would meet the group's Number: that area stays as it was, and says
// why; a refused answer leaves each area its own value of that limit.
TEST(Ranges, AGroupLeavesAnAreaWhoseOwnKeepMeetsItsNumber) {
  struct {
    const char* answers;
    const char* one;  // ONE's limits after (it holds 500 10 30)
    const char* two;  // TWO's (500 300 30)
    const char* note;
  } rows[] = {
      {"200\n\n\n", "200 10 30", "500 300 30",
       "TWO: Keep 300 is not at least 2 below Number 200: Squish would damage the base; the limits are left as they "
       "were"},
      {"302\n\n9\n", "302 10 9", "302 300 9", ""},
      {"\n499\n\n", "500 10 30", "500 300 30",
       "ONE: Keep 499 is not at least 2 below Number 500: Squish would damage the base"},
      {"\n70000\n\n", "500 10 30", "500 300 30", "    Keep: 70000 refused: Squish keeps at most 65535\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answers);
    fakefs fs;
    fs.put("squish.cfg", std::string(onearea) + "EchoArea TWO msg/two -$m500 -$s300 -$d30 1:1/2\r\n");
    putbase(fs, "msg/one", base(500, 10, 30));
    putbase(fs, "msg/two", base(500, 300, 30));
    outcome got = runon(fs, {"squish.cfg", "*", "-w", "--apply"}, row.answers);
    EXPECT_EQ(got.status, exitok) << got.errors;
    EXPECT_NE(got.out.find(row.note), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("ONE: " + std::string(row.one) + " (was 500 10 30)"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("TWO: " + std::string(row.two) + " (was 500 300 30)"), std::string::npos) << got.out;
    bool changed = std::string(row.one) != "500 10 30" || std::string(row.two) != "500 300 30";
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "",
              changed ? "SQSET msg/one " + std::string(row.one) + "\r\nSQSET msg/two " + std::string(row.two) + "\r\n"
                      : "");
  }
}

// Limits the configuration already holds that Squish mishandles are shown
// as they stand and flagged by --list; --apply does not write them, says so
// on standard error and ends with status 2, the base unchanged.
TEST(Ranges, LimitsInTheConfigurationAreFlaggedAndNeverApplied) {
  struct {
    const char* words;
    const char* cells;  // Number, Keep and Days as --list shows them
    const char* why;
  } rows[] = {
      {"-$m2147483648", "2147483648! 0 0", "Number 2147483648: Squish counts at most 2147483647"},
      {"-$m100 -$s70000", "100! 70000! 0", "Keep 70000: Squish keeps at most 65535"},
      {"-$d40000", "0 0 40000!", "Days 40000: Squish ages at most 32767 days"},
      {"-$m500 -$s499", "500! 499! 0", "Keep 499 is not at least 2 below Number 500: Squish would damage the base"},
      {"-$m1", "1! 0! 0", "Keep 0 is not at least 2 below Number 1: Squish would damage the base"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.words);
    fakefs fs;
    fs.put("squish.cfg", "EchoArea ONE msg/one " + std::string(row.words) + " 1:1/1\r\n");
    putbase(fs, "msg/one", base(500, 10, 30));
    outcome list = runon(fs, {"squish.cfg", "--list"}, "");
    EXPECT_EQ(list.status, exitok) << list.errors;
    EXPECT_NE(squeezed(list.out).find(std::string("\nONE Squish ") + row.cells + " DIFFERS 500 10 30 2 810\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find(std::string("\nONE: ") + row.why + "\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("!: a limit Squish mishandles"), std::string::npos) << list.out;

    const std::string header = fs.get("msg/one.sqd");
    outcome got = runon(fs, {"squish.cfg", "-w", "--apply"}, "\n\n\n\033");
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_EQ(fs.get("msg/one.sqd"), header);
    EXPECT_NE(got.errors.find("morvil: ONE: the base was not set: "), std::string::npos) << got.errors;
    EXPECT_NE(got.out.find("Bases set: 0\n"), std::string::npos) << got.out;
  }
}

}  // namespace
