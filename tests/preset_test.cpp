// Limits given without the dialogue, through the whole run: --set in each
// mode and --policy over a configuration with an Include and a tag defined
// on two lines. Nothing is read from the keyboard; what reaches setsq.bat
// and the configuration's files is compared limit by limit.
#include <gtest/gtest.h>

#include <sstream>

#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "settings.h"
#include "sqcfg.h"

namespace {

// A console that counts each time input is wanted.
class countingconsole : public fakeconsole {
 public:
  using fakeconsole::fakeconsole;
  int reads = 0;

 protected:
  bool fill() override {
    ++reads;
    return fakeconsole::fill();
  }
};

// squish.cfg includes areas.cfg; DUP is defined in both, and Squish reads
// it as Number 300 (areas.cfg) and Keep 40 (squish.cfg). PASS is a
// pass-through area, which no mode changes.
const char maincfg[] =
    "Address 1:234/5\r\n"
    "EchoArea RU.OS2 c:\\msg\\ruos2 -$m200 -$s20 1:1/1\r\n"
    "EchoArea TECH c:\\msg\\tech -$m1000 -$s100 -$d90 1:1/2\r\n"
    "Include areas.cfg\r\n"
    "EchoArea DUP c:\\msg\\dup -$s40 1:1/5\r\n"
    "EchoArea PASS c:\\msg\\pass -0 -$m9 1:1/6\r\n";
const char areascfg[] =
    "EchoArea RU.LOCAL c:\\msg\\rulocal -$d7 1:1/3\r\n"
    "EchoArea DUP c:\\msg\\dup -$m300 1:1/4\r\n";

void fixture(fakefs& fs) {
  fs.put("squish.cfg", maincfg);
  fs.put("areas.cfg", areascfg);
}

// The limits each area line of text sets, "TAG N K D" a line, as the
// line's own -$ options give them.
std::string limitsof(const std::string& text) {
  std::istringstream lines(text);
  std::string line, all;
  while (std::getline(lines, line)) {
    sqcfg r;
    if (r.seeset(line + "\n"))
      all += r.areatag + " " + std::to_string(r.number) + " " + std::to_string(r.keep) + " " +
             std::to_string(r.days) + "\n";
  }
  return all;
}

// setsq.bat as "path N K D" lines.
std::string batchof(const std::string& text) {
  std::istringstream lines(text);
  std::string line, all;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all += line.substr(line.find(' ') + 1) + "\n";
  }
  return all;
}

struct run {
  int status;
  std::string out, errors;
  int reads;
};

run morvilon(fakefs& fs, const std::vector<std::string>& args) {
  countingconsole con("1 2 3\n\n\n");
  int status = morvil(con, fs, args);
  return {status, con.out, con.errors, con.reads};
}

}  // namespace

TEST(Set, EachModeSetsTheGivenLimitsAndKeepsTheEmptyFields) {
  struct {
    std::vector<std::string> args;
    const char* said;   // the line in place of the prompts
    const char* batch;  // setsq.bat, as batchof()
    const char* main;   // squish.cfg's area lines after the run, as limitsof()
    const char* areas;  // areas.cfg's
  } rows[] = {
      {{"all", "--set", "500,,30"},
       "Setting 4 areas: Number 500, Keep as each area has it, Days 30.....",
       "c:\\msg\\ruos2 500 20 30\nc:\\msg\\tech 500 100 30\nc:\\msg\\rulocal 500 0 30\n"
       "c:\\msg\\dup 500 40 30\nc:\\msg\\dup 500 40 30\n",
       "RU.OS2 500 20 30\nTECH 500 100 30\nDUP 500 40 30\nPASS 9 0 0\n", "RU.LOCAL 500 0 30\nDUP 500 40 30\n"},
      {{"all", "--set", "0,,"},
       "Setting 4 areas: Number removed, Keep as each area has it, Days as each area has it.....",
       "c:\\msg\\ruos2 0 20 0\nc:\\msg\\tech 0 100 90\nc:\\msg\\rulocal 0 0 7\nc:\\msg\\dup 0 40 0\n"
       "c:\\msg\\dup 0 40 0\n",
       "RU.OS2 0 20 0\nTECH 0 100 90\nDUP 0 40 0\nPASS 9 0 0\n", "RU.LOCAL 0 0 7\nDUP 0 40 0\n"},
      // All three given: the universal mode as it is with typed values; the
      // option in any case, as every option.
      {{"--SET", "50,10,5", "ALL"},
       "Setting 4 areas: Number 50, Keep 10, Days 5.....",
       "c:\\msg\\ruos2 50 10 5\nc:\\msg\\tech 50 10 5\nc:\\msg\\rulocal 50 10 5\nc:\\msg\\dup 50 10 5\n"
       "c:\\msg\\dup 50 10 5\n",
       "RU.OS2 50 10 5\nTECH 50 10 5\nDUP 50 10 5\nPASS 9 0 0\n", "RU.LOCAL 50 10 5\nDUP 50 10 5\n"},
      {{"ru.*", "--set", "500,,"},
       "Setting 2 areas: Number 500, Keep as each area has it, Days as each area has it.....",
       "c:\\msg\\ruos2 500 20 0\nc:\\msg\\rulocal 500 0 7\n",
       "RU.OS2 500 20 0\nTECH 1000 100 90\nDUP 0 40 0\nPASS 9 0 0\n", "RU.LOCAL 500 0 7\nDUP 300 0 0\n"},
      {{"tech", "--set", ",,7"},
       "Setting 1 area: Number as each area has it, Keep as each area has it, Days 7.....",
       "c:\\msg\\tech 1000 100 7\n",
       "RU.OS2 200 20 0\nTECH 1000 100 7\nDUP 0 40 0\nPASS 9 0 0\n", "RU.LOCAL 0 0 7\nDUP 300 0 0\n"},
      // One area on two lines, in two files: both lines get its limits.
      {{"DUP", "--set", ",0,14"},
       "Setting 1 area: Number as each area has it, Keep removed, Days 14.....",
       "c:\\msg\\dup 300 0 14\nc:\\msg\\dup 300 0 14\n",
       "RU.OS2 200 20 0\nTECH 1000 100 90\nDUP 300 0 14\nPASS 9 0 0\n", "RU.LOCAL 0 0 7\nDUP 300 0 14\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    fakefs fs;
    fixture(fs);
    std::vector<std::string> args{"squish.cfg"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back("-w");
    run got = morvilon(fs, args);
    EXPECT_EQ(got.status, exitok) << got.errors;
    EXPECT_EQ(got.reads, 0);
    EXPECT_EQ(got.out.find("New Settings"), std::string::npos) << got.out;
    EXPECT_EQ(got.out.find("UNIVERSAL"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find(std::string("Reading squish.cfg   \n\n\n\n") + row.said + "\n\n....."), std::string::npos)
        << got.out;
    EXPECT_NE(got.out.find("Thankyou for Using Morvil"), std::string::npos);
    EXPECT_EQ(batchof(fs.get("setsq.bat")), row.batch);
    EXPECT_EQ(limitsof(fs.get("squish.cfg")), row.main);
    EXPECT_EQ(limitsof(fs.get("areas.cfg")), row.areas);
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// A given limit that would leave an area's Keep not at least 2 below its
// Number, with the area's own other limit, leaves that area as it was and
// says so; the other areas get what was given.
TEST(Set, AnAreaWhoseOwnLimitMeetsTheGivenOneKeepsItsOwn) {
  const std::string left = "; the limits are left as they were\n";
  struct {
    std::vector<std::string> args;
    const char* batch;
    std::vector<std::string> notes;
  } rows[] = {
      {{"all", "--set", "101,,"},
       "c:\\msg\\ruos2 101 20 0\nc:\\msg\\tech 1000 100 90\nc:\\msg\\rulocal 101 0 7\n"
       "c:\\msg\\dup 101 40 0\nc:\\msg\\dup 101 40 0\n",
       {"TECH: Keep 100 is not at least 2 below Number 101: Squish would damage the base"}},
      {{"all", "--set", ",299,"},
       "c:\\msg\\ruos2 200 20 0\nc:\\msg\\tech 1000 299 90\nc:\\msg\\rulocal 0 299 7\n"
       "c:\\msg\\dup 300 40 0\nc:\\msg\\dup 300 40 0\n",
       {"RU.OS2: Keep 299 is not at least 2 below Number 200: Squish would damage the base",
        "DUP: Keep 299 is not at least 2 below Number 300: Squish would damage the base"}},
      {{"--policy", "p.pol"}, "c:\\msg\\tech 1000 100 90\nc:\\msg\\dup 42 40 0\nc:\\msg\\dup 42 40 0\n",
       {"TECH: Keep 100 is not at least 2 below Number 101: Squish would damage the base"}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    fakefs fs;
    fixture(fs);
    fs.put("p.pol", "TECH 101 - -\nDUP 42 - -\n");
    std::vector<std::string> args{"squish.cfg"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back("-a");
    run got = morvilon(fs, args);
    EXPECT_EQ(got.status, exitok) << got.errors;
    EXPECT_EQ(batchof(fs.get("setsq.bat")), row.batch);
    for (const std::string& note : row.notes)
      EXPECT_NE(got.out.find("\n    " + note + left), std::string::npos) << note << "\n" << got.out;
    // Each note once, however many lines define the area.
    size_t count = 0;
    for (size_t at = got.out.find(left); at != std::string::npos; at = got.out.find(left, at + 1)) ++count;
    EXPECT_EQ(count, row.notes.size()) << got.out;
  }
}

// Empty fields everywhere change no limit: -w leaves both files as they
// are, and says so.
TEST(Set, ThreeEmptyFieldsAreAnIdleRun) {
  fakefs fs;
  fixture(fs);
  run got = morvilon(fs, {"squish.cfg", "all", "--set", ",,", "-w"});
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(got.reads, 0);
  EXPECT_NE(got.out.find("Setting 4 areas: every limit as each area has it....."), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("No limit changed: squish.cfg is left as it is.\n"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("No limit changed: areas.cfg is left as it is.\n"), std::string::npos) << got.out;
  EXPECT_EQ(fs.get("squish.cfg"), maincfg);
  EXPECT_EQ(fs.get("areas.cfg"), areascfg);
  EXPECT_FALSE(fs.has("squish.cfg.bak"));
  EXPECT_FALSE(fs.has("areas.cfg.bak"));
  EXPECT_FALSE(fs.has("setsq.bat"));
}

// A --set word that cannot be used stops the run before any file is
// touched, with the field named and the usage text.
TEST(Set, RefusedWordsTouchNothing) {
  struct {
    std::vector<std::string> args;
    const char* why;
  } rows[] = {
      {{"all", "--set", "5x,,"}, "--set 5x,,: Number: 5x is not a number"},
      {{"all", "--set", ",70000,"}, "--set ,70000,: Keep: 70000 refused: Squish keeps at most 65535"},
      {{"RU.*", "--set", "100,200,"},
       "--set 100,200,: Keep 200 is not at least 2 below Number 100: Squish would damage the base"},
      {{"TECH", "--set", "1,2"}, "--set 1,2: three fields are needed, Number,Keep,Days (as in 500,,30), not 2"},
      {{"--set", "500,,30"}, "--set needs a mode word (all, a tag or a pattern): area by area the limits are asked"},
      {{"--set", "500,,30", "-w"},
       "--set needs a mode word (all, a tag or a pattern): area by area the limits are asked"},
      {{"all", "--set"}, "--set needs the limits, as in --set 500,,30"},
      {{"all", "--set", ""}, "--set needs the limits, as in --set 500,,30"},
      {{"all", "--set", "5,,", "--set", "6,,"}, "--set and --policy: one of them, once"},
      {{"all", "--set", "5,,", "--policy", "p.pol"}, "--set and --policy: one of them, once"},
      {{"--policy", "p.pol", "all"}, "--policy gives each area the limits of its rules; it takes no mode word"},
      {{"--policy", "p.pol", "TECH", "-w"}, "--policy gives each area the limits of its rules; it takes no mode word"},
      {{"--policy", "--diff"}, "--policy needs a file's name"},
      {{"--policy"}, "--policy needs a file's name"},
      {{"--list", "--set", "5,,"}, "--list takes no mode or option"},
      {{"--list", "--policy", "p.pol"}, "--list takes no mode or option"},
      {{"--check", "--policy", "p.pol"}, "--check takes no mode or option"},
      {{"--check", "--set", "5,,"}, "--check takes no mode or option"},
      {{"all", "--set", "5,,", "--json"}, "--json goes with --list or --check"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    fakefs fs;
    fixture(fs);
    std::vector<std::string> args{"squish.cfg"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    run got = morvilon(fs, args);
    EXPECT_EQ(got.status, exitusage);
    EXPECT_EQ(got.errors, std::string("morvil: ") + row.why + "\n");
    EXPECT_NE(got.out.find("Use one of these formats"), std::string::npos);
    EXPECT_EQ(fs.log, std::vector<std::string>{});
    EXPECT_EQ(got.reads, 0);
  }
  // Before the configuration's name, --set is refused as every option is.
  fakefs fs;
  run got = morvilon(fs, {"--set", "5,,", "squish.cfg"});
  EXPECT_EQ(got.status, exitusage);
  EXPECT_EQ(got.errors, "morvil: --set must follow the configuration's name\n");
}

TEST(Set, WithDiffShowsTheChangeAndWritesNothing) {
  fakefs fs;
  fixture(fs);
  auto before = fs.contents();
  run got = morvilon(fs, {"squish.cfg", "TECH", "--set", "0,,30", "--diff"});
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(got.reads, 0);
  EXPECT_NE(got.out.find("--- squish.cfg\n+++ squish.cfg\n"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("-EchoArea TECH c:\\msg\\tech -$m1000 -$s100 -$d90 1:1/2\r\n"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("setsq.bat would hold:\nSQSET c:\\msg\\tech 0 100 30\n"), std::string::npos) << got.out;
  EXPECT_EQ(fs.contents(), before);
}

TEST(Set, ATagNotFoundOrNotASquishAreaIsSaidAsEver) {
  struct {
    const char* tag;
    int status;
    const char* said;
  } rows[] = {
      {"NOSUCH", exitnotfound, "AreaTag:  NOSUCH was NOT found."},
      {"PASS", exitnotfound, "AreaTag:  PASS is a pass-through area, not a Squish message base; Morvil leaves it alone."},
      {"NONE.*", exitnotfound, "AreaTag:  NONE.* was NOT found."},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.tag);
    fakefs fs;
    fixture(fs);
    fs.put("setsq.bat", "earlier\r\n");
    auto before = fs.contents();
    run got = morvilon(fs, {"squish.cfg", row.tag, "--set", "5,,", "-w"});
    EXPECT_EQ(got.status, row.status) << got.errors;
    EXPECT_NE(got.out.find(row.said), std::string::npos) << got.out;
    EXPECT_EQ(got.out.find("Setting"), std::string::npos) << got.out;
    EXPECT_EQ(fs.contents(), before);
  }
}

// Rules over the fixture: the last rule that matches a tag gives its
// limits, '-' keeps what Squish reads for the area, 0 removes a limit, and
// an area no rule matches keeps its line as it stands.
TEST(Policy, EachAreaGetsItsLastMatchingRule) {
  fakefs fs;
  fixture(fs);
  fs.put("limits.pol",
         "# 1:234/5\n"
         "RU.*      100  -  -\n"
         "ru.os2    500  -  30   # busy\n"
         "DUP       -    0  14\n"
         "R?.LOCAL  0    -  -\n");
  run got = morvilon(fs, {"squish.cfg", "--policy", "limits.pol", "-w"});
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(got.reads, 0);
  EXPECT_NE(got.out.find("\n\nSetting 3 areas by the rules of limits.pol.....\n"), std::string::npos) << got.out;
  EXPECT_EQ(batchof(fs.get("setsq.bat")),
            "c:\\msg\\ruos2 500 20 30\nc:\\msg\\rulocal 0 0 7\nc:\\msg\\dup 300 0 14\nc:\\msg\\dup 300 0 14\n");
  EXPECT_EQ(limitsof(fs.get("squish.cfg")), "RU.OS2 500 20 30\nTECH 1000 100 90\nDUP 300 0 14\nPASS 9 0 0\n");
  EXPECT_EQ(limitsof(fs.get("areas.cfg")), "RU.LOCAL 0 0 7\nDUP 300 0 14\n");
  // TECH, which no rule names, keeps its line byte for byte.
  EXPECT_NE(fs.get("squish.cfg").find("EchoArea TECH c:\\msg\\tech -$m1000 -$s100 -$d90 1:1/2\r\n"),
            std::string::npos);
  EXPECT_EQ(fs.get("squish.cfg.bak"), maincfg);
  EXPECT_EQ(fs.get("areas.cfg.bak"), areascfg);
}

TEST(Policy, RulesThatMatchNoAreaChangeNothing) {
  fakefs fs;
  fixture(fs);
  fs.put("limits.pol", "FIDO.* 100 - -\n# PASS is no Squish area\nPASS 5 - -\n");
  run got = morvilon(fs, {"squish.cfg", "--policy", "limits.pol", "-w"});
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_NE(got.out.find("Setting 0 areas by the rules of limits.pol....."), std::string::npos) << got.out;
  EXPECT_EQ(fs.get("squish.cfg"), maincfg);
  EXPECT_EQ(fs.get("areas.cfg"), areascfg);
  EXPECT_FALSE(fs.has("squish.cfg.bak"));
}

// A policy that cannot be read stops the run before the configuration is
// opened: only the policy file was looked at.
TEST(Policy, OneThatCannotBeReadStopsBeforeAnythingElse) {
  struct {
    const char* text;  // nullptr: no such file
    const char* why;
  } rows[] = {
      {"* - - 60\nRU.* 500 - 30\nTECH 1,,\n", "p.pol line 3: a rule is PATTERN NUMBER KEEP DAYS, not 2 words"},
      {"RU.* 500 499 -\n", "p.pol line 1: Keep 499 is not at least 2 below Number 500: Squish would damage the base"},
      {nullptr, "p.pol: No such file or directory"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.why);
    fakefs fs;
    fixture(fs);
    if (row.text) fs.put("p.pol", row.text);
    auto before = fs.contents();
    run got = morvilon(fs, {"squish.cfg", "--policy", "p.pol", "-w"});
    EXPECT_EQ(got.status, exitusage);
    EXPECT_EQ(got.errors, std::string("morvil: ") + row.why + "; nothing was changed\n");
    EXPECT_EQ(got.reads, 0);
    EXPECT_EQ(fs.contents(), before);
    // The policy's own open is the only call that names a file.
    ASSERT_FALSE(fs.log.empty());
    EXPECT_EQ(fs.log[0], "openread /work/p.pol");
    for (size_t n = 1; n < fs.log.size(); ++n) EXPECT_EQ(fs.log[n].find(' '), std::string::npos) << fs.log[n];
  }
  // A file too large to be a policy is not read to its end.
  fakefs fs;
  fixture(fs);
  fs.put("p.pol", std::string(maxpolicysize + 1, '#'));
  run got = morvilon(fs, {"squish.cfg", "--policy", "p.pol"});
  EXPECT_EQ(got.status, exitusage);
  EXPECT_EQ(got.errors, "morvil: p.pol: larger than 1048576 bytes; not a policy file; nothing was changed\n");
}
