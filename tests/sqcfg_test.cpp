/*
 * Checks how sqcfg takes Squish area lines apart, writes them back, and lets the operator change
 * their limits. A line enters through seeset, which fills the tag, path, flags, limits and route;
 * univset may then replace the limits, and arealine and sqsetline build their output from those
 * fields. The arearows table feeds both the parsing test and the test that a rewritten line reads
 * back the same. Further tables cover the base type, refused lines, line length and number
 * reading. The last tests drive the dialogue through a scripted console, where an answer may be
 * taken, refused alone, or dropped together with the other two.
 */
#include <gtest/gtest.h>

#include "dialogue.h"
#include "fakeconsole.h"
#include "sqcfg.h"

namespace {

// One input line, the fields seeset has to fill from it, and the exact text arealine has to return
// while the limits are still those read. A row is used by two tests, so a new one must also
// survive having its limits set to 0 and to 7.
struct arearow {
  const char* line;
  const char* tag;
  const char* path;
  // The flag words between the path and the first limit, each with one blank before it. Flags
  // after a limit belong to the route instead: "-$m100 -p5 -$d10 1:2/3" gives an empty flagz and
  // the route "-p5 1:2/3".
  const char* flagz;
  // Limits are collected from anywhere before the first ';', even after the addresses. A repeated
  // limit takes its last value, so -$m100 -$m200 gives 200, and one that is absent or has no
  // digits is 0. Days wraps at 16 bits: 70000 - 65536 = 4464, and -70000 + 131072 = 61072.
  uint32_t number, keep, days;
  // What is left once the flags and limits are taken out, with the comment and the line end still
  // on it. The line end is kept as read, be it LF, CR LF or none at all, so that a rewrite does
  // not change it.
  const char* route;
  // The canonical form: the keyword becomes "Echoarea", one blank parts tag and path, and two
  // blanks follow the path and part one limit from the next. Limits of 0 are left out. An empty
  // route still has its blank in front, hence "-$m200 \n".
  const char* rewritten;
};

// These strings must be defined above arearows and live as long as it does. The table keeps only
// their c_str() pointers, and objects of one file are constructed in the order they are written;
// placed below, they would be read before they exist.
const std::string longtag(40, 'T');
const std::string longpath = "c:\\" + std::string(120, 'p');
const std::string longflag = "-x" + std::string(28, 'f');
// The blank in front is part of the expected value, since flagz keeps one before each word.
const std::string longflagz = " " + longflag;
// A TAB parts the tag from the path here, and the rewritten line below has a blank in its place.
// The lengths are 40 characters for the tag, 123 for the path and 30 for the flag, so a cut in any
// of them shows up in the comparison.
const std::string longline = "EchoArea " + longtag + "\t" + longpath + " " + longflag + " -$m123456789 1:1/1\n";
const std::string longrewritten =
    "Echoarea " + longtag + " " + longpath + "  " + longflag + " -$m123456789 1:1/1\n";

// Squish areas, each read and written back with the limits it has.
const arearow arearows[] = {
    // Lines of the plain shape: single blanks, limits before the addresses.
    {"EchoArea FIDO.TEST  d:\\msgs\\test -$m500 -$s400 -$d30 1:234/5 1:234/6\n", "FIDO.TEST",
     "d:\\msgs\\test", "", 500, 400, 30, "1:234/5 1:234/6\n",
     "Echoarea FIDO.TEST d:\\msgs\\test  -$m500  -$s400  -$d30 1:234/5 1:234/6\n"},
    {"EchoArea LOCAL c:\\msg\\local -$ 1:234/5\n", "LOCAL", "c:\\msg\\local", " -$", 0, 0, 0, "1:234/5\n",
     "Echoarea LOCAL c:\\msg\\local  -$ 1:234/5\n"},
    {"EchoArea FLAGS c:\\msg\\flags -p123 -$m500 1:234/5\n", "FLAGS", "c:\\msg\\flags", " -p123", 500,
     0, 0, "1:234/5\n", "Echoarea FLAGS c:\\msg\\flags  -p123 -$m500 1:234/5\n"},
    {"   echoarea   T1   p1 -$d7 1:1/1\n", "T1", "p1", "", 0, 0, 7, "1:1/1\n",
     "Echoarea T1 p1  -$d7 1:1/1\n"},
    {"EchoArea T p -$m100 -$m200 1:1/1\n", "T", "p", "", 200, 0, 0, "1:1/1\n",
     "Echoarea T p  -$m200 1:1/1\n"},
    {"EchoArea T p -$m200\n", "T", "p", "", 200, 0, 0, "\n", "Echoarea T p  -$m200 \n"},
    {"EchoArea T p -$m -$s5 1:1/1\n", "T", "p", "", 0, 5, 0, "1:1/1\n", "Echoarea T p  -$s5 1:1/1\n"},
    {"EchoArea T p -$s9 1:1/1", "T", "p", "", 0, 9, 0, "1:1/1", "Echoarea T p  -$s9 1:1/1"},
    {"EchoArea T p -$s9 1:1/1\r\n", "T", "p", "", 0, 9, 0, "1:1/1\r\n", "Echoarea T p  -$s9 1:1/1\r\n"},
    // Shapes seen in real configurations: TABs, runs of blanks, bare -$,
    // other -$ letters, comments.
    {"EchoArea RU.JNODE\t K:\\POST\\RU\\JNODE\t-$ -$d60\t 2:5020/828 2:5020/828.17\n", "RU.JNODE",
     "K:\\POST\\RU\\JNODE", " -$", 0, 0, 60, " 2:5020/828 2:5020/828.17\n",
     "Echoarea RU.JNODE K:\\POST\\RU\\JNODE  -$ -$d60  2:5020/828 2:5020/828.17\n"},
    {"EchoArea 828.linux      k:\\post\\828\\linux  -$\t 2:5020/828 2:5020/828.2\n", "828.linux",
     "k:\\post\\828\\linux", " -$", 0, 0, 0, "2:5020/828 2:5020/828.2\n",
     "Echoarea 828.linux k:\\post\\828\\linux  -$ 2:5020/828 2:5020/828.2\n"},
    // A double quote means nothing: the quoted name is two words.
    {"EchoArea linux.dev /var/m/linux.dev -$ -$n\"Linux development\" -$gA -$d14 -$m500 "
     "-p2:2433/1247 2:2433/1245\n",
     "linux.dev", "/var/m/linux.dev", " -$ -$n\"Linux", 500, 0, 14,
     "development\" -$gA -p2:2433/1247 2:2433/1245\n",
     "Echoarea linux.dev /var/m/linux.dev  -$ -$n\"Linux -$m500  -$d14 development\" -$gA "
     "-p2:2433/1247 2:2433/1245\n"},
    {"EchoArea ASDF E:\\MSG\\ASDF -$ 249/99\n", "ASDF", "E:\\MSG\\ASDF", " -$", 0, 0, 0, "249/99\n",
     "Echoarea ASDF E:\\MSG\\ASDF  -$ 249/99\n"},
    // Squish's other spellings of the limits are limits, written back in
    // the canonical form.
    {"EchoArea T p -$M500 -$gA -$s3 1:1/1\n", "T", "p", "", 500, 3, 0, "-$gA 1:1/1\n",
     "Echoarea T p  -$m500  -$s3 -$gA 1:1/1\n"},
    {"EchoArea T p /$M200 /$D30 1:1/1\n", "T", "p", "", 200, 0, 30, "1:1/1\n",
     "Echoarea T p  -$m200  -$d30 1:1/1\n"},
    {"EchoArea T p -p2:270/18 -$m500 2:270/1\n", "T", "p", " -p2:270/18", 500, 0, 0, "2:270/1\n",
     "Echoarea T p  -p2:270/18 -$m500 2:270/1\n"},
    {"EchoArea T p -$m100 -p5 -$d10 1:2/3\n", "T", "p", "", 100, 0, 10, "-p5 1:2/3\n",
     "Echoarea T p  -$m100  -$d10 -p5 1:2/3\n"},
    {"EchoArea T p -$m200 1:123/456 -$d30\n", "T", "p", "", 200, 0, 30, "1:123/456\n",
     "Echoarea T p  -$m200  -$d30 1:123/456\n"},
    {"EchoArea T p 1:2/3 -$m5 4\n", "T", "p", "", 5, 0, 0, "1:2/3 4\n", "Echoarea T p  -$m5 1:2/3 4\n"},
    {"EchoArea FSX p -$ -$m500  21:1/100\n", "FSX", "p", " -$", 500, 0, 0, " 21:1/100\n",
     "Echoarea FSX p  -$ -$m500  21:1/100\n"},
    // The line is cut at its first ';', wherever it stands.
    {"EchoArea T p -$m200 1:123/456 ; was -$m500\n", "T", "p", "", 200, 0, 0,
     "1:123/456 ; was -$m500\n", "Echoarea T p  -$m200 1:123/456 ; was -$m500\n"},
    {"EchoArea T p -$m1;note -$d3\n", "T", "p", "", 1, 0, 0, ";note -$d3\n",
     "Echoarea T p  -$m1 ;note -$d3\n"},
    {"EchoArea T p -$n\"a ; b\" 1:1/1 ;c\n", "T", "p", " -$n\"a", 0, 0, 0, "; b\" 1:1/1 ;c\n",
     "Echoarea T p  -$n\"a ; b\" 1:1/1 ;c\n"},
    {"EchoArea T p -$ -p\"x 1:1/1  \n", "T", "p", " -$ -p\"x", 0, 0, 0, "1:1/1  \n",
     "Echoarea T p  -$ -p\"x 1:1/1  \n"},
    {"EchoArea PVT \\path\\pvt -$   1:249/106 107 -u106\n", "PVT", "\\path\\pvt", " -$", 0, 0, 0,
     "1:249/106 107 -u106\n", "Echoarea PVT \\path\\pvt  -$ 1:249/106 107 -u106\n"},
    // Values as Squish reads them: 32 bits for Number and Keep, 16 for
    // Days, unsigned, wrapping, white space before them passed over.
    {"EchoArea T p -$m\r5 -$s\f9 -$d\v-1 1:1/1\n", "T", "p", "", 5, 9, 65535, "1:1/1\n",
     "Echoarea T p  -$m5  -$s9  -$d65535 1:1/1\n"},
    {"EchoArea T p -$m70000 -$d-70000 1:1/1\n", "T", "p", "", 70000, 0, 61072, "1:1/1\n",
     "Echoarea T p  -$m70000  -$d61072 1:1/1\n"},
    {"EchoArea T p -$m-5 -$d70000 1:1/1\n", "T", "p", "", 4294967291u, 0, 4464, "1:1/1\n",
     "Echoarea T p  -$m4294967291  -$d4464 1:1/1\n"},
    // Fields beyond the old buffer widths are kept whole.
    {longline.c_str(), longtag.c_str(), longpath.c_str(), longflagz.c_str(), 123456789, 0, 0,
     "1:1/1\n", longrewritten.c_str()},
    {"EchoArea 100%T c:\\%p% -%x -$d5 1:1/1%\n", "100%T", "c:\\%p%", " -%x", 0, 0, 5, "1:1/1%\n",
     "Echoarea 100%T c:\\%p%  -%x -$d5 1:1/1%\n"},
    // Backspaces part the keyword, the tag and the path, and may go with
    // the gap; after the path a backspace is part of its word.
    {"EchoArea TT P \b1:123/456.7 -$m5\n", "TT", "P", "", 5, 0, 0, "1:123/456.7\n",
     "Echoarea TT P  -$m5 1:123/456.7\n"},
    {"\bEchoArea\bTT\b\tP\b-$ -$m5 1:1/2\b-$d3 \b\n", "TT", "P", " -$", 5, 0, 0, "1:1/2\b-$d3 \b\n",
     "Echoarea TT P  -$ -$m5 1:1/2\b-$d3 \b\n"},
    // A CR that is not part of the line end is an ordinary character.
    {"EchoArea T c:\\a\rb -$m5 1:1/1\r\n", "T", "c:\\a\rb", "", 5, 0, 0, "1:1/1\r\n",
     "Echoarea T c:\\a\rb  -$m5 1:1/1\r\n"},
};

// Builds the expected SQSET command from the row and not from the parsed object, so that a wrong
// field cannot hide. Zeros are written out here, unlike in the area line, because the three values
// go by position. The end is CR LF whatever the area line ended with: the first row gives "SQSET
// d:\msgs\test 500 400 30" and CR LF.
std::string sqsetfor(const arearow& row) {
  return "SQSET " + std::string(row.path) + " " + std::to_string(row.number) + " " +
         std::to_string(row.keep) + " " + std::to_string(row.days) + "\r\n";
}

}  // namespace

TEST(Seeset, TakesAreaLinesApart) {
  for (const auto& row : arearows) {
    SCOPED_TRACE(row.line);
    sqcfg r;
    // ASSERT_TRUE leaves the whole test at the first row that is refused, as the checks after it
    // would only compare unfilled fields. The trace above names the line.
    ASSERT_TRUE(r.seeset(row.line));
    EXPECT_EQ(r.areatag, row.tag);
    EXPECT_EQ(r.areapath, row.path);
    EXPECT_EQ(r.flagz, row.flagz);
    EXPECT_EQ(r.number, row.number);
    EXPECT_EQ(r.keep, row.keep);
    EXPECT_EQ(r.days, row.days);
    EXPECT_EQ(r.route, row.route);
    EXPECT_EQ(r.type, basetype::squish);
    EXPECT_FALSE(r.passthru);
    // The shown text is expected to begin at the tag. find takes the first match, so a row's tag
    // must not also occur in the keyword: "A" would be found inside "EchoArea" and give a wrong
    // expectation.
    std::string line = row.line, shown = line.substr(line.find(row.tag));
    // Only a CR LF at the very end turns into LF; the CR inside the path "c:\a\rb" has to stay.
    // The size test keeps size() - 2 from wrapping round on a shorter string.
    if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0) shown.replace(shown.size() - 2, 2, "\n");
    EXPECT_EQ(r.current, shown);
    EXPECT_EQ(r.arealine(), row.rewritten);
    EXPECT_EQ(r.sqsetline(), sqsetfor(row));
  }
}

// Writes each line, reads the result and writes it again; the second text must equal the first.
// Texts are compared and not fields, because words may change places between fields. With limits
// of 0, "-$m5 -p1  -q2  1:1/1" has its flags in the route at first, but is written as "-p1 -q2 -$
// 1:1/1", where they are read as flagz.
TEST(Seeset, RewritingIsIdempotentAndKeepsTheSquishType) {
  // A marker and not a limit: in the round with 1, univset is skipped and the line keeps its own
  // values. A round that really sets 1 would need another marker.
  const uint32_t asread = 1;
  for (const auto& row : arearows) {
    // 0 takes all limits away, so that a bare -$ may be needed to hold the type, and 7 adds a
    // Number and Days to lines that had none.
    for (uint32_t limit : {asread, 0u, 7u}) {
      SCOPED_TRACE(std::string(row.line) + " with limits " + std::to_string(limit));
      sqcfg first, second;
      ASSERT_TRUE(first.seeset(row.line));
      if (limit != asread) first.univset(limit, 0, limit);
      ASSERT_TRUE(second.seeset(first.arealine()));
      EXPECT_EQ(second.arealine(), first.arealine());
      EXPECT_EQ(second.sqsetline(), first.sqsetline());
      EXPECT_EQ(typeofline(first.arealine()), basetype::squish);
    }
  }
}

// A limit word such as -$m300 also marks the base as Squish, so removing or moving it can change
// the type. In "1:2/3 -f -$m300" the limit overrides the -f; once arealine moves it in front of
// the addresses, the -f comes last and would make the area *.MSG. A bare -$ is therefore added,
// but only where the line would not read as Squish without it.
TEST(Seeset, ALineThatWouldNotReadAsSquishGetsABareMark) {
  struct {
    const char* line;
    uint32_t number;  // the limits become number, 0, 0
    const char* rewritten;
  } rows[] = {
      // All limits gone: the mark stands where the limits would, after the
      // flags.
      {"EchoArea SPB.GENERAL D:\\MSGBASE\\SPB\\GENERAL -$m300 -p2:5030/2404 2:5030/1111\n", 0,
       "Echoarea SPB.GENERAL D:\\MSGBASE\\SPB\\GENERAL  -p2:5030/2404 -$ 2:5030/1111\n"},
      {"EchoArea T p -$d0 1:1/1\n", 0, "Echoarea T p  -$ 1:1/1\n"},
      {"EchoArea T p -$m -$d 2:5020/1\n", 0, "Echoarea T p  -$ 2:5020/1\n"},
      {"EchoArea T p -$m5 -p1  -q2  1:1/1\n", 0, "Echoarea T p  -p1 -q2 -$ 1:1/1\n"},
      {"EchoArea T p -p\"x -$m5 1:1/1\n", 0, "Echoarea T p  -p\"x -$ 1:1/1\n"},
      {"EchoArea T p -$m5\n", 0, "Echoarea T p  -$ \n"},
      // A -f that the moved limits leave behind: the mark goes after it.
      {"EchoArea X p 1:2/3 -f -$m300\n", 300, "Echoarea X p  -$m300 1:2/3 -f -$\n"},
      {"EchoArea X p 1:2/3 -f -$m300\n", 0, "Echoarea X p  1:2/3 -f -$\n"},
      {"EchoArea X p -f -$m300 1:2/3\n", 0, "Echoarea X p  -f -$ 1:2/3\n"},
      {"EchoArea X p 1:2/3 /T1 -$d5 ;c\n", 9, "Echoarea X p  -$m9 1:2/3 /T1 -$ ;c\n"},
      {"EchoArea X p -t-1 -$m5 1:1/1\n", 0, "Echoarea X p  -t-1 -$ 1:1/1\n"},
      // A -t2 leaves a Squish base itself.
      {"EchoArea X p 1:2/3 /T2 -$d5 ;c\n", 9, "Echoarea X p  -$m9 1:2/3 /T2 ;c\n"},
      // A word that begins with a backspace must not follow the path, where
      // the backspace would be part of the gap.
      {"EchoArea X p -$m5   \b-x\n", 0, "Echoarea X p  -$ \b-x\n"},
      {"EchoArea X p -$m5 \b-x -$gA\n", 0, "Echoarea X p  -$ \b-x -$gA\n"},
      {"EchoArea X p -$m5 \b-x -$gA\n", 4, "Echoarea X p  -$m4 \b-x -$gA\n"},
      // A lone CR that the limits leave last keeps the LF line end an LF.
      {"EchoArea X p 3 \r -$d-7\n", 5, "Echoarea X p  -$m5 3 \r \n"},
      // Another -$ word after the -f keeps the type.
      {"EchoArea X p -$m5 -f -$gA 1:2/3\n", 0, "Echoarea X p  -f -$gA 1:2/3\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.line);
    sqcfg r;
    ASSERT_TRUE(r.seeset(row.line));
    EXPECT_EQ(r.type, basetype::squish);
    // Keep and Days go to 0 in every row, so a line that had only -$d5 comes back with -$m9 and no
    // Days.
    r.univset(row.number, 0, 0);
    EXPECT_EQ(r.arealine(), row.rewritten);
    // typeofline reads the finished text afresh, so this holds even if the object's own type field
    // were out of step with what was written.
    EXPECT_EQ(typeofline(r.arealine()), basetype::squish);
  }
}

// The words are taken from left to right and the last one that speaks of the type decides: "-f
// -$m5" is Squish, "-$m5 /F" is *.MSG. A -$ word replaces the type and does not add to it, which
// is why "-t-1 -$m5" is Squish and not unknown. Worked values for -t: 130 is 128 + 2 and 6 is 4 +
// 2, both Squish; 65538 wraps to 2; 3 has both bits. In "-t 2" the number is a separate word, so N
// is 0.
TEST(Seeset, BaseTypeAndPassThroughAsSquishReadsThem) {
  struct {
    const char* line;
    basetype type;
    // Set by a word -0 or /0. The same characters inside a tag or path, as in NEWS-0 and net-01,
    // or after a ';' do not count, and neither does a path of # alone, as the last row shows.
    bool passthru;
  } rows[] = {
      {"EchoArea L c:\\msg\\local 1:234/5\n", basetype::msg, false},
      {"EchoArea L c:\\l\n", basetype::msg, false},
      {"EchoArea L c:\\l -$\n", basetype::squish, false},
      {"EchoArea SU.GENERAL C:\\FIDO\\MSG\\SU_GEN -$gB -$n\"General talks\" -f 2:5030/177\n", basetype::msg, false},
      {"EchoArea L c:\\l -f -$m5\n", basetype::squish, false},
      {"EchoArea L c:\\l -$m5 /F\n", basetype::msg, false},
      // -tN makes the type the 16-bit number N, read as atoi does: bit 2
      // alone is Squish, both bits unknown, bit 1 or neither *.MSG.
      {"EchoArea L c:\\l -$ -T2\n", basetype::squish, false},
      {"EchoArea L c:\\l -T130\n", basetype::squish, false},
      {"EchoArea L c:\\l /t2x\n", basetype::squish, false},
      {"EchoArea L c:\\l -t\f+6\n", basetype::squish, false},
      {"EchoArea L c:\\l -t65538\n", basetype::squish, false},
      {"EchoArea L c:\\l -t3\n", basetype::unknown, false},
      {"EchoArea L c:\\l -$m5 -t-1\n", basetype::unknown, false},
      {"EchoArea L c:\\l -t-1 -$m5\n", basetype::squish, false},
      {"EchoArea L c:\\l -$ -t1\n", basetype::msg, false},
      {"EchoArea L c:\\l -$ -t4\n", basetype::msg, false},
      {"EchoArea L c:\\l -$ -t\n", basetype::msg, false},
      {"EchoArea L c:\\l -$ -t 2\n", basetype::msg, false},
      {"EchoArea L c:\\l -f -$\n", basetype::squish, false},
      {"EchoArea L c:\\l -$ -f\n", basetype::msg, false},
      // A backspace parts the path from the flags, but after the path it is
      // part of its word.
      {"EchoArea L c:\\l\b-$\n", basetype::squish, false},
      {"EchoArea L c:\\l 1:1/1\b-$m5\n", basetype::msg, false},
      {"EchoArea L c:\\l -$ 1:1/1\b-f\n", basetype::squish, false},
      {"EchoArea L c:\\l -t2 /$gB\n", basetype::squish, false},
      {"EchoArea L c:\\l -$m5 1:1/1 ; -f\n", basetype::squish, false},
      {"EchoArea NEWS-0 c:\\msg\\x-0 -$ 1:1/1\n", basetype::squish, false},
      {"EchoArea N c:\\msg\\net-01 -$m5 1:1/1 ; -0\n", basetype::squish, false},
      {"EchoArea P p -$ -$d60 -0 1:1/1\n", basetype::squish, true},
      {"EchoArea P p /0 -$ 1:1/1\n", basetype::squish, true},
      {"EchoArea P # -$ #x 1:1/1\n", basetype::squish, true},
      {"EchoArea P # 1:1/1\n", basetype::msg, false},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.line);
    sqcfg r;
    ASSERT_TRUE(r.seeset(row.line));
    EXPECT_EQ(r.type, row.type);
    // The type comes from two calls, seeset and typeofline, which have to agree on each line.
    EXPECT_EQ(typeofline(row.line), row.type);
    EXPECT_EQ(r.passthru, row.passthru);
  }
}

// The first word must be one of the four area keywords in full, and both a tag and a path must
// follow before any ';'. "EchoArea T ;p" fails because the cut leaves no path, and a keyword
// further along the line, as in "netareas EchoArea T p", is not searched for.
TEST(Seeset, RefusesLinesThatAreNotAreaLines) {
  const char* lines[] = {
      " ;EchoArea T p 1:1/1\n", "Origin Morvil echoarea of note\n", "EchoAreaX T p\n",
      "EchoArea\n",             "EchoArea T\n",                     "EchoArea T \t \n",
      "Echo",                   "",                                 "netareas EchoArea T p\n",
      "Dupe Area T p\n",        "BadAreaX T p\n",                   "LocalArea T p -$m5\n",
      "EchoArea T ;p -$m5\n",   "EchoArea;T p\n",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    sqcfg r;
    // Values set beforehand show that a refusal leaves the object as it was, so a caller's earlier
    // area is not half overwritten.
    r.areatag = "kept";
    r.number = 7;
    EXPECT_FALSE(r.seeset(line));
    EXPECT_EQ(r.areatag, "kept");
    EXPECT_EQ(r.number, 7u);
  }
}

// Squish declares NetArea, BadArea and DupeArea lines into the table of
// EchoArea lines, with the same words.
TEST(Seeset, TakesEveryKindOfAreaLine) {
  // Only the first word is taken as the keyword, in any case of letters, so in "netarea EchoArea T
  // p" the tag is EchoArea and T is the path. In the BadArea row the -$d4 stands after the ';' and
  // Days stays 3.
  struct {
    const char* line;
    areakind kind;
    const char* tag;
    uint32_t days;
  } rows[] = {
      {"netarea EchoArea T p\n", areakind::net, "EchoArea", 0},
      {"DUPEAREA DUPES c:\\d -$d7\r\n", areakind::dupe, "DUPES", 7},
      {"\bBadArea\tBAD\bp -$D3 ; -$d4\n", areakind::bad, "BAD", 3},
      {"eChOaReA A p -$d2\n", areakind::echo, "A", 2},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.line);
    sqcfg r;
    ASSERT_TRUE(r.seeset(row.line));
    EXPECT_EQ(r.kind, row.kind);
    EXPECT_EQ(r.areatag, row.tag);
    EXPECT_EQ(r.days, row.days);
    std::string_view tag;
    // areatagof finds the tag without filling a sqcfg and has to give the same one as seeset.
    ASSERT_TRUE(areatagof(row.line, tag));
    EXPECT_EQ(tag, row.tag);
  }
}

// The ';' ends the path and turns the rest into a comment, -$m100 included. With no -$ word left,
// Number is 0 and the type falls back to *.MSG.
TEST(Seeset, ASemicolonInsideTheRecordsPathCutsThePath) {
  sqcfg r;
  ASSERT_TRUE(r.seeset("EchoArea SEMI.PATH C:\\MSG\\A;B -$m100 2:5020/1\n"));
  EXPECT_EQ(r.areapath, "C:\\MSG\\A");
  EXPECT_EQ(r.number, 0u);
  EXPECT_EQ(r.type, basetype::msg);
}

// A line may have 4095 characters, its line end not counted, and 127 words. "EchoArea T p" is 12
// characters long, hence the 12 taken off the padding. Words after a ';' or a NUL byte are not
// counted. In the row that ends in "w\bw", 3 + 123 + 2 makes 128 words, one too many, although
// blanks alone would part far fewer.
TEST(Limits, SquishReadsLinesOfBoundedLengthAndWords) {
  std::string words126;
  for (int i = 0; i < 123; ++i) words126 += " w";  // with the first three, 126 words
  struct {
    std::string line;
    bool fits;
  } rows[] = {
      {"EchoArea T p" + std::string(4095 - 12, 'x') + "\r\n", true},
      {"EchoArea T p" + std::string(4096 - 12, 'x') + "\n", false},
      {"EchoArea T p" + words126 + " w\n", true},  // 127 words
      {"EchoArea T p" + words126 + " w w\n", false},
      {"EchoArea T p" + words126 + " w ; w w w\n", true},
      {"EchoArea T p" + words126 + " w" + std::string(1, '\0') + " w w w\n", true},
      // Squish's first split counts words parted by backspaces too.
      {"EchoArea\bT\bp" + words126 + " w\n", true},
      {"EchoArea\bT\bp" + words126 + " w\bw\n", false},
      {"EchoArea T p" + words126.substr(4) + " w\bw\n", true},
  };
  for (auto& row : rows) {
    // Cut to 40 characters because a row can be over 4,000 long.
    SCOPED_TRACE(row.line.substr(0, 40));
    std::string why;
    EXPECT_EQ(withinlimits(row.line, why), row.fits);
    // A reason is given exactly when the line is refused. The string is new for each row, so text
    // from an earlier refusal cannot satisfy the check.
    EXPECT_EQ(why.empty(), row.fits);
  }
}

// Reading stops at the first character that is no digit and the result is taken modulo 4294967296:
// 4294967297 becomes 1 and -5 becomes 4294967291. A sign must stand directly before its digits, so
// "- 5" is 0.
TEST(Limits, SquishValueWrapsAt32Bits) {
  struct {
    const char* text;
    uint32_t value;
  } rows[] = {
      {"", 0},   {"abc", 0}, {"-5", 4294967291u}, {"+5", 5},          {"70000", 70000},
      {"12x", 12}, {"- 5", 0}, {"4294967297", 1},  {"4294967295", 4294967295u},
      // atol passes over white space before the sign, backspace is none.
      {" \t\n\v\f\r-1", 4294967295u}, {"\f829", 829}, {"\b5", 0}, {"\r+\r5", 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(squishvalue(row.text), row.value);
  }
}

// Answers are judged more strictly than values in the file: too large or negative ones are refused
// and not wrapped. The largest number of each field is refused too, so 65534 passes for Days and
// 65535 does not. A result of 0 counts only when the answer begins with the digit 0, which tells
// "0" and "0x10" from "abc", " " and "-0".
TEST(Dialogue, AnswersAreDecimalLimitsWithinTheirField) {
  struct {
    const char* answer;
    answerkind number;  // for Number and Keep
    uint32_t numbervalue;
    answerkind days;
    uint32_t daysvalue;
  } rows[] = {
      {"", answerkind::keep, 0, answerkind::keep, 0},
      {"0", answerkind::set, 0, answerkind::set, 0},
      {"00", answerkind::set, 0, answerkind::set, 0},
      {"0x10", answerkind::set, 0, answerkind::set, 0},
      {"7", answerkind::set, 7, answerkind::set, 7},
      {"060", answerkind::set, 60, answerkind::set, 60},
      {"+5", answerkind::set, 5, answerkind::set, 5},
      {" 12", answerkind::set, 12, answerkind::set, 12},
      {"12abc", answerkind::set, 12, answerkind::set, 12},
      {"40000", answerkind::set, 40000, answerkind::set, 40000},
      {"65534", answerkind::set, 65534, answerkind::set, 65534},
      {"65535", answerkind::set, 65535, answerkind::notalimit, 0},
      {"65536", answerkind::set, 65536, answerkind::notalimit, 0},
      {"4294967294", answerkind::set, 4294967294u, answerkind::notalimit, 0},
      {"4294967295", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {"4294967296", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {"99999999999999999999", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {"-5", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {"-0", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {" 0", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {"abc", answerkind::notalimit, 0, answerkind::notalimit, 0},
      {" ", answerkind::notalimit, 0, answerkind::notalimit, 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.answer);
    uint32_t value = 0;
    EXPECT_EQ(readanswer(row.answer, maxnumber, value), row.number);
    // The value is compared only for answers that set one; for the other kinds the test asks
    // nothing of it.
    if (row.number == answerkind::set) {
      EXPECT_EQ(value, row.numbervalue);
    }
    // Reset so that the value read for Number cannot pass for the one read for Days.
    value = 0;
    EXPECT_EQ(readanswer(row.answer, maxdays, value), row.days);
    if (row.days == answerkind::set) {
      EXPECT_EQ(value, row.daysvalue);
    }
  }
}

// The line is shown as typed from its tag on, with both blanks before the path, while the limits
// below it are the values as read: -$d-3 appears unchanged in the line but as 65536 - 3 = 65533
// under Days.
TEST(Dialogue, ShowcurrentShowsTheLineAndItsLimits) {
  sqcfg r;
  ASSERT_TRUE(r.seeset("  EchoArea FIDO.TEST  d:\\msgs\\test -$m500 -$d-3 1:234/5\r\n"));
  fakeconsole con;
  showcurrent(con, r);
  EXPECT_EQ(con.out,
            "<clear>\n\nMORVIL 1.0 by the Morvil project\n"
            "\n\n\n\nCurrent Squish.cfg Line: \nFIDO.TEST  d:\\msgs\\test -$m500 -$d-3 1:234/5\n\n"
            "Number: 500    Keep: 0    Days: 65533\n\n");
}

// There are two levels of refusal. A bad single answer keeps only its own old limit, so "-5, abc,
// 7" still sets Days to 7. After that Number and Keep are checked as a pair, with old values
// standing in for empty answers: Number 21 against the kept 20 differs by 1, and all three limits
// stay, even the new Days of 5. Number 22 passes, and a Number of 0 is exempt, whatever Keep is.
TEST(Dialogue, NewsetAppliesAllThreeAnswersAndNamesThoseThatAreNoLimits) {
  struct {
    const char* input;
    uint32_t number, keep, days;
    const char* notes;
  } rows[] = {
      {"5\n2\n3\n", 5, 2, 3, ""},
      {"\n\n\n", 100, 20, 30, ""},
      {"0\n00\n0\n", 0, 0, 0, ""},
      {"40000\n\n65536\n", 40000, 20, 30, "    Days: 65536 refused: Squish ages at most 32767 days\n"},
      {"-5\nabc\n7\n", 100, 20, 7,
       "    Number: -5 is not a limit; kept 100\n    Keep: abc is not a limit; kept 20\n"},
      {"90\n", 90, 20, 30, ""},  // the end of input: empty answers
      // What Squish handles, and one more: refused, the limit kept.
      {"2147483647\n65535\n32767\n", 2147483647u, 65535, 32767, ""},
      {"2147483648\n\n\n", 100, 20, 30, "    Number: 2147483648 refused: Squish counts at most 2147483647\n"},
      {"4294967296\n\n\n", 100, 20, 30, "    Number: 4294967296 refused: Squish counts at most 2147483647\n"},
      {"0\n65536\n32768\n", 0, 20, 30,
       "    Keep: 65536 refused: Squish keeps at most 65535\n    Days: 32768 refused: Squish ages at most 32767 days\n"},
      // Keep at least 2 below Number, or all three stay as they were.
      {"22\n\n5\n", 22, 20, 5, ""},
      {"21\n\n5\n", 100, 20, 30,
       "    Keep 20 is not at least 2 below Number 21: Squish would damage the base; the limits are left as they "
       "were\n"},
      {"\n100\n\n", 100, 20, 30,
       "    Keep 100 is not at least 2 below Number 100: Squish would damage the base; the limits are left as they "
       "were\n"},
      {"1\n0\n\n", 100, 20, 30,
       "    Keep 0 is not at least 2 below Number 1: Squish would damage the base; the limits are left as they "
       "were\n"},
      {"0\n65535\n\n", 0, 65535, 30, ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.input);
    sqcfg r;
    r.univset(100, 20, 30);
    fakeconsole con(row.input);
    // True even for rows whose answers were refused; the next test shows the false that Escape
    // gives.
    EXPECT_TRUE(newset(con, r));
    EXPECT_EQ(r.number, row.number);
    EXPECT_EQ(r.keep, row.keep);
    EXPECT_EQ(r.days, row.days);
    // The whole output is compared, so a note that appears without being expected fails the row as
    // well.
    EXPECT_EQ(con.out, std::string("New Settings: \n\n    Number:     Keep:       Days:   \n") + row.notes);
  }
}

// Escape comes at the first, second and third prompt in turn. The 5 and 6 typed before it must not
// show in the limits, so nothing may be applied until the third answer is in.
TEST(Dialogue, EscapeAtAnyPromptLeavesTheLimitsAlone) {
  for (const char* input : {"\033\n", "5\n\033\n", "5\n6\n\033x\n"}) {
    SCOPED_TRACE(input);
    sqcfg r;
    // Keep 2 is above Number 1, a pair newset would refuse as answers; after an Escape it is left
    // as it stands.
    r.univset(1, 2, 3);
    fakeconsole con(input);
    EXPECT_FALSE(newset(con, r));
    EXPECT_EQ(r.number, 1u);
    EXPECT_EQ(r.keep, 2u);
    EXPECT_EQ(r.days, 3u);
  }
}
