/*
 * Runs the command line, the dialogue, the area count and the rewriting pass against a file system
 * and a console held in memory, and compares files, output, messages and exit status exactly. Most
 * tests put a configuration into a fakefs, give runon() the arguments and the typed answers, and
 * read the files back; a few call settle(), getuniv(), countarea() or openmain() directly. With -w
 * the new text is expected in squish.cfg, with -a in squish.zel. The fault tests depend on the
 * order of the file calls, since they choose the call to fail by its number or its name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cfgfiles.h"
#include "dialogue.h"
#include "fakeconsole.h"
#include "runmorvil.h"
#include "fakefs.h"
#include "morvil.h"
#include "pass.h"
#include "sqcfg.h"

namespace {

// The area sets Number 200 and Days 60 but no Keep, so the answers 4 2 3 exercise both ways of
// rewriting: -$m and -$d change where they stand, and the new -$s2 goes after the last limit word,
// giving -$m4 -$d3 -$s2.
const char onearea[] = "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m200 -$d60 1:234/1\r\n";

}  // namespace

TEST(CommandLine, SettlesModeAndOptions) {
  // The number in allflag is the mode: 0 asks area by area, 1 is the word all in any case, 2 a
  // single tag and 3 a pattern. The mode word is compared whole, so allnet is a tag. tag keeps the
  // spelling as typed and stays empty in modes 0 and 1.
  struct {
    std::vector<std::string> args;
    int16_t allflag, writeflag, secretflag;
    const char* tag;
    bool apply = false, diff = false;
  } rows[] = {
      {{"squish.cfg"}, 0, 0, 0, ""},
      {{"x:\\pathto\\squish.cfg"}, 0, 0, 0, ""},
      {{"squish.cfg", "all"}, 1, 0, 0, ""},
      {{"squish.cfg", "ALL"}, 1, 0, 0, ""},
      {{"squish.cfg", "allnet"}, 2, 0, 0, "allnet"},
      {{"squish.cfg", "AREATAG"}, 2, 0, 0, "AREATAG"},
      {{"squish.cfg", "AREATAG", "-w"}, 2, 1, 0, "AREATAG"},
      {{"squish.cfg", "all", "-W"}, 1, 1, 0, ""},
      {{"squish.cfg", "-w"}, 0, 1, 0, ""},
      {{"squish.cfg", "/W"}, 0, 1, 0, ""},
      {{"squish.cfg", "-A"}, 0, 0, 1, ""},
      {{"squish.cfg", "-a", "-w"}, 0, 1, 1, ""},
      {{"squish.cfg", "all", "/a"}, 1, 0, 1, ""},
      {{"squish.cfg", "--diff"}, 0, 0, 0, "", false, true},
      {{"squish.cfg", "--diff", "all", "--apply", "-w"}, 1, 1, 0, "", true, true},
      {{"squish.cfg", "AREATAG", "--diff", "-a"}, 2, 0, 1, "AREATAG", false, true},
      // Option words in any case, as -W and /A.
      {{"squish.cfg", "--Diff"}, 0, 0, 0, "", false, true},
      {{"squish.cfg", "--APPLY", "all", "-w"}, 1, 1, 0, "", true, false},
      // A word with '*' or '?' is a pattern; a lone '*' is one too.
      {{"squish.cfg", "*"}, 3, 0, 0, "*"},
      {{"squish.cfg", "RU.*", "-w"}, 3, 1, 0, "RU.*"},
      {{"squish.cfg", "r?"}, 3, 0, 0, "r?"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    runsettings run;
    std::string why;
    // A refused row ends the test here with its reason, since the settings compared below mean
    // nothing unless settle() accepted the line.
    ASSERT_TRUE(settle(row.args, run, why)) << why;
    EXPECT_EQ(static_cast<int>(run.allflag), row.allflag);
    EXPECT_EQ(run.writeflag, row.writeflag);
    EXPECT_EQ(run.secretflag, row.secretflag);
    EXPECT_EQ(run.tag, row.tag);
    EXPECT_EQ(run.applyflag, row.apply);
    EXPECT_EQ(run.diffflag, row.diff);
  }
}

// A '*' takes any run of characters, the empty one too, and a '?' takes exactly one; the pattern
// must use up the whole tag. So *A*B fits xAyAzB but not xAyAzBc, where the c is left over, and
// a*a*a needs three letters, which aa does not have.
TEST(CommandLine, PatternsMatchTagsWithoutRegardToCase) {
  struct {
    const char* pattern;
    const char* tag;
    bool matches;
  } rows[] = {
      {"RU.*", "ru.b", true},      {"RU.*", "RU.", true},     {"RU.*", "RUX", false},
      {"R?.A", "R1.A", true},      {"R?.A", "R.A", false},    {"R?.A", "R12.A", false},
      {"*", "", true},             {"*", "ANY", true},        {"*.MSG", "RU.MSG", true},
      {"*A*B", "xAyAzB", true},    {"*A*B", "xAyAzBc", false}, {"a*a*a", "aaa", true},
      {"a*a*a", "aa", false},      {"??", "ab", true},        {"??", "abc", false},
      {"\xe4*", "\xc4X", false},  // only A to Z have a case
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " " + row.tag);
    EXPECT_EQ(tagmatches(row.pattern, row.tag), row.matches);
  }
}

// Each refused line: one line on standard error saying what is wrong, then
// the usage text on a cleared screen, status 1, and not one file call.
TEST(CommandLine, RefusedLinesSayWhyShowTheUsageAndTouchNothing) {
  // The usage text is taken from help() on a console of its own, so the rows below check that a
  // refusal shows that same text without repeating it here.
  std::string usage;
  {
    fakeconsole con;
    help(con);
    usage = con.out;
  }
  // Several rows settle which message wins. A lone - counts as a tag that is too short, but -x and
  // even -* are unknown options; ? is too short although a lone * is accepted as a pattern. In the
  // last row --diff is not among the words counted: -a -w -w are already one too many.
  struct {
    std::vector<std::string> args;
    const char* why;
  } rows[] = {
      {{}, "name the configuration, as in: morvil squish.cfg"},
      {{"squish.cfg", "-w", "all"}, "-w must follow the mode word (all, a tag) or stand second"},
      {{"squish.cfg", "/A", "FIDONEWS"}, "/A must follow the mode word (all, a tag) or stand second"},
      {{"squish.cfg", "--list", "-w"}, "--list takes no mode or option"},
      {{"squish.cfg", "all", "--list"}, "--list takes no mode or option"},
      {{"squish.cfg", "--list", "--apply"}, "--list takes no mode or option"},
      {{"squish.cfg", "--diff", "--list"}, "--list takes no mode or option"},
      {{"squish.cfg", "--list", "--check"}, "--list takes no mode or option"},
      {{"squish.cfg", "--check", "all"}, "--check takes no mode or option"},
      {{"squish.cfg", "-a", "--check"}, "--check takes no mode or option"},
      {{"squish.cfg", "--check", "--diff"}, "--check takes no mode or option"},
      {{"squish.cfg", "--json"}, "--json goes with --list or --check"},
      {{"squish.cfg", "all", "--json"}, "--json goes with --list or --check"},
      {{"--check", "squish.cfg"}, "--check must follow the configuration's name"},
      {{"squish.cfg", "--write"}, "unknown option --write"},
      {{"squish.cfg", "-h"}, "-h takes no other word"},
      {{"squish.cfg", "-x"}, "unknown option -x"},
      {{"squish.cfg", "-wobble"}, "unknown option -wobble"},
      {{"squish.cfg", "all", "--write"}, "unknown option --write"},
      {{"squish.cfg", "-w", "-x"}, "unknown option -x"},
      {{"-hh"}, "unknown option -hh"},
      {{"/?", "squish.cfg"}, "/? takes no other word"},
      {{"--list", "squish.cfg"}, "--list must follow the configuration's name"},
      {{"-w", "squish.cfg"}, "-w must follow the configuration's name"},
      {{"--help", "squish.cfg"}, "--help takes no other word"},
      {{"squish.cfg", "--version"}, "--version takes no other word"},
      {{"squish.cfg", "x"}, "x is too short for a tag (two characters at least)"},
      {{"squish.cfg", "?"}, "? is too short for a tag (two characters at least)"},
      {{"squish.cfg", "-*"}, "unknown option -*"},
      {{"squish.cfg", "-"}, "- is too short for a tag (two characters at least)"},
      {{"squish.cfg", ""}, "the word after the configuration's name is empty"},
      {{"squish.cfg", "FIDONEWS", "owner"}, "only -w or -a may follow the mode word, not owner"},
      {{"squish.cfg", "all", "w"}, "only -w or -a may follow the mode word, not w"},
      {{"squish.cfg", "all", ""}, "only -w or -a may follow the mode word, not an empty word"},
      {{"squish.cfg", "ab", "-w", "extra"}, "too many words: a mode word and one option at most follow the name"},
      {{"squish.cfg", "-a", "-w", "-w", "--diff"}, "too many words: a mode word and one option at most follow the name"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    // The configuration exists and valid answers are waiting, so a run that went on after refusing
    // its line would leave calls in fs.log, which must stay empty.
    fakefs fs;
    fs.put("squish.cfg", onearea);
    outcome got = runon(fs, row.args, "4 2 3\n");
    EXPECT_EQ(got.status, exitusage);
    EXPECT_EQ(got.errors, std::string("morvil: ") + row.why + "\n");
    EXPECT_EQ(got.out, "<clear>" + usage);
    EXPECT_EQ(fs.log, std::vector<std::string>{});
  }
}

TEST(Getuniv, ReadsThreeDecimalValues) {
  const univread ok = univread::ok, bad = univread::unreadable, esc = univread::escaped, unsafe = univread::unsafe;
  // num, kep and dys are what run holds when reading stops. Values are stored one by one, so 5 x 7
  // leaves 5 0 0, while an unsafe set is complete before Keep is compared with Number. Input is
  // taken by whole lines: in 30 next the word after the last value is dropped with its line, and
  // only the following line stays unread.
  struct {
    const char* input;
    univread got;
    uint32_t num, kep, dys;
    const char* left;  // what stays unread: the lines not needed
  } rows[] = {
      {"40 20 30\nnext\n", ok, 40, 20, 30, "next\n"},
      {"40\n20\n\n30 next\nmore", ok, 40, 20, 30, "more"},
      {"\t5\f1\v7\r\n", ok, 5, 1, 7, ""},
      {"060 0 090", ok, 60, 0, 90, ""},
      {"+7 00 0", ok, 7, 0, 0, ""},
      // What Squish handles, and one more.
      {"2147483647 65535 32767", ok, 2147483647u, 65535, 32767, ""},
      {"2147483648 0 0", bad, 0, 0, 0, ""},
      {"0 65536 0", bad, 0, 0, 0, ""},
      {"0 0 32768", bad, 0, 0, 0, ""},
      {"4294967295 0 0", bad, 0, 0, 0, ""},
      // Keep at least 2 below Number, Keep 0 counting.
      {"500 498 7", ok, 500, 498, 7, ""},
      {"500 499 7", unsafe, 500, 499, 7, ""},
      {"500 500 7", unsafe, 500, 500, 7, ""},
      {"500 501 7", unsafe, 500, 501, 7, ""},
      {"2 0 0", ok, 2, 0, 0, ""},
      {"1 0 0", unsafe, 1, 0, 0, ""},
      {"0 65535 0", ok, 0, 65535, 0, ""},
      {"-5 0 0", bad, 0, 0, 0, ""},
      {"+ 5 0 0", bad, 0, 0, 0, ""},
      {"5 x 7\nmore", bad, 5, 0, 0, "more"},
      // Text glued to the digits makes a value unreadable.
      {"12abc 4 5", bad, 0, 0, 0, ""},
      {"5 1 0x10", bad, 5, 1, 0, ""},
      {"5 1 7x", bad, 5, 1, 0, ""},
      {"1,000 1 1", bad, 0, 0, 0, ""},
      {"1 2", bad, 1, 2, 0, ""},
      {"", bad, 0, 0, 0, ""},
      // A line that begins with Escape ends the run; nothing more is read.
      {"\033\n4 2 3\n", esc, 0, 0, 0, "4 2 3\n"},
      {"1\n\033 2 3\nmore", esc, 1, 0, 0, "more"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.input);
    fakeconsole con(row.input);
    runsettings run;
    EXPECT_EQ(getuniv(con, 4, run), row.got);
    EXPECT_EQ(run.allflag, runmode::all);
    EXPECT_EQ(run.num, row.num);
    EXPECT_EQ(run.kep, row.kep);
    EXPECT_EQ(run.dys, row.dys);
    // peekbyte() gives a negative value at the end of input, so the loop stops before asking
    // getbyte() for a byte that is not there.
    std::string rest;
    while (con.peekbyte() >= 0) rest += static_cast<char>(con.getbyte());
    EXPECT_EQ(rest, row.left);
    // Escape stops the prompts at the value being asked; a Number other than 0 in the row tells
    // that it came at Keep and not at the first prompt. An unreadable value does not stop them:
    // even empty input shows all three. The closing line, with the 4 passed to getuniv(), appears
    // for accepted values only.
    std::string head = " \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\n";
    if (row.got == esc)
      EXPECT_EQ(con.out, head + (row.num ? "Number:   Keep: \n" : "Number: \n"));
    else
      EXPECT_EQ(con.out, head + "Number:   Keep:   Days: \n" + (row.got == ok ? "Resetting for 4  frigging areas....." : ""));
  }
}

TEST(Countarea, CountsUncommentedAreaLinesWithTheSpinnerTurning) {
  // The count is one more than the area lines, so an empty file gives 1. A line counts when it
  // holds echoarea anywhere and in any case, unless ';' is its very first character: a blank
  // before the ';' makes it count. Nothing after the byte 1A is counted, though a last line
  // without a line end is.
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
    fakefs fs;
    fs.put("squish.cfg", row.content);
    std::string err;
    configfiles cfg(fs);
    ASSERT_TRUE(cfg.openmain("squish.cfg", err));
    fakeconsole con;
    int count = 0;
    EXPECT_TRUE(countarea(con, cfg, count, err));
    EXPECT_EQ(count, row.count);
    EXPECT_EQ(con.out, " \n\n");
  }
  fakefs fs;
  fs.put("squish.cfg", "a\nb\nc\nd\ne");
  std::string err;
  configfiles cfg(fs);
  ASSERT_TRUE(cfg.openmain("squish.cfg", err));
  fakeconsole con;
  int count = 0;
  EXPECT_TRUE(countarea(con, cfg, count, err));
  EXPECT_EQ(count, 1);
  // The spinner moves one frame for each line, the unended last one included, and has four frames:
  // the fifth line shows the first frame again. Each frame also pauses once.
  EXPECT_EQ(con.frames, "-\\|/-");
  EXPECT_EQ(con.paused, 5);
}

TEST(Countarea, AReadErrorIsReported) {
  fakefs fs;
  fs.put("squish.cfg", onearea);
  // The first read keeps the bytes for the change check; the count's is
  // the second.
  int reads = 0;
  // The hook runs before each call, so setting failat to the current number fails the read about
  // to be made. Counting reads by name keeps the test independent of the other calls made in
  // between.
  fs.before = [&](const std::string& call) {
    if (call == "read" && ++reads == 2) fs.failat = fs.calls;
  };
  outcome got = runon(fs, {"squish.cfg", "all", "-w"}, "4 2 3");
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_EQ(got.errors, "morvil: squish.cfg: read error: Input/output error\n");
  EXPECT_EQ(fs.get("squish.cfg"), onearea);
}

TEST(Opencfg, TakesOnlyRegularFiles) {
  fakefs fs;
  fs.mkdir("folder.cfg");
  configfiles cfg(fs);
  std::string why;
  // One configfiles object serves both attempts, so a failed openmain() must leave it usable. The
  // missing file gives the system's message; the folder exists and is refused for its kind.
  EXPECT_FALSE(cfg.openmain("missing.cfg", why));
  EXPECT_EQ(why, "missing.cfg: No such file or directory");
  EXPECT_FALSE(cfg.openmain("folder.cfg", why));
  EXPECT_EQ(why, "folder.cfg: not a regular file");
}

// The faults of area lines that Squish would read differently after a
// rewrite, run through the whole pass with the universal limits.
TEST(Pass, SquishReadsTheRewrittenLinesAsTheOperatorAsked) {
  // rewritten and sqset are judged apart. The line with -$d0 already reads as 0 0 0, so it is
  // copied yet still gets its SQSET line; LOCAL, which has no -$ word, gets neither. The
  // pass-through flag must be a word of its own: NEWS-0 and net-01 are rewritten, the area with a
  // separate -0 is not.
  struct {
    std::string line;
    const char* limits;     // the universal answers
    std::string rewritten;  // empty: copied unchanged
    const char* sqset;      // empty: none
  } rows[] = {
      {"EchoArea SPB.GENERAL D:\\MSGBASE\\SPB\\GENERAL -$m300 -p2:5030/2404 2:5030/1111\r\n", "0 0 0",
       "EchoArea SPB.GENERAL D:\\MSGBASE\\SPB\\GENERAL -$ -p2:5030/2404 2:5030/1111\r\n",
       "SQSET D:\\MSGBASE\\SPB\\GENERAL 0 0 0\r\n"},
      // A line whose limits stay is copied as it stands.
      {"EchoArea T c:\\t -$d0 1:1/1\r\n", "0 0 0", "", "SQSET c:\\t 0 0 0\r\n"},
      {"EchoArea SU.GENERAL C:\\FIDO\\MSG\\SU_GEN -$gB -$n\"General talks\" -f 2:5030/177\r\n", "500 10 60",
       "", ""},
      {"EchoArea LOCAL c:\\msg\\local 1:234/5\r\n", "500 10 60", "", ""},
      {"EchoArea TEST.SLASH C:\\MSG\\SLASH /$M200 /$D30 1:123/456\r\n", "500 10 60",
       "EchoArea TEST.SLASH C:\\MSG\\SLASH /$M500 /$D60 -$s10 1:123/456\r\n",
       "SQSET C:\\MSG\\SLASH 500 10 60\r\n"},
      {"EchoArea NEWS-0 C:\\MSG\\X-0 -$m5 1:1/1\r\n", "500 10 60",
       "EchoArea NEWS-0 C:\\MSG\\X-0 -$m500 -$s10 -$d60 1:1/1\r\n", "SQSET C:\\MSG\\X-0 500 10 60\r\n"},
      {"EchoArea NET c:\\msg\\net-01 -$ 1:1/1\r\n", "4 2 3", "EchoArea NET c:\\msg\\net-01 -$ -$m4 -$s2 -$d3 1:1/1\r\n",
       "SQSET c:\\msg\\net-01 4 2 3\r\n"},
      {"EchoArea PASS c:\\p -$m5 -0 1:1/1\r\n", "4 2 3", "", ""},
      {"EchoArea SEMI.PATH C:\\MSG\\A;B -$m100 2:5020/1\r\n", "500 10 60", "", ""},
      {"EchoArea X p 1:2/3 -f -$m300\n", "300 0 0", "", "SQSET p 300 0 0\r\n"},
      // The last limit word removed after a -f: a bare -$ in its place.
      {"EchoArea X p 1:2/3 -f -$m300\n", "0 0 0", "EchoArea X p 1:2/3 -f -$\n", "SQSET p 0 0 0\r\n"},
      // Squish's line limits: a line that breaks one, or would after the
      // rewrite, is left as it was; one of 4,095 characters whose limits
      // stay is copied, with its SQSET line.
      {"EchoArea FULL c:\\l -$m5 " + std::string(4095 - 24, 'x') + "\r\n", "5 0 0", "", "SQSET c:\\l 5 0 0\r\n"},
      {"EchoArea LONG c:\\l -$m5 " + std::string(4094 - 24, 'x') + "\r\n", "500 0 0", "", ""},
      {"EchoArea LONG c:\\l -$m5 " + std::string(4089 - 24, 'x') + "\r\n", "500 10 60", "", ""},
      {"EchoArea LONG c:\\l -$m5 " + std::string(4096 - 24, 'x') + "\r\n", "5 0 0", "", ""},
      // Line ends are kept: LF stays LF, a CR inside a word stays.
      {"EchoArea UNIX /var/m/u -$ -$m5 21:1/100\n", "7 0 0", "EchoArea UNIX /var/m/u -$ -$m7 21:1/100\n",
       "SQSET /var/m/u 7 0 0\r\n"},
      {"EchoArea CR c:\\a\rb -$m5 1:1/1", "7 0 0", "EchoArea CR c:\\a\rb -$m7 1:1/1", "SQSET c:\\a\rb 7 0 0\r\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.line.substr(0, 80));
    fakefs fs;
    std::string head = "; head\r\nAddress 1:1/1\n";
    fs.put("squish.cfg", head + row.line);
    outcome got = runon(fs, {"squish.cfg", "all", "-a"}, row.limits);
    EXPECT_EQ(got.status, exitok) << got.errors;
    std::string expected = row.rewritten.empty() ? row.line : row.rewritten;
    EXPECT_EQ(fs.get("squish.zel"), head + expected);
    // setsq.bat is not written when no area qualifies, so a missing file is compared as an empty
    // one.
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.sqset);
    // The tag LONG marks the rows that must leave a message. The text before the x's has 24
    // characters, so the counts give the line's full length: at 4,094 characters, -$m5 growing to
    // -$m500 would make 4,096, one past the limit. FULL has exactly 4,095 and passes in silence.
    EXPECT_EQ(got.errors.empty(), row.line.find("LONG") == std::string::npos) << got.errors;
    // The base type never changes, and the limits are those asked for.
    EXPECT_EQ(typeofline(expected), typeofline(row.line));
    // The new line is read back with seeset(), so the limits are compared as they are understood
    // and not as they are spelled. Copied lines are left out because some, such as the LONG ones,
    // rightly keep limits other than those asked for.
    if (!row.rewritten.empty()) {
      sqcfg after;
      ASSERT_TRUE(after.seeset(expected));
      std::string limits = std::to_string(after.number) + " " + std::to_string(after.keep) + " " +
                           std::to_string(after.days);
      EXPECT_EQ(limits, row.limits);
    }
  }
}

TEST(Pass, EverythingAfterTheEndMarkIsKept) {
  fakefs fs;
  // The literal is split after \x1a because a hex escape takes all hex digits that follow it, and
  // the E of EchoArea is one. The area behind the mark must keep its -$m4 and get no SQSET line.
  std::string tail = "\x1a" "EchoArea HIDDEN h -$m4 1:1/2\r\n\x1a junk";
  fs.put("squish.cfg", std::string(onearea) + tail);
  outcome got = runon(fs, {"squish.cfg", "all", "-w"}, "4 2 3");
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(fs.get("squish.cfg"),
            "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m4 -$d3 -$s2 1:234/1\r\n" + tail);
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\msg\\fidonews 4 2 3\r\n");
}

TEST(Pass, AnswersThroughTheDialogue) {
  // An empty answer keeps the limit, and a refused one keeps only its own field: after 0 and
  // 65536, Number still becomes 0 while Keep stays. A Keep too close to Number drops the whole set
  // instead: in the row with 199 and 7 the valid Days 7 is lost too, and 200 0 60 remains. Leading
  // zeros are decimal, so 060 is 60.
  struct {
    const char* answers;  // Number, Keep, Days
    const char* rewritten;
    const char* sqset;
    const char* note;
  } rows[] = {
      {"40000\n\n\n", "-$m40000 -$d60 ", "40000 0 60", ""},
      {"65535\n\n\n", "-$m65535 -$d60 ", "65535 0 60", ""},
      {"2147483647\n\n\n", "-$m2147483647 -$d60 ", "2147483647 0 60", ""},
      {"2147483648\n\n\n", "-$m200 -$d60 ", "200 0 60",
       "    Number: 2147483648 refused: Squish counts at most 2147483647\n"},
      {"4294967295\n\n\n", "-$m200 -$d60 ", "200 0 60",
       "    Number: 4294967295 refused: Squish counts at most 2147483647\n"},
      {"4294967296\n\n\n", "-$m200 -$d60 ", "200 0 60",
       "    Number: 4294967296 refused: Squish counts at most 2147483647\n"},
      {"\n\n32767\n", "-$m200 -$d32767 ", "200 0 32767", ""},
      {"\n\n32768\n", "-$m200 -$d60 ", "200 0 60", "    Days: 32768 refused: Squish ages at most 32767 days\n"},
      {"\n\n65536\n", "-$m200 -$d60 ", "200 0 60", "    Days: 65536 refused: Squish ages at most 32767 days\n"},
      {"0\n65535\n\n", "-$d60 -$s65535 ", "0 65535 60", ""},
      {"0\n65536\n\n", "-$d60 ", "0 0 60", "    Keep: 65536 refused: Squish keeps at most 65535\n"},
      {"\n198\n\n", "-$m200 -$d60 -$s198 ", "200 198 60", ""},
      {"\n199\n7\n", "-$m200 -$d60 ", "200 0 60",
       "    Keep 199 is not at least 2 below Number 200: Squish would damage the base; the limits are left as they "
       "were\n"},
      {"\n200\n\n", "-$m200 -$d60 ", "200 0 60",
       "    Keep 200 is not at least 2 below Number 200: Squish would damage the base; the limits are left as they "
       "were\n"},
      {"-5\n\n\n", "-$m200 -$d60 ", "200 0 60", "    Number: -5 is not a limit; kept 200\n"},
      {"abc\n\n\n", "-$m200 -$d60 ", "200 0 60", "    Number: abc is not a limit; kept 200\n"},
      {"060\n\n\n", "-$m60 -$d60 ", "60 0 60", ""},
      {"0\n\n\n", "-$d60 ", "0 0 60", ""},
      {"00\n\n00\n", "-$ ", "0 0 0", ""},
      {"\n\n\n", "-$m200 -$d60 ", "200 0 60", ""},
      {"", "-$m200 -$d60 ", "200 0 60", ""},  // the end of input
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.answers);
    fakefs fs;
    fs.put("squish.cfg", onearea);
    // Escape at the key, or the end of input with no answers at all.
    outcome got = runon(fs, {"squish.cfg", "-a"}, std::string(row.answers) + (*row.answers ? "\033" : ""));
    EXPECT_EQ(got.status, exitok) << got.errors;
    EXPECT_EQ(fs.get("squish.zel"),
              std::string("Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews ") + row.rewritten + "1:234/1\r\n");
    EXPECT_EQ(fs.get("setsq.bat"), std::string("SQSET c:\\msg\\fidonews ") + row.sqset + "\r\n");
    // The note is expected after all three prompts, even one about Number, and before the prompt
    // for the key.
    std::string asked = "New Settings: \n\n    Number:     Keep:       Days:   \n";
    EXPECT_NE(got.out.find(asked + row.note + "\nEscape to exit"), std::string::npos) << got.out;
  }
}

TEST(Pass, UniversalValuesThatCannotBeReadChangeNothing) {
  for (const char* input : {"", "x", "500 x 60", "500 10", "-5 0 0", "0 0 65535", "4294967295 0 0"}) {
    SCOPED_TRACE(input);
    fakefs fs;
    fs.put("squish.cfg", onearea);
    // files reaches its entries through pointers, so comparing it with this copy shows a file that
    // was added, removed or replaced by a new one. The inputs fail in different places: 500 10
    // runs out before Days, and 0 0 65535 fails only at the last value.
    auto before = fs.files;
    outcome got = runon(fs, {"squish.cfg", "all", "-w"}, input);
    EXPECT_EQ(got.status, exitusage);
    EXPECT_NE(got.errors.find("three numbers, Number Keep Days"), std::string::npos) << got.errors;
    EXPECT_EQ(fs.files, before);
    EXPECT_EQ(got.out.find("Thankyou"), std::string::npos);
  }
}

TEST(Pass, EscapeAtAnAnswerLeavesThatAreaAndTheRestAsTheyWere) {
  fakefs fs;
  std::string cfg = std::string(onearea) + "EchoArea TWO c:\\msg\\two -$m5 1:1/1\r\n";
  fs.put("squish.cfg", cfg);
  // The k is the key that leads from the first area to the second. There 7 is typed for Number and
  // Escape comes at Keep, so the 7 is dropped and -$m5 stays. The first area's answers still
  // count, and the run ends as a success.
  outcome got = runon(fs, {"squish.cfg", "-a"}, "4\n2\n3\nk7\n\033\n");
  EXPECT_EQ(got.status, exitok);
  EXPECT_EQ(fs.get("squish.zel"), "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m4 -$d3 -$s2 1:234/1\r\n"
                                  "EchoArea TWO c:\\msg\\two -$m5 1:1/1\r\n");
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\msg\\fidonews 4 2 3\r\n");
  EXPECT_NE(got.out.find("Thankyou"), std::string::npos);
}

TEST(Pass, SingleAreaModeMatchesTheWholeTagOnly) {
  // The lines hold near misses for the search: TEST is only part of a tag, and 828 occurs only in
  // addresses. LOCAL, PASS and LONG are found by their whole tag but cannot be changed; they give
  // the same status as a missing tag, each with its own explanation.
  const std::string cfg =
      "EchoArea 1641.AUTOTEST c:\\a -$ 2:5020/828\r\n"
      "EchoArea RU.JNODE c:\\j -$ -$d60 2:5020/828\r\n"
      "EchoArea FIDONEWS c:\\f -$m200 1:1/1\r\n"
      "EchoArea LOCAL c:\\l 1:1/1\r\n"
      "EchoArea PASS c:\\p -$ -0 1:1/1\r\n"
      "EchoArea FIDONEWS c:\\f -$m300 -$d9 1:1/2\r\n"
      "EchoArea LONG c:\\l -$ " + std::string(4100, 'x') + "\r\n";
  struct {
    const char* tag;
    int status;
    const char* said;       // in the output
    const char* bat;        // setsq.bat, or empty when untouched
  } rows[] = {
      {"test", exitnotfound, "AreaTag:  TEST was NOT found.\nplease check your squish.cfg.  Thankyou....\n\n"
                             "Tags that contain TEST: 1641.AUTOTEST\n", ""},
      {"828", exitnotfound, "AreaTag:  828 was NOT found.", ""},
      {"local", exitnotfound, "AreaTag:  LOCAL is a *.MSG area, not a Squish message base; Morvil leaves it alone.", ""},
      {"pass", exitnotfound, "AreaTag:  PASS is a pass-through area, not a Squish message base", ""},
      {"long", exitnotfound, "AreaTag:  LONG has a line that Squish cannot read whole; Morvil leaves it alone.", ""},
      {"ru.jnode", exitok, "Thankyou for Using Morvil", "SQSET c:\\j 7 0 0\r\n"},
      {"fidonews", exitok, "FIDONEWS is defined on 2 lines; all of them were changed\n",
       "SQSET c:\\f 7 0 0\r\nSQSET c:\\f 7 0 0\r\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.tag);
    fakefs fs;
    fs.put("squish.cfg", cfg);
    // The answers set Number to 7, keep Keep and set Days to 0, so RU.JNODE loses its -$d60.
    // FIDONEWS stands on two lines with different limits; one set of answers covers both, and each
    // line gives a SQSET line for the same path.
    outcome got = runon(fs, {"squish.cfg", row.tag, "-w"}, "7\n\n0\n");
    EXPECT_EQ(got.status, row.status) << got.errors;
    EXPECT_NE(got.out.find(row.said), std::string::npos) << got.out;
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.bat);
    if (row.status != exitok) {
      EXPECT_EQ(fs.get("squish.cfg"), cfg);
      EXPECT_FALSE(fs.has("squish.cfg.bak"));
    }
  }
  fakefs fs;
  fs.put("squish.cfg", cfg);
  // The tag is typed in mixed case and must still match. Apart from the two FIDONEWS lines the
  // copy must equal the input, down to the overlong line, which is taken from cfg and not spelled
  // out again.
  runon(fs, {"squish.cfg", "FidoNews", "-a"}, "7\n\n0\n");
  EXPECT_EQ(fs.get("squish.zel"),
            "EchoArea 1641.AUTOTEST c:\\a -$ 2:5020/828\r\n"
            "EchoArea RU.JNODE c:\\j -$ -$d60 2:5020/828\r\n"
            "EchoArea FIDONEWS c:\\f -$m7 1:1/1\r\n"
            "EchoArea LOCAL c:\\l 1:1/1\r\n"
            "EchoArea PASS c:\\p -$ -0 1:1/1\r\n"
            "EchoArea FIDONEWS c:\\f -$m7 1:1/2\r\n" +
                cfg.substr(cfg.find("EchoArea LONG")));
}

TEST(Pass, ReplacingKeepsABackupAndSyncsBeforeAndAfterTheRename) {
  fakefs fs;
  // 0604 is an uncommon mode, so finding it on both the backup and the new file shows that it was
  // carried over and is not a default for new files.
  fs.put("squish.cfg", onearea, 0604);
  outcome got = runon(fs, {"squish.cfg", "all", "-w"}, "4 2 3");
  ASSERT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(fs.get("squish.cfg.bak"), onearea);
  EXPECT_EQ(fs.files["/work/squish.cfg.bak"]->mode, 0604u);
  EXPECT_EQ(fs.files["/work/squish.cfg"]->mode, 0604u);
  EXPECT_EQ(fs.get("squish.cfg"), "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m4 -$d3 -$s2 1:234/1\r\n");
  EXPECT_NE(got.out.find("Run SETSQ.BAT to reset the *.sqd files for selected areas\n"
                         "The previous configuration is kept in squish.cfg.bak\n\n"),
            std::string::npos);
  // The configuration reached the disk before its new name did.
  EXPECT_EQ(std::count(fs.unsynced.begin(), fs.unsynced.end(), "/work/squish.cfg"), 0);
  // The search for the folder's sync starts at the rename, so a sync made earlier does not count.
  // The check that the rename was found comes first, because a search from the end of the log
  // would tell nothing.
  auto renamed = std::find(fs.log.begin(), fs.log.end(), "rename /work/squish.cfg");
  ASSERT_NE(renamed, fs.log.end());
  EXPECT_NE(std::find(renamed, fs.log.end(), "syncfolder /work"), fs.log.end());
  EXPECT_FALSE(fs.has("squish.zel"));
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});

  // A configuration that would not change is not replaced.
  fakefs same;
  same.put("squish.cfg", "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m4 -$d3 -$s2 1:234/1\r\n");
  // The entry itself is compared later, and not only its text: a replacement with the same bytes
  // would put another entry under the name. With -w an unchanged configuration gives no setsq.bat
  // either, whereas with -a a line copied as it stands can still get its SQSET line.
  auto before = same.files["/work/squish.cfg"];
  ASSERT_EQ(runon(same, {"squish.cfg", "all", "-w"}, "4 2 3").status, exitok);
  EXPECT_EQ(same.files["/work/squish.cfg"], before);
  EXPECT_FALSE(same.has("squish.cfg.bak"));
  EXPECT_FALSE(same.has("setsq.bat"));
}

// A run without -a removes what an earlier -a run kept, but never a folder
// or a file of the configuration that has a copy's name; a removal that
// fails puts back what was already published, the backup too.
TEST(Pass, APlainRunRemovesTheCopiesOfAnEarlierRunOnly) {
  // The included names make the cases: squish.zel is a leftover copy and goes; x.zel looks like a
  // copy but is part of the configuration; areas.zel, the name that a copy of areas.cfg would
  // take, is a folder. The last two must remain.
  const std::string cfg = "include x.zel\r\ninclude areas.cfg\r\n";
  const std::string area = "EchoArea TWO c:\\two -$m6 1:1/2\r\n";
  fakefs fs;
  fs.put("squish.cfg", cfg);
  fs.put("x.zel", area);
  fs.put("areas.cfg", area);
  fs.put("squish.zel", "earlier\r\n");
  fs.mkdir("areas.zel");
  ASSERT_EQ(runon(fs, {"squish.cfg", "all"}, "4 2 3").status, exitok);
  EXPECT_FALSE(fs.has("squish.zel"));
  EXPECT_EQ(fs.get("x.zel"), area);
  EXPECT_TRUE(fs.files["/work/areas.zel"]->directory);

  fakefs failing;
  failing.put("squish.cfg", onearea);
  failing.put("squish.zel", "earlier\r\n");
  failing.failon("remove squish.zel");
  outcome got = runon(failing, {"squish.cfg", "all", "-w"}, "4 2 3");
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("cannot remove the squish.zel an earlier run left (squish.zel: Input/output "
                            "error); every file is as it was"),
            std::string::npos)
      << got.errors;
  // Neither setsq.bat nor the backup existed before this run, so putting everything back means
  // that both are gone again, while the old squish.zel keeps its text.
  EXPECT_EQ(failing.get("squish.cfg"), onearea);
  EXPECT_FALSE(failing.has("setsq.bat"));
  EXPECT_FALSE(failing.has("squish.cfg.bak"));
  EXPECT_EQ(failing.get("squish.zel"), "earlier\r\n");
  EXPECT_EQ(failing.temporaries(), std::vector<std::string>{});
}

TEST(Pass, AConfigurationChangedDuringTheRunIsNotReplaced) {
  fakefs fs;
  fs.put("squish.cfg", onearea);
  // The operator's other editor saves while Morvil waits for an answer.
  struct editing : fakeconsole {
    editing(fakefs& f) : fakeconsole("4\n2\n3\n\033"), fs(f) {}
    // By the time an answer is asked for, the area has been read but nothing has been replaced,
    // which is the moment this test needs. The same edited text is saved at each answer, so its
    // content is settled from the first one on; the base class then serves the typed input.
    answer readanswer(std::string& line, int values) override {
      fs.put("squish.cfg", "Address 1:234/5\r\n; edited\r\n");
      return fakeconsole::readanswer(line, values);
    }
    fakefs& fs;
  } con(fs);
  // runon() takes only the typed input, so this test hands its own console to morvil() directly.
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "-w"}), exitfailed);
  EXPECT_EQ(fs.get("squish.cfg"), "Address 1:234/5\r\n; edited\r\n");
  EXPECT_NE(con.errors.find("squish.cfg changed while morvil ran; nothing was replaced, and the new "
                            "squish.cfg is in squish.zel"),
            std::string::npos)
      << con.errors;
  // The answers are not lost: the new text goes to squish.zel although -a was not given. setsq.bat
  // is held back, since it would set the message bases to limits that the edited squish.cfg does
  // not have.
  EXPECT_EQ(fs.get("squish.zel"), "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m4 -$d3 -$s2 1:234/1\r\n");
  EXPECT_FALSE(fs.has("setsq.bat"));
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
}

TEST(Pass, AFailedBackupChangesNothing) {
  fakefs fs;
  fs.put("squish.cfg", onearea);
  fs.put("squish.cfg.bak", "older\r\n");
  // The new backup gets its name by a rename, so when that call fails the older backup is still
  // there with its own text. Without a backup the configuration must not be replaced.
  fs.failon("rename squish.cfg.bak");
  outcome got = runon(fs, {"squish.cfg", "all", "-w"}, "4 2 3");
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("cannot keep a backup of squish.cfg"), std::string::npos) << got.errors;
  EXPECT_EQ(fs.get("squish.cfg"), onearea);
  EXPECT_EQ(fs.get("squish.cfg.bak"), "older\r\n");
  EXPECT_FALSE(fs.has("setsq.bat"));
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
}

// Every file-system call of a run, failed in turn: the configuration comes
// out byte for byte as it was with status 2 and a message, or wholly
// replaced by a successful run. A failure after the configuration was
// replaced is said exactly.
TEST(Pass, AFaultInAnyCallLeavesTheConfigurationWholeAndNoTemporaryFile) {
  const std::string cfg = std::string(onearea) + "; end\r\nEchoArea TWO c:\\msg\\two -$ 1:1/1\r\n";
  // The two areas differ in order on purpose: the first already has -$m and -$d, so -$s2 comes
  // last, while the second has a bare -$ and gets all three new words as Number, Keep, Days.
  const std::string replaced =
      "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m4 -$d3 -$s2 1:234/1\r\n; end\r\n"
      "EchoArea TWO c:\\msg\\two -$ -$m4 -$s2 -$d3 1:1/1\r\n";
  for (const char* option : {"-w", "-a"}) {
    fakefs clean;
    clean.put("squish.cfg", cfg);
    ASSERT_EQ(runon(clean, {"squish.cfg", "all", option}, "4 2 3").status, exitok);
    // A run without faults gives the number of calls, and each is then failed in a run of its own.
    // This works because the same input makes the same calls up to the failing one. Calls are
    // numbered from 1 and the log from 0, hence log[k - 1]; the check for more than 10 keeps the
    // loop from passing by doing almost nothing.
    int calls = clean.calls;
    ASSERT_GT(calls, 10);
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(option) + " failing call " + std::to_string(k) + ": " + clean.log[k - 1]);
      fakefs fs;
      fs.put("squish.cfg", cfg);
      fs.failat = k;
      outcome got = runon(fs, {"squish.cfg", "all", option}, "4 2 3");
      EXPECT_EQ(fs.unreported(got.errors), std::vector<std::string>{}) << got.errors;
      // A folder not synced, or a file of the run's own not removed, leaves
      // everything in place, and says so.
      bool atrisk = got.out.find("Thankyou") != std::string::npos &&
                    (got.errors.find(" may not survive a power loss (cannot sync ") != std::string::npos ||
                     got.errors.find("cannot remove ") != std::string::npos);
      // There are two ways to end with everything in place: a plain success, or a late fault that
      // is reported with the failure status although the files are complete. In both, the new text
      // and setsq.bat must be whole. The letter after the dash in option tells which file holds
      // the new text.
      if (got.status == exitok || atrisk) {
        EXPECT_EQ(got.status, atrisk ? exitfailed : exitok);
        EXPECT_EQ(fs.get(option[1] == 'w' ? "squish.cfg" : "squish.zel"), replaced);
        EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\msg\\fidonews 4 2 3\r\nSQSET c:\\msg\\two 4 2 3\r\n");
        continue;
      }
      // Before the configuration is open a fault reads as no configuration.
      EXPECT_EQ(got.status, k <= 4 ? exitusage : exitfailed);
      EXPECT_FALSE(got.errors.empty());
      EXPECT_EQ(got.out.find("Thankyou"), std::string::npos);
      // After a failure only two states are allowed: the configuration byte for byte as before, or
      // wholly replaced with a message that says so. A partly written file matches neither.
      if (fs.get("squish.cfg") == cfg) continue;
      EXPECT_EQ(fs.get("squish.cfg"), replaced);
      EXPECT_NE(got.errors.find("squish.cfg was replaced"), std::string::npos) << got.errors;
    }
  }
}

TEST(Includes, ASecondReplacementThatFailsPutsTheFirstBack) {
  // The main file ends its lines with CR LF and areas.cfg with LF alone, so the expected areas.zel
  // also shows that each file keeps its own line ends.
  const std::string main = "include areas.cfg\r\nEchoArea ONE c:\\one -$m5 1:1/1\r\n";
  const std::string areas = "EchoArea TWO c:\\two -$m6 1:1/2\n";
  // The configurations are replaced in the order they were read: the main
  // file, then areas.cfg; the main file and its new backup are put back.
  fakefs fs;
  fs.put("squish.cfg", main);
  fs.put("areas.cfg", areas);
  fs.failon("rename areas.cfg");
  outcome got = runon(fs, {"squish.cfg", "all", "-w"}, "4 2 3");
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("cannot replace areas.cfg (/work/areas.cfg: Input/output error); every file is as it "
                            "was; the new areas.cfg is in areas.zel"),
            std::string::npos)
      << got.errors;
  EXPECT_EQ(fs.get("squish.cfg"), main);
  EXPECT_FALSE(fs.has("squish.cfg.bak"));
  EXPECT_EQ(fs.get("areas.cfg"), areas);
  // The text that could not be put in place is kept as a copy although the run used -w, and the
  // message names it. setsq.bat must be missing, because no configuration holds the new limits
  // after the files were put back.
  EXPECT_EQ(fs.get("areas.zel"), "EchoArea TWO c:\\two -$m4 -$s2 -$d3 1:1/2\n");
  EXPECT_FALSE(fs.has("setsq.bat"));
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
}
