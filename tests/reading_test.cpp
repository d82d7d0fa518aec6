// Squish's reading of the odd bytes of an area line, through the whole
// pass: the base type from -tN, values after control characters, a NUL that
// ends the line and backspaces that part the first words; and a tag defined
// on several lines, which Squish merges into one area.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "sqcfg.h"
#include "sqdheader.h"
#include "squishmodel.h"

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

// The words of a configuration line before its first ';' or NUL, split at
// blanks and TABs (the test's lines hold no backspace).
std::vector<std::string> wordsof(const std::string& line) {
  std::string body = line.substr(0, std::min(line.find(';'), line.find('\0')));
  std::vector<std::string> words;
  std::string word;
  for (char c : body + ' ') {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// How Squish reads a tag of the configuration on fs (see squishmodel.h):
// "Squish 5 9 0" and the like.
std::string tagreading(const fakefs& fs, const std::string& tag) {
  std::map<std::string, std::string> files;
  for (const char* name : {"squish.cfg", "sub.cfg", "sub/areas.cfg"})
    if (fs.has(name)) files[name] = fs.get(name);
  squishreader squish(files);
  EXPECT_TRUE(squish.read("squish.cfg"));
  return squish.of(tag);
}

// Every screen's limits line as "N K D", each followed by the note under it
// when there is one, joined by " / ".
std::string screens(const std::string& out) {
  std::string all;
  for (size_t at = out.find("\nNumber: "); at != std::string::npos; at = out.find("\nNumber: ", at + 1)) {
    std::string got = shown(out.substr(at + 1));
    size_t next = out.find('\n', at + 1) + 1;
    if (out.compare(next, 1, "(") == 0) got += " " + out.substr(next, out.find('\n', next) - next);
    all += (all.empty() ? "" : " / ") + got;
  }
  return all;
}

// The limits "N K D" of the last line of bat that sets the base at path,
// or empty when none does.
std::string lastsqset(const std::string& bat, const std::string& path) {
  std::string head = "SQSET " + path + " ", last;
  for (size_t at = 0; (at = bat.find(head, at)) != std::string::npos; at += head.size())
    if (at == 0 || bat[at - 1] == '\n') last = bat.substr(at + head.size(), bat.find('\r', at) - at - head.size());
  return last;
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
      {"EchoArea LINUX D:\\ -T2 1:1/1\n", "6\n\n\n", "EchoArea LINUX D:\\ -T2 -$m6 1:1/1\n",
       "SQSET D:\\ 6 0 0\r\n", "Squish 0 0 0", "Squish 6 0 0"},
      {"EchoArea T p -t2 1:1/1\n", "\n\n\n", "EchoArea T p -t2 1:1/1\n", "SQSET p 0 0 0\r\n", "Squish 0 0 0",
       "Squish 0 0 0"},
      {"EchoArea T p 1:1/1 /T2x\n", "0\n0\n7\n", "EchoArea T p -$d7 1:1/1 /T2x\n", "SQSET p 0 0 7\r\n",
       "Squish 0 0 0", "Squish 0 0 7"},
      {"EchoArea T p -$m5 -T130 1:1/1\n", "0\n\n\n", "EchoArea T p -T130 1:1/1\n", "SQSET p 0 0 0\r\n",
       "Squish 5 0 0", "Squish 0 0 0"},
      {"EchoArea T p -$m5 -t3 1:1/1\n", "6\n\n\n", "", "", "unknown 5 0 0", "unknown 5 0 0"},
      {"EchoArea T p -$ -t-1 1:1/1\n", "6\n\n\n", "", "", "unknown 0 0 0", "unknown 0 0 0"},
      {"EchoArea T p -t-1 -$m5 1:1/1\n", "0\n\n\n", "EchoArea T p -t-1 -$ 1:1/1\n", "SQSET p 0 0 0\r\n",
       "Squish 5 0 0", "Squish 0 0 0"},
      {"EchoArea T p -f -$ 1:1/1\n", "6\n\n\n", "EchoArea T p -f -$ -$m6 1:1/1\n", "SQSET p 6 0 0\r\n",
       "Squish 0 0 0", "Squish 6 0 0"},
      {"EchoArea T p -$ -f 1:1/1\n", "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
      {"EchoArea T p -$ -t4 1:1/1\n", "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
      // Values as atol reads them; a new one written without the blanks.
      {"EchoArea N msgs\\a -$m\f829\n", "\n\n\n", "EchoArea N msgs\\a -$m\f829\n", "SQSET msgs\\a 829 0 0\r\n",
       "Squish 829 0 0", "Squish 829 0 0"},
      {"EchoArea T p -$m\r5 1:1/1\n", "6\n\n\n", "EchoArea T p -$m6 1:1/1\n", "SQSET p 6 0 0\r\n",
       "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea T p -$d\v-1 1:1/1\r\n", "\n\n\n", "EchoArea T p -$d\v-1 1:1/1\r\n", "SQSET p 0 0 65535\r\n",
       "Squish 0 0 65535", "Squish 0 0 65535"},
      // The first NUL ends the line as the first ';' does.
      {"EchoArea TT P -$m5 2:5020/1\0 -$d3\n"s, "6\n\n\n", "EchoArea TT P -$m6 2:5020/1\0 -$d3\n"s,
       "SQSET P 6 0 0\r\n", "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea TT P -$m5 2:5020/1\0 -$d3 ;c\n"s, "6\n\n\n", "EchoArea TT P -$m6 2:5020/1\0 -$d3 ;c\n"s,
       "SQSET P 6 0 0\r\n", "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea TT P -$m5 2:5020/1 ;c\0 -$d3\n"s, "\n\n7\n", "EchoArea TT P -$m5 -$d7 2:5020/1 ;c\0 -$d3\n"s,
       "SQSET P 5 0 7\r\n", "Squish 5 0 0", "Squish 5 0 7"},
      {"EchoArea TT P -$m5\0\n"s, "0\n\n\n", "EchoArea TT P -$\0\n"s, "SQSET P 0 0 0\r\n", "Squish 5 0 0",
       "Squish 0 0 0"},
      {"EchoArea TT P\0Q -$m5 1:1/1\n"s, "6\n\n\n", "", "", "*.MSG 0 0 0", "*.MSG 0 0 0"},
      // A backspace parts the keyword, the tag and the path; after the
      // path it is part of its word.
      {"EchoArea TT P \b1:123/456.7 -$m5\n", "6\n\n\n", "EchoArea TT P \b1:123/456.7 -$m6\n", "SQSET P 6 0 0\r\n",
       "Squish 5 0 0", "Squish 6 0 0"},
      {"EchoArea\bTT\tP\b-$m5 1:1/2\b-$d3\n", "\n\n7\n", "EchoArea\bTT\tP\b-$m5 -$d7 1:1/2\b-$d3\n",
       "SQSET P 5 0 7\r\n", "Squish 5 0 0", "Squish 5 0 7"},
      {"EchoArea TT P -$m5 \b-x -$gA 1:1/1\n", "0\n\n\n", "EchoArea TT P -$ \b-x -$gA 1:1/1\n",
       "SQSET P 0 0 0\r\n", "Squish 5 0 0", "Squish 0 0 0"},
      {"EchoArea TT P -$m5 \b-x -f -$d3\n", "0\n\n0\n", "EchoArea TT P -$ \b-x -f -$\n", "SQSET P 0 0 0\r\n",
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
    EXPECT_EQ(fs.get("sub.zel"), "EchoArea S s -$m7 1:1/1\r\n");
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
       "EchoArea LINUX D:\\ -T2 -$m7 1:1/1\r\n" + cfg.substr(cfg.find("EchoArea MIXED"))},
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

TEST(Reading, ATagDefinedOnSeveralLinesIsTheAreaSquishMergesFromThem) {
  const std::string note2 = "(TT is defined on 2 lines; Squish takes each limit from the last line that sets it)";
  const std::string note3 = "(TT is defined on 3 lines; Squish takes each limit from the last line that sets it)";
  const std::string other = "EchoArea U Q -$m1 1:1/1\r\n";  // defined once, in every file
  struct {
    const char* what;
    std::string cfg, sub;      // squish.cfg and the sub.cfg it may include
    const char* mode;          // "TT", "all" or "" (area by area)
    const char* input;
    int status;
    std::string newcfg, newsub;  // as written; empty: unchanged
    std::string sqset;
    std::string shown;         // see screens()
    const char* before;        // Squish's reading of TT
    const char* after;
  } rows[] = {
      {"the merged limits are shown and the answers apply to them",
       "EchoArea TT P1 -$m15\r\nEchoArea TT P1 -$s9\r\n" + other, "", "TT", "\n\n7\n", exitok,
       "EchoArea TT P1 -$m15 -$s9 -$d7\r\nEchoArea TT P1 -$s9 -$m15 -$d7\r\n" + other, "",
       "SQSET P1 15 9 7\r\nSQSET P1 15 9 7\r\n", "15 9 0 " + note2, "Squish 15 9 0", "Squish 15 9 7"},
      {"a later line with links only, its tag in another case",
       "EchoArea TT P -$m5 -$d3\r\nEchoArea tt P 1:1/1\r\n", "", "tT", "6\n\n\n", exitok,
       "EchoArea TT P -$m6 -$d3\r\nEchoArea tt P -$m6 -$d3 1:1/1\r\n", "",
       "SQSET P 6 0 3\r\nSQSET P 6 0 3\r\n", "5 0 3 " + note2, "Squish 5 0 3", "Squish 6 0 3"},
      {"area by area: each line with its own limits and the note",
       "EchoArea TT P -$m5 -$d3\r\n" + other + "EchoArea TT P 1:1/1\r\n", "", "", "\n\n\nx\n\n\nx\n7\n\n\033",
       exitok, "EchoArea TT P -$m5 -$d3\r\n" + other + "EchoArea TT P -$s7 1:1/1\r\n", "",
       "SQSET P 5 0 3\r\nSQSET Q 1 0 0\r\nSQSET P 5 7 3\r\n", "5 0 3 " + note2 + " / 1 0 0 / 0 0 0 " + note2,
       "Squish 5 0 3", "Squish 5 7 3"},
      // A line alone *.MSG whose limits stay is copied: Squish reads the
      // tag's type from the line before.
      {"area by area: a line alone *.MSG left with no limits",
       "EchoArea TT P -$m5\r\nEchoArea TT P 1:1/1\r\n", "", "", "6\n\n\nx\n\n\n\033", exitok,
       "EchoArea TT P -$m6\r\nEchoArea TT P 1:1/1\r\n", "", "SQSET P 6 0 0\r\nSQSET P 6 0 0\r\n",
       "5 0 0 " + note2 + " / 0 0 0 " + note2, "Squish 5 0 0", "Squish 6 0 0"},
      // Each SQSET line carries what Squish reads once its line is written:
      // area by area the lines after it count as they stand, so that the
      // last one written is Squish's reading even after an Escape.
      {"area by area, every answer empty, across an included file",
       "EchoArea TT msg/one -$m100 -$d30\r\ninclude sub.cfg\r\n", "EchoArea TT msg/one -$s10\r\n", "",
       "\n\n\nx\n\n\n\033", exitok, "", "", "",
       "100 0 30 " + note2 + " / 0 10 0 " + note2, "Squish 100 10 30", "Squish 100 10 30"},
      {"the same, Escape before the later line",
       "EchoArea TT msg/one -$m100 -$d30\r\ninclude sub.cfg\r\n", "EchoArea TT msg/one -$s10\r\n", "",
       "\n\n\n\033", exitok, "", "", "", "100 0 30 " + note2, "Squish 100 10 30",
       "Squish 100 10 30"},
      {"area by area, a Number removed that a later line keeps",
       "EchoArea TT P -$m5\r\n" + other + "EchoArea TT P -$m8 -$s2\r\n", "", "", "0\n\n\nx\n\n\nx\n\n\n\033",
       exitok, "EchoArea TT P -$\r\n" + other + "EchoArea TT P -$m8 -$s2\r\n", "",
       "SQSET P 8 2 0\r\nSQSET Q 1 0 0\r\nSQSET P 8 2 0\r\n", "5 0 0 " + note2 + " / 1 0 0 / 8 2 0 " + note2,
       "Squish 8 2 0", "Squish 8 2 0"},
      // By tag the lines after count as the run writes them; one that
      // Squish cannot read whole stays, and where it is the last, one more
      // SQSET line says what Squish reads.
      {"by tag, the last line too long to rewrite",
       "EchoArea TT P -$m5 -$s9\r\nEchoArea TT P -$s8 " + std::string(4100, 'x') + "\r\n", "", "TT", "\n0\n7\n",
       exitok, "EchoArea TT P -$m5 -$d7\r\nEchoArea TT P -$s8 " + std::string(4100, 'x') + "\r\n", "",
       "SQSET P 5 0 7\r\nSQSET P 5 8 7\r\n", "5 8 0 " + note2, "Squish 5 8 0", "Squish 5 8 7"},
      // A line too long to hold, read in pieces, stands as it is: the SQSET
      // lines of the others count it where it stands, in both modes, and
      // the lines around it keep their place in the tag's count.
      {"area by area, a line too long to hold between two",
       "EchoArea TT P -$m5\r\nEchoArea TT P -$s8 " + std::string(4100, 'x') + "\r\nEchoArea TT P -$d3\r\n", "", "",
       "\n\n\nx\n2\n\n\033", exitok,
       "EchoArea TT P -$m5\r\nEchoArea TT P -$s8 " + std::string(4100, 'x') + "\r\nEchoArea TT P -$d3 -$s2\r\n",
       "", "SQSET P 5 8 3\r\nSQSET P 5 2 3\r\n", "5 0 0 " + note3 + " / 0 0 3 " + note3, "Squish 5 8 3",
       "Squish 5 2 3"},
      {"all, the last line too long to hold after one of the common shape",
       "EchoArea TT P -$m5\r\nEchoArea TT P -$s8 " + std::string(4100, 'x') + "\r\n", "", "all", "400 0 45\n",
       exitok, "EchoArea TT P -$m400 -$d45\r\nEchoArea TT P -$s8 " + std::string(4100, 'x') + "\r\n", "",
       "SQSET P 400 0 45\r\nSQSET P 400 8 45\r\n", "", "Squish 5 8 0", "Squish 400 8 45"},
      {"all: every line gets the universal limits, a Keep no line keeps",
       "EchoArea TT P1 -$m5\r\n" + other + "EchoArea TT P1 -$s9\r\n", "", "all", "400 0 45\n", exitok,
       "EchoArea TT P1 -$m400 -$d45\r\nEchoArea U Q -$m400 -$d45 1:1/1\r\nEchoArea TT P1 -$m400 -$d45\r\n",
       "", "SQSET P1 400 0 45\r\nSQSET Q 400 0 45\r\nSQSET P1 400 0 45\r\n", "", "Squish 5 9 0",
       "Squish 400 0 45"},
      {"a first line alone *.MSG is handled when a later one makes the tag Squish",
       "EchoArea TT P -f 1:1/1\r\nEchoArea TT P -$m5\r\n", "", "all", "6 0 0\n", exitok,
       "EchoArea TT P -f -$m6 1:1/1\r\nEchoArea TT P -$m6\r\n", "", "SQSET P 6 0 0\r\nSQSET P 6 0 0\r\n", "",
       "Squish 5 0 0", "Squish 6 0 0"},
      {"a tag that becomes *.MSG on a later line, one by one",
       "EchoArea TT P -$m5\r\n" + other + "EchoArea TT P -f 1:1/1\r\n", "", "", "2\n\n\n\033", exitok,
       "EchoArea TT P -$m5\r\nEchoArea U Q -$m2 1:1/1\r\nEchoArea TT P -f 1:1/1\r\n", "", "SQSET Q 2 0 0\r\n",
       "1 0 0", "*.MSG 5 0 0", "*.MSG 5 0 0"},
      {"the same, all", "EchoArea TT P -$m5\r\nEchoArea TT P -f 1:1/1\r\n", "", "all", "6 0 0\n", exitok, "", "",
       "", "", "*.MSG 5 0 0", "*.MSG 5 0 0"},
      {"the same, by tag", "EchoArea TT P -$m5\r\nEchoArea TT P -f 1:1/1\r\n", "", "TT", "6\n\n\n", exitnotfound,
       "", "", "", "", "*.MSG 5 0 0", "*.MSG 5 0 0"},
      {"a tag that is pass-through on one line, all",
       "EchoArea TT P -$m5 -0 1:1/1\r\nEchoArea TT P -$d3\r\n", "", "all", "6 0 0\n", exitok, "", "", "", "",
       "pass-through 5 0 3", "pass-through 5 0 3"},
      {"the same, by tag", "EchoArea TT P -$m5\r\nEchoArea TT P -$d3 #\r\n", "", "TT", "6\n\n\n", exitnotfound, "",
       "", "", "", "pass-through 5 0 3", "pass-through 5 0 3"},
      {"the same, one by one", "EchoArea TT P -$m5 -0\r\nEchoArea TT P -$d3\r\n", "", "", "6\n\n\n\033", exitok, "",
       "", "", "", "pass-through 5 0 3", "pass-through 5 0 3"},
      {"across an included file, by tag",
       "EchoArea TT P -$m5\r\ninclude sub.cfg\r\nEchoArea TT P 1:1/3\r\n", "EchoArea TT P -$s9 -$m18\r\n", "TT",
       "\n\n7\n", exitok, "EchoArea TT P -$m18 -$s9 -$d7\r\ninclude sub.cfg\r\nEchoArea TT P -$m18 -$s9 -$d7 1:1/3\r\n",
       "EchoArea TT P -$s9 -$m18 -$d7\r\n", "SQSET P 18 9 7\r\nSQSET P 18 9 7\r\nSQSET P 18 9 7\r\n", "18 9 0 " + note3,
       "Squish 18 9 0", "Squish 18 9 7"},
      {"across an included file that makes the tag *.MSG, all",
       "EchoArea TT P -$m5\r\ninclude sub.cfg\r\n" + other, "EchoArea tt P -t1\r\n" + other, "all", "6 0 0\n",
       exitok, "EchoArea TT P -$m5\r\ninclude sub.cfg\r\nEchoArea U Q -$m6 1:1/1\r\n",
       "EchoArea tt P -t1\r\nEchoArea U Q -$m6 1:1/1\r\n", "SQSET Q 6 0 0\r\nSQSET Q 6 0 0\r\n", "",
       "*.MSG 5 0 0", "*.MSG 5 0 0"},
      // A pattern takes a tag for one area: the answers apply to what
      // Squish reads for it, and empty ones change no limit and no file.
      {"a pattern, across an included file",
       "EchoArea TT P -$m5\r\ninclude sub.cfg\r\n" + other, "EchoArea tt P -$s9\r\n", "T?", "\n\n7\n", exitok,
       "EchoArea TT P -$m5 -$s9 -$d7\r\ninclude sub.cfg\r\n" + other, "EchoArea tt P -$s9 -$m5 -$d7\r\n",
       "SQSET P 5 9 7\r\nSQSET P 5 9 7\r\n", "", "Squish 5 9 0", "Squish 5 9 7"},
      {"the same, every answer empty",
       "EchoArea TT P -$m5\r\ninclude sub.cfg\r\n" + other, "EchoArea tt P -$s9\r\n", "T?", "\n\n\n", exitok, "",
       "", "", "", "Squish 5 9 0", "Squish 5 9 0"},
      {"a pattern passes by a tag that a later line makes *.MSG",
       "EchoArea TT P -$m5\r\n" + other + "EchoArea TT P -f 1:1/1\r\n", "", "*", "2\n\n\n", exitok,
       "EchoArea TT P -$m5\r\nEchoArea U Q -$m2 1:1/1\r\nEchoArea TT P -f 1:1/1\r\n", "", "SQSET Q 2 0 0\r\n", "",
       "*.MSG 5 0 0", "*.MSG 5 0 0"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    fakefs fs;
    fs.put("squish.cfg", row.cfg);
    if (!row.sub.empty()) fs.put("sub.cfg", row.sub);
    EXPECT_EQ(tagreading(fs, "tt"), row.before);
    std::vector<std::string> args = {"squish.cfg"};
    if (*row.mode) args.push_back(row.mode);
    args.push_back("-w");
    fakeconsole con(row.input);
    EXPECT_EQ(morvil(con, fs, args), row.status) << con.errors;
    EXPECT_EQ(fs.get("squish.cfg"), row.newcfg.empty() ? row.cfg : row.newcfg);
    if (!row.sub.empty()) {
      EXPECT_EQ(fs.get("sub.cfg"), row.newsub.empty() ? row.sub : row.newsub);
    }
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.sqset);
    EXPECT_EQ(screens(con.out), row.shown);
    EXPECT_EQ(tagreading(fs, "tt"), row.after);
    // The last SQSET line for TT's base is what Squish reads for TT.
    std::string last = lastsqset(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", wordsof(row.cfg)[2]);
    if (!last.empty()) {
      EXPECT_EQ("Squish " + last, row.after);
    }
  }
}

// --apply sets each base once, to the limits of the last SQSET line for it,
// which is what Squish reads for the tag.
TEST(Reading, ApplySetsTheBaseOfATagDefinedOnSeveralLinesOnce) {
  const std::string cfg =
      "EchoArea LOCAL.ONE msg/one -$m100 -$d30\r\n"
      "EchoArea LOCAL.TWO msg/two -$m5\r\n"
      "include sub/areas.cfg\r\n";
  const std::string sub = "EchoArea LOCAL.ONE msg/one -$s10\r\n";
  struct {
    const char* what;
    const char* input;  // area by area, every answer empty
    const char* bat;
    const char* said;
    uint32_t two;  // the Number base two gets
  } rows[] = {
      {"every line", "\n\n\nx\n\n\nx\n\n\n\033",
       "SQSET msg/one 100 10 30\r\nSQSET msg/two 5 0 0\r\nSQSET msg/one 100 10 30\r\n",
       "LOCAL.ONE: 100 10 30 (was 50 0 0)\nLOCAL.TWO: 5 0 0 (was 9 0 0)\nBases set: 2\n", 5},
      {"Escape before the later line", "\n\n\n\033", "SQSET msg/one 100 10 30\r\n",
       "LOCAL.ONE: 100 10 30 (was 50 0 0)\nBases set: 1\n", 9},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    fakefs fs;
    fs.put("squish.cfg", cfg);
    fs.put("sub/areas.cfg", sub);
    fs.put("msg/one.sqd", sqdheader(50, 0, 0, 7) + "frames");
    fs.put("msg/one.sqi", "");
    fs.put("msg/two.sqd", sqdheader(9, 0, 0, 3) + "frames");
    fs.put("msg/two.sqi", "");
    EXPECT_EQ(tagreading(fs, "local.one"), "Squish 100 10 30");
    fakeconsole con(row.input);
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", "-a", "--apply"}), exitok) << con.errors;
    EXPECT_EQ(fs.get("setsq.bat"), row.bat);
    EXPECT_NE(con.out.find(row.said), std::string::npos) << con.out;
    EXPECT_EQ(fs.get("msg/one.sqd"), sqdheader(100, 10, 30, 7) + "frames");
    EXPECT_EQ(fs.get("msg/two.sqd"), sqdheader(row.two, 0, 0, 3) + "frames");
  }
}

// --list: a tag defined on several lines is one area, one row at its first
// line with the type and limits Squish merges from all of them, and its
// base is compared with those and counted once. A line too long to hold
// at once is read in pieces into its tag's reading, and listed too.
TEST(Reading, ListShowsATagDefinedOnSeveralLinesAsOneArea) {
  const std::string pad(4100, 'x');
  fakefs fs;
  fs.put("squish.cfg",
         "EchoArea RPT p/rpt -$m5\r\n"
         "EchoArea MSGF p/msgf -$m5\r\n"
         "EchoArea LOCAL.ONE msg/one -$m100 -$d30\r\n"
         "include sub.cfg\r\n"
         "EchoArea RPT p/rpt -0\r\n"
         "EchoArea x msg/x -$s4 " + pad + "\r\n"
         "EchoArea LONG msg/long -$d9 " + pad + "\r\n");
  fs.put("sub.cfg", "EchoArea local.one msg/one -$s10\r\nEchoArea msgf p/msgf -f\r\nEchoArea X msg/x -$m1\r\n");
  fs.put("p/rpt.sqd", sqdheader(5, 0, 0, 1) + "frames");
  fs.put("p/msgf.sqd", sqdheader(5, 0, 0, 1) + "frames");
  fs.put("msg/one.sqd", sqdheader(100, 10, 30, 7) + "frames");
  fs.put("msg/x.sqd", sqdheader(2, 0, 0, 4) + "frames");
  for (const char* base : {"p/rpt", "p/msgf", "msg/one", "msg/x"}) fs.put(std::string(base) + ".sqi", "");
  EXPECT_EQ(tagreading(fs, "rpt"), "pass-through 5 0 0");
  EXPECT_EQ(tagreading(fs, "msgf"), "*.MSG 5 0 0");
  EXPECT_EQ(tagreading(fs, "local.one"), "Squish 100 10 30");
  EXPECT_EQ(tagreading(fs, "x"), "Squish 1 4 0");
  fakeconsole con("");
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "--list"}), exitok) << con.errors;
  // The walk of the bases follows the table; these are headers alone.
  size_t walked = con.out.find("\n\nTag        Walk");
  ASSERT_NE(walked, std::string::npos) << con.out;
  EXPECT_NE(con.out.find("\nX: msg/x.sqd: the chain holds 0 messages, the header counts 4\n", walked), std::string::npos);
  EXPECT_EQ(con.out.substr(0, walked + 1),
            "Tag        Type          Number  Keep  Days  Base               Number  Keep  Days  Messages  Bytes\n"
            "RPT        pass-through       -     -     -\n"
            "MSGF       *.MSG              -     -     -\n"
            "LOCAL.ONE  Squish           100    10    30  found                 100    10    30         7    262\n"
            "X          Squish            1!    4!     0  DIFFERS                 2     0     0         4    262\n"
            "LONG       Squish             0     0     9  no base\n"
            "\n5 areas, 3 Squish areas, 2 bases found, 11 messages, 524 bytes\n"
            "DIFFERS: the base holds other limits than the configuration gives\n"
            "!: a limit Squish mishandles; the configuration holds it, Morvil never sets it\n"
            "\nX: Keep 4 is not at least 2 below Number 1: Squish would damage the base\n"
            "LONG: no base at msg/long.sqd\n");
}
