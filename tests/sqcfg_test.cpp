#include <gtest/gtest.h>

#include "fakeconsole.h"
#include "sqcfg.h"

namespace {

struct arearow {
  const char* line;
  const char* tag;
  const char* path;
  const char* flagz;
  int32_t number, keep, days;
  const char* route;
  const char* rewritten;
};

const std::string longtag(40, 'T');
const std::string longpath = "c:\\" + std::string(120, 'p');
const std::string longflag = "-x" + std::string(28, 'f');
const std::string longflagz = " " + longflag;
const std::string longline = "EchoArea " + longtag + "\t" + longpath + " " + longflag + " -$m123456789 1:1/1\n";
const std::string longrewritten =
    "Echoarea " + longtag + " " + longpath + "  " + longflag + " -$m123456789 1:1/1\n";

const arearow arearows[] = {
    // Lines of the plain shape: single blanks, limits before the addresses.
    {"EchoArea FIDO.TEST  d:\\msgs\\test -$m500 -$s400 -$d30 1:234/5 1:234/6\n", "FIDO.TEST",
     "d:\\msgs\\test", "", 500, 400, 30, "1:234/5 1:234/6\n",
     "Echoarea FIDO.TEST d:\\msgs\\test  -$m500  -$s400  -$d30 1:234/5 1:234/6\n"},
    {"EchoArea LOCAL c:\\msg\\local 1:234/5\n", "LOCAL", "c:\\msg\\local", "", 0, 0, 0, "1:234/5\n",
     "Echoarea LOCAL c:\\msg\\local  1:234/5\n"},
    {"EchoArea FLAGS c:\\msg\\flags -p123 -$m500 1:234/5\n", "FLAGS", "c:\\msg\\flags", " -p123", 500,
     0, 0, "1:234/5\n", "Echoarea FLAGS c:\\msg\\flags  -p123 -$m500 1:234/5\n"},
    {"   echoarea   T1   p1 -$d7 1:1/1\n", "T1", "p1", "", 0, 0, 7, "1:1/1\n",
     "Echoarea T1 p1  -$d7 1:1/1\n"},
    {"EchoArea T p -$m100 -$m200 1:1/1\n", "T", "p", "", 200, 0, 0, "1:1/1\n",
     "Echoarea T p  -$m200 1:1/1\n"},
    {"EchoArea T p -$d-5 1:1/1\n", "T", "p", "", 0, 0, -5, "1:1/1\n", "Echoarea T p  -$d-5 1:1/1\n"},
    {"EchoArea T p -$m200\n", "T", "p", "", 200, 0, 0, "\n", "Echoarea T p  -$m200 \n"},
    {"EchoArea T p -$m -$s5 1:1/1\n", "T", "p", "", 0, 5, 0, "1:1/1\n", "Echoarea T p  -$s5 1:1/1\n"},
    {"EchoArea T p -$m0 1:1/1\n", "T", "p", "", 0, 0, 0, "1:1/1\n", "Echoarea T p  1:1/1\n"},
    {"EchoArea T p -$s9 1:1/1", "T", "p", "", 0, 9, 0, "1:1/1", "Echoarea T p  -$s9 1:1/1"},
    // Shapes seen in real configurations: TABs, runs of blanks, bare -$,
    // quoted words, other -$ letters, comments.
    {"EchoArea RU.JNODE\t K:\\POST\\RU\\JNODE\t-$ -$d60\t 2:5020/828 2:5020/828.17\n", "RU.JNODE",
     "K:\\POST\\RU\\JNODE", " -$", 0, 0, 60, " 2:5020/828 2:5020/828.17\n",
     "Echoarea RU.JNODE K:\\POST\\RU\\JNODE  -$ -$d60  2:5020/828 2:5020/828.17\n"},
    {"EchoArea 828.linux      k:\\post\\828\\linux  -$\t 2:5020/828 2:5020/828.2\n", "828.linux",
     "k:\\post\\828\\linux", " -$", 0, 0, 0, "2:5020/828 2:5020/828.2\n",
     "Echoarea 828.linux k:\\post\\828\\linux  -$ 2:5020/828 2:5020/828.2\n"},
    {"EchoArea linux.dev /var/m/linux.dev -$ -$n\"Linux development\" -$gA -$d14 -$m500 "
     "-p2:2433/1247 2:2433/1245\n",
     "linux.dev", "/var/m/linux.dev", " -$ -$n\"Linux development\" -$gA", 500, 0, 14,
     "-p2:2433/1247 2:2433/1245\n",
     "Echoarea linux.dev /var/m/linux.dev  -$ -$n\"Linux development\" -$gA -$m500  -$d14 "
     "-p2:2433/1247 2:2433/1245\n"},
    {"EchoArea ASDF E:\\MSG\\ASDF -$ 249/99\n", "ASDF", "E:\\MSG\\ASDF", " -$", 0, 0, 0, "249/99\n",
     "Echoarea ASDF E:\\MSG\\ASDF  -$ 249/99\n"},
    {"EchoArea T p -$M500 -$gA -$s3 1:1/1\n", "T", "p", " -$M500 -$gA", 0, 3, 0, "1:1/1\n",
     "Echoarea T p  -$M500 -$gA -$s3 1:1/1\n"},
    {"EchoArea T p -p2:270/18 -$m500 2:270/1\n", "T", "p", " -p2:270/18", 500, 0, 0, "2:270/1\n",
     "Echoarea T p  -p2:270/18 -$m500 2:270/1\n"},
    {"EchoArea T p -$m100 -p5 -$d10 1:2/3\n", "T", "p", "", 100, 0, 10, "-p5 1:2/3\n",
     "Echoarea T p  -$m100  -$d10 -p5 1:2/3\n"},
    {"EchoArea T p -$m200 1:123/456 -$d30\n", "T", "p", "", 200, 0, 30, "1:123/456\n",
     "Echoarea T p  -$m200  -$d30 1:123/456\n"},
    {"EchoArea T p 1:2/3 -$m5 4\n", "T", "p", "", 5, 0, 0, "1:2/3 4\n", "Echoarea T p  -$m5 1:2/3 4\n"},
    {"EchoArea FSX p -$ -$m500  21:1/100\n", "FSX", "p", " -$", 500, 0, 0, " 21:1/100\n",
     "Echoarea FSX p  -$ -$m500  21:1/100\n"},
    {"EchoArea IMEX.R82  C:\\Msg\\ImexR82 -p89:487/106 89:487/0\n", "IMEX.R82", "C:\\Msg\\ImexR82",
     " -p89:487/106", 0, 0, 0, "89:487/0\n", "Echoarea IMEX.R82 C:\\Msg\\ImexR82  -p89:487/106 89:487/0\n"},
    {"EchoArea TEST.BARE C:\\MSG\\BARE\n", "TEST.BARE", "C:\\MSG\\BARE", "", 0, 0, 0, "\n",
     "Echoarea TEST.BARE C:\\MSG\\BARE  \n"},
    {"EchoArea T p -$m200 1:123/456 ; was -$m500\n", "T", "p", "", 200, 0, 0,
     "1:123/456 ; was -$m500\n", "Echoarea T p  -$m200 1:123/456 ; was -$m500\n"},
    {"EchoArea T p -p1;note -$d3\n", "T", "p", " -p1", 0, 0, 0, ";note -$d3\n",
     "Echoarea T p  -p1 ;note -$d3\n"},
    {"EchoArea T p -$n\"a ; b\" 1:1/1 ;c\n", "T", "p", " -$n\"a ; b\"", 0, 0, 0, "1:1/1 ;c\n",
     "Echoarea T p  -$n\"a ; b\" 1:1/1 ;c\n"},
    {"EchoArea T p /$M200 /$D30 1:1/1\n", "T", "p", "", 0, 0, 0, "/$M200 /$D30 1:1/1\n",
     "Echoarea T p  /$M200 /$D30 1:1/1\n"},
    {"EchoArea PVT \\path\\pvt -$   1:249/106 107 -u106\n", "PVT", "\\path\\pvt", " -$", 0, 0, 0,
     "1:249/106 107 -u106\n", "Echoarea PVT \\path\\pvt  -$ 1:249/106 107 -u106\n"},
    // Values and fields beyond the old buffer widths are kept whole.
    {"EchoArea T p -$m70000 -$d-70000 1:1/1\n", "T", "p", "", 70000, 0, -70000, "1:1/1\n",
     "Echoarea T p  -$m70000  -$d-70000 1:1/1\n"},
    {longline.c_str(), longtag.c_str(), longpath.c_str(), longflagz.c_str(), 123456789, 0, 0,
     "1:1/1\n", longrewritten.c_str()},
    // A quote left open takes in the rest of the line, so the limits are
    // written before it.
    {"EchoArea T p -p\"x 1:1/1  \n", "T", "p", "", 0, 0, 0, "-p\"x 1:1/1  \n",
     "Echoarea T p  -p\"x 1:1/1  \n"},
    {"EchoArea 100%T c:\\%p% -%x -$d5 1:1/1%\n", "100%T", "c:\\%p%", " -%x", 0, 0, 5, "1:1/1%\n",
     "Echoarea 100%T c:\\%p%  -%x -$d5 1:1/1%\n"},
};

std::string sqsetfor(const arearow& row) {
  return "SQSET " + std::string(row.path) + " " + std::to_string(row.number) + " " +
         std::to_string(row.keep) + " " + std::to_string(row.days) + "\n";
}

}  // namespace

TEST(Seeset, TakesAreaLinesApart) {
  for (const auto& row : arearows) {
    SCOPED_TRACE(row.line);
    sqcfg r;
    ASSERT_TRUE(r.seeset(row.line));
    EXPECT_EQ(r.areatag, row.tag);
    EXPECT_EQ(r.areapath, row.path);
    EXPECT_EQ(r.flagz, row.flagz);
    EXPECT_EQ(r.number, row.number);
    EXPECT_EQ(r.keep, row.keep);
    EXPECT_EQ(r.days, row.days);
    EXPECT_EQ(r.route, row.route);
    std::string line = row.line;
    EXPECT_EQ(r.current, line.substr(line.find(row.tag)));
    EXPECT_EQ(r.arealine(), row.rewritten);
    EXPECT_EQ(r.sqsetline(), sqsetfor(row));
  }
}

TEST(Seeset, RewritingIsIdempotentWithOldAndNewLimits) {
  for (const auto& row : arearows) {
    for (int16_t limit : {-1, 0, 7}) {
      SCOPED_TRACE(std::string(row.line) + " with limits " + std::to_string(limit));
      sqcfg first, second;
      ASSERT_TRUE(first.seeset(row.line));
      if (limit >= 0) first.univset(limit, 0, limit);
      ASSERT_TRUE(second.seeset(first.arealine()));
      EXPECT_EQ(second.arealine(), first.arealine());
      EXPECT_EQ(second.sqsetline(), first.sqsetline());
    }
  }
}

TEST(Seeset, LimitsGoneLeaveTheRestAsAFreshReadingWritesIt) {
  struct {
    const char* line;
    const char* rewritten;  // with all three limits removed
  } rows[] = {
      {"EchoArea T p -$ -$d60\t 2:5020/828\n", "Echoarea T p  -$ 2:5020/828\n"},
      {"EchoArea T p -$m5 -p1  -q2  1:1/1\n", "Echoarea T p  -p1 -q2 1:1/1\n"},
      {"EchoArea T p -p\"x -$m5 1:1/1\n", "Echoarea T p  -p\"x -$m5 1:1/1\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.line);
    sqcfg r;
    ASSERT_TRUE(r.seeset(row.line));
    r.univset(0, 0, 0);
    EXPECT_EQ(r.arealine(), row.rewritten);
  }
}

TEST(Seeset, RefusesLinesThatAreNotAreaLines) {
  const char* lines[] = {
      " ;EchoArea T p 1:1/1\n", "Origin Morvil echoarea of note\n", "EchoAreaX T p\n",
      "EchoArea\n",             "EchoArea T\n",                     "EchoArea T \t \n",
      "Echo",                   "",                                 "netarea EchoArea T p\n",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    sqcfg r;
    r.areatag = "kept";
    r.number = 7;
    EXPECT_FALSE(r.seeset(line));
    EXPECT_EQ(r.areatag, "kept");
    EXPECT_EQ(r.number, 7);
  }
}

TEST(Decimal, ConvertsLikeTheDosRuntime) {
  struct {
    const char* text;
    int32_t wide;
    int16_t narrow;
  } rows[] = {
      {"", 0, 0},          {"abc", 0, 0},           {" \t\v\f\r\n42x", 42, 42}, {"-5", -5, -5},
      {"+5", 5, 5},        {"70000", 70000, 4464},  {"65536", 65536, 0},        {"- 5", 0, 0},
      {"4294967297", 1, 1}, {"-2147483648", INT32_MIN, 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(decimal32(row.text), row.wide);
    EXPECT_EQ(decimal16(row.text), row.narrow);
  }
}

TEST(Univset, SetsAllThreeLimits) {
  sqcfg r;
  ASSERT_TRUE(r.seeset("EchoArea T p -$m1 -$s2 -$d3 1:1/1\n"));
  r.univset(0, -4, 5);
  EXPECT_EQ(r.arealine(), "Echoarea T p  -$s-4  -$d5 1:1/1\n");
  EXPECT_EQ(r.sqsetline(), "SQSET p 0 -4 5\n");
}

TEST(Dialogue, ShowcurrentShowsTheLineAndItsLimits) {
  sqcfg r;
  ASSERT_TRUE(r.seeset("  EchoArea FIDO.TEST  d:\\msgs\\test -$m500 -$d-3 1:234/5\n"));
  fakeconsole con;
  r.showcurrent(con);
  EXPECT_EQ(con.out,
            "<clear>\n\nMORVIL 1.0 by the Morvil project\n"
            "\n\n\n\nCurrent Squish.cfg Line: \nFIDO.TEST  d:\\msgs\\test -$m500 -$d-3 1:234/5\n\n"
            "Number: 500    Keep: 0    Days: -3\n\n");
}

TEST(Dialogue, NewsetAppliesEachAnswer) {
  struct {
    const char* answer;
    int32_t after;  // the field was 30
  } rows[] = {
      {"", 30},   {"0", 0},   {"7", 7},     {"007", 7},     {"abc", 30},
      {"-5", -5}, {" 12", 12}, {" 0", 30},  {"0x10", 0},    {"00", 0},
      {"-0", 30}, {"+5", 5},  {"12abc", 12}, {"70000", 4464}, {"65536", 30},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.answer);
    sqcfg r;
    r.univset(30, 30, 30);
    std::string a = row.answer;
    fakeconsole con(a + "\n" + a + "\n" + a + "\n");
    r.newset(con);
    EXPECT_EQ(r.number, row.after);
    EXPECT_EQ(r.keep, row.after);
    EXPECT_EQ(r.days, row.after);
    EXPECT_EQ(con.out, "New Settings: \n\n    Number:     Keep:       Days:   \n");
  }
}

TEST(Dialogue, NewsetTakesEachAnswerForItsOwnFieldAndLongAnswersWhole) {
  sqcfg r;
  r.univset(1, 2, 3);
  fakeconsole con("123456789012\n\n0\n");
  r.newset(con);
  EXPECT_EQ(r.number, decimal16("123456789012"));
  EXPECT_EQ(r.keep, 2);
  EXPECT_EQ(r.days, 0);
}

TEST(Dialogue, EndOfInputKeepsTheLimits) {
  sqcfg r;
  r.univset(1, 2, 3);
  fakeconsole con("9\n");
  r.newset(con);
  EXPECT_EQ(r.number, 9);
  EXPECT_EQ(r.keep, 2);
  EXPECT_EQ(r.days, 3);
}
