// Squish's reading of the odd bytes of an area line, through the whole
// pass: the base type from -tN, values after control characters, a NUL that
// ends the line and backspaces that part the first words.
#include <gtest/gtest.h>

#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "sqcfg.h"

namespace {

using namespace std::string_literals;

// The base type and the limits of an area line, as Squish reads them.
std::string reading(const std::string& line) {
  sqcfg r;
  if (!r.seeset(line)) return "no area";
  return std::string(basetypename(typeofline(line))) + " " + std::to_string(r.number) + " " +
         std::to_string(r.keep) + " " + std::to_string(r.days);
}

// The limits the dialogue showed as "N K D", or empty when the area was
// not offered.
std::string shown(const std::string& out) {
  size_t at = out.find("Number: ");
  if (at == std::string::npos) return "";
  std::string line = out.substr(at, out.find('\n', at) - at), limits;
  for (const char* label : {"Number: ", "Keep: ", "Days: "}) {
    size_t from = line.find(label) + std::string(label).size();
    limits += (limits.empty() ? "" : " ") + line.substr(from, line.find(' ', from) - from);
  }
  return limits;
}

}  // namespace

TEST(Reading, SquishReadsTheRewrittenLineAsTheOperatorAsked) {
  struct {
    std::string line;
    const char* answers;    // Number, Keep, Days in the dialogue
    std::string rewritten;  // empty: copied unchanged, not offered
    const char* sqset;      // empty: none
    const char* before;     // type and limits of the line as read
    const char* after;      // and of the line written
  } rows[] = {
      // -tN makes the type N: 2 alone a Squish base, both bits a kind
      // Morvil does not know, left alone.
      {"EchoArea LINUX D:\\ -T2 1:1/1\n", "6\n\n\n", "Echoarea LINUX D:\\  -T2 -$m6 1:1/1\n",
       "SQSET D:\\ 6 0 0\r\n", "Squish 0 0 0", "Squish 6 0 0"},
      {"EchoArea T p -t2 1:1/1\n", "\n\n\n", "Echoarea T p  -t2 1:1/1\n", "SQSET p 0 0 0\r\n", "Squish 0 0 0",
       "Squish 0 0 0"},
      {"EchoArea T p 1:1/1 /T2x\n", "0\n0\n7\n", "Echoarea T p  -$d7 1:1/1 /T2x\n", "SQSET p 0 0 7\r\n",
       "Squish 0 0 0", "Squish 0 0 7"},
      {"EchoArea T p -$m5 -T130 1:1/1\n", "0\n\n\n", "Echoarea T p  -T130 1:1/1\n", "SQSET p 0 0 0\r\n",
       "Squish 5 0 0", "Squish 0 0 0"},
      {"EchoArea T p -$m5 -t3 1:1/1\n", "6\n\n\n", "", "", "unknown 5 0 0", "unknown 5 0 0"},
      {"EchoArea T p -$ -t-1 1:1/1\n", "6\n\n\n", "", "", "unknown 0 0 0", "unknown 0 0 0"},
      {"EchoArea T p -t-1 -$m5 1:1/1\n", "0\n\n\n", "Echoarea T p  -t-1 -$ 1:1/1\n", "SQSET p 0 0 0\r\n",
       "Squish 5 0 0", "Squish 0 0 0"},
      {"EchoArea T p -f -$ 1:1/1\n", "6\n\n\n", "Echoarea T p  -f -$ -$m6 1:1/1\n", "SQSET p 6 0 0\r\n",
       "Squish 0 0 0", "Squish 6 0 0"},
      {"EchoArea T p -$ -f 1:1/1\n", "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
      {"EchoArea T p -$ -t4 1:1/1\n", "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
      // Values as atol reads them, written back without the blanks.
      {"EchoArea N msgs\\a -$m\f829\n", "\n\n\n", "Echoarea N msgs\\a  -$m829 \n", "SQSET msgs\\a 829 0 0\r\n",
       "Squish 829 0 0", "Squish 829 0 0"},
      {"EchoArea T p -$m\r5 1:1/1\n", "6\n\n\n", "Echoarea T p  -$m6 1:1/1\n", "SQSET p 6 0 0\r\n",
       "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea T p -$d\v-1 1:1/1\r\n", "\n\n\n", "Echoarea T p  -$d65535 1:1/1\r\n", "SQSET p 0 0 65535\r\n",
       "Squish 0 0 65535", "Squish 0 0 65535"},
      // The first NUL ends the line as the first ';' does.
      {"EchoArea TT P -$m5 2:5020/1\0 -$d3\n"s, "6\n\n\n", "Echoarea TT P  -$m6 2:5020/1\0 -$d3\n"s,
       "SQSET P 6 0 0\r\n", "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea TT P -$m5 2:5020/1\0 -$d3 ;c\n"s, "6\n\n\n", "Echoarea TT P  -$m6 2:5020/1\0 -$d3 ;c\n"s,
       "SQSET P 6 0 0\r\n", "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea TT P -$m5 2:5020/1 ;c\0 -$d3\n"s, "\n\n7\n", "Echoarea TT P  -$m5  -$d7 2:5020/1 ;c\0 -$d3\n"s,
       "SQSET P 5 0 7\r\n", "Squish 5 0 0", "Squish 5 0 7"},
      {"EchoArea TT P -$m5\0\n"s, "0\n\n\n", "Echoarea TT P  -$ \0\n"s, "SQSET P 0 0 0\r\n", "Squish 5 0 0",
       "Squish 0 0 0"},
      {"EchoArea TT P\0Q -$m5 1:1/1\n"s, "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
      // A backspace parts the keyword, the tag and the path; after the
      // path it is part of its word.
      {"EchoArea TT P \b1:123/456.7 -$m5\n", "6\n\n\n", "Echoarea TT P  -$m6 1:123/456.7\n", "SQSET P 6 0 0\r\n",
       "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea\bTT\tP\b-$m5 1:1/2\b-$d3\n", "\n\n7\n", "Echoarea TT P  -$m5  -$d7 1:1/2\b-$d3\n",
       "SQSET P 5 0 7\r\n", "Squish 5 0 0", "Squish 5 0 7"},
      {"EchoArea TT P -$m5 \b-x -$gA 1:1/1\n", "0\n\n\n", "Echoarea TT P  -$ \b-x -$gA 1:1/1\n",
       "SQSET P 0 0 0\r\n", "Squish 5 0 0", "Squish 0 0 0"},
      {"EchoArea TT P -$m5 \b-x -f -$d3\n", "0\n\n0\n", "Echoarea TT P  -$ \b-x -f -$\n", "SQSET P 0 0 0\r\n",
       "Squish 5 0 3", "Squish 0 0 0"},
      {"EchoArea TT P 1:1/2\b-$m5\n", "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.line));
    fakefs fs;
    std::string head = "Address 1:1/1\r\n";
    fs.put("squish.cfg", head + row.line);
    fakeconsole con(row.answers + "\033"s);
    int status = morvil(con, fs, {"squish.cfg", "-a"});
    EXPECT_EQ(status, exitok) << con.errors;
    std::string written = row.rewritten.empty() ? row.line : row.rewritten;
    EXPECT_EQ(fs.get("squish.zel"), head + written);
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.sqset);
    EXPECT_EQ(reading(row.line), row.before);
    EXPECT_EQ(reading(written), row.after);
    // The dialogue shows the limits Squish reads, and only for areas it offers.
    std::string before = row.before;
    EXPECT_EQ(shown(con.out), row.rewritten.empty() ? "" : before.substr(before.find(' ') + 1));
  }
}

TEST(Reading, IncludeNamesArePartedAtBackspacesAndEndAtNul) {
  for (std::string include : {"Include\t\bsub.cfg\r\n"s, "\bINCLUDE\bsub.cfg\b;x\r\n"s, "include sub.cfg\0x\r\n"s}) {
    SCOPED_TRACE(::testing::PrintToString(include));
    fakefs fs;
    fs.put("squish.cfg", include);
    fs.put("sub.cfg", "EchoArea S s -$m5 1:1/1\r\n");
    fakeconsole con("7 0 0\n");
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", "all", "-a"}), exitok) << con.errors;
    EXPECT_EQ(fs.get("squish.cfg"), include);
    EXPECT_EQ(fs.get("sub.zel"), "Echoarea S s  -$m7 1:1/1\r\n");
  }
}

TEST(Reading, SingleAreaModeOffersATypeTwoAreaAndRefusesAnUnknownKind) {
  const std::string cfg =
      "EchoArea LINUX D:\\ -T2 1:1/1\r\n"
      "EchoArea MIXED D:\\m -$m5 -t3 1:1/1\r\n";
  struct {
    const char* tag;
    int status;
    const char* said;
    const char* bat;
    std::string written;
  } rows[] = {
      {"linux", exitok, "Number: 0    Keep: 0    Days: 0", "SQSET D:\\ 7 0 0\r\n",
       "Echoarea LINUX D:\\  -T2 -$m7 1:1/1\r\n" + cfg.substr(cfg.find("EchoArea MIXED"))},
      {"mixed", exitnotfound,
       "AreaTag:  MIXED is of a kind Morvil does not know, not a Squish message base; Morvil leaves it alone.", "",
       cfg},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.tag);
    fakefs fs;
    fs.put("squish.cfg", cfg);
    fakeconsole con("7\n\n\n");
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", row.tag, "-w"}), row.status) << con.errors;
    EXPECT_NE(con.out.find(row.said), std::string::npos) << con.out;
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.bat);
    EXPECT_EQ(fs.get("squish.cfg"), row.written);
  }
}
