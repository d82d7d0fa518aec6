// The rewritten area line through the whole pass: in its own layout only
// the limit words change, a line whose limits stay is copied as it
// stands, and --canonical writes the fixed layout of sqcfg::arealine().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakefs.h"
#include "runmorvil.h"
#include "sqcfg.h"

namespace {

using namespace std::string_literals;

struct layoutrow {
  const char* shape;
  std::string line;  // one area line, its line end included
  const char* limits;  // the new Number, Keep and Days
  std::string kept;      // the line written in its own layout
  std::string canonical;  // the line written with --canonical
};

// Runs the pass over config with the limits for every area: in the
// universal mode, or area by area with each answer typed; gives the new
// squish.cfg (or areas.cfg, given include). reported receives what the run
// reported.
std::string runpass(const std::string& config, const std::string& limits, bool perarea, bool canonical,
                    std::string& reported, const std::string& include = "") {
  fakefs fs;
  fs.put("squish.cfg", config);
  if (!include.empty()) fs.put("areas.cfg", include);
  std::vector<std::string> args = {"squish.cfg"};
  if (!perarea) args.push_back("all");
  args.push_back("-w");
  if (canonical) args.push_back("--canonical");
  std::string input = limits;
  if (perarea) {
    // Each area line asks the three answers, then a key: enough for every
    // line.
    std::string answers;
    for (char c : limits) answers += c == ' ' ? '\n' : c;
    answers += "\nx";
    input.clear();
    for (size_t at = 0; (at = config.find('\n', at)) != std::string::npos; ++at) input += answers;
  }
  outcome got = runon(fs, args, input);
  reported = got.errors;
  EXPECT_EQ(got.status, exitok) << got.errors;
  return include.empty() ? fs.get("squish.cfg") : fs.get("areas.cfg");
}

// The limits a line gives, as "N K D".
std::string limitsof(const std::string& line) {
  sqcfg r;
  if (!r.seeset(line)) return "no area";
  return std::to_string(r.number) + " " + std::to_string(r.keep) + " " + std::to_string(r.days);
}

// 4,093 characters without the line end: 4,095 with Number 500.
const std::string nearlimit = "EchoArea T c:\\t -$m5 " + std::string(4066, 'x') + " 1:1/1\r\n";

// 126 words: two more would pass Squish's 127.
std::string wordsfor(int n) {
  std::string line = "EchoArea T c:\\t -$m5";
  for (int i = 0; i < n; ++i) line += " w";
  return line + "\r\n";
}
const std::string manywords = wordsfor(122);

const layoutrow rows[] = {
    {"aligned columns, longer value from the gap after it",
     "EchoArea FIDONEWS   c:\\f   -$m200   -$d60      1:234/1\r\n", "1000 0 60",
     "EchoArea FIDONEWS   c:\\f   -$m1000  -$d60      1:234/1\r\n",
     "Echoarea FIDONEWS c:\\f  -$m1000  -$d60      1:234/1\r\n"},
    {"one blank after the value: the line grows",
     "EchoArea B c:\\b -$m200 -$d60      1:234/1\r\n", "1000 0 60",
     "EchoArea B c:\\b -$m1000 -$d60      1:234/1\r\n",
     "Echoarea B c:\\b  -$m1000  -$d60      1:234/1\r\n"},
    {"shorter value gives to the gap after it",
     "EchoArea B c:\\b -$m200 -$d600     1:234/1\r\n", "200 0 60",
     "EchoArea B c:\\b -$m200 -$d60      1:234/1\r\n",
     "Echoarea B c:\\b  -$m200  -$d60     1:234/1\r\n"},
    {"a gap that holds a TAB is never changed",
     "EchoArea RU.JNODE\tK:\\POST\\RU\\JNODE\t-$ -$d60\t  2:5020/828\r\n", "0 0 600",
     "EchoArea RU.JNODE\tK:\\POST\\RU\\JNODE\t-$ -$d600\t  2:5020/828\r\n",
     "Echoarea RU.JNODE K:\\POST\\RU\\JNODE  -$ -$d600   2:5020/828\r\n"},
    {"lower case keyword, LF, a limit inserted after the last flag",
     "echoarea local c:\\l -p1 -$ 1:1/1 -x\n", "500 0 30",
     "echoarea local c:\\l -p1 -$ -$m500 -$d30 1:1/1 -x\n",
     "Echoarea local c:\\l  -p1 -$ -$m500  -$d30 1:1/1 -x\n"},
    {"upper case keyword and /$M spellings keep their spelling",
     "ECHOAREA T c:\\t /$M200 /$D30 1:1/1\r\n", "300 0 7",
     "ECHOAREA T c:\\t /$M300 /$D7 1:1/1\r\n",
     "Echoarea T c:\\t  -$m300  -$d7 1:1/1\r\n"},
    {"a limit set twice: the last word gets the value",
     "EchoArea T c:\\t -$m100 -$m200 1:1/1\r\n", "50 0 0",
     "EchoArea T c:\\t -$m100 -$m50 1:1/1\r\n",
     "Echoarea T c:\\t  -$m50 1:1/1\r\n"},
    {"a limit set twice, removed: both words go, a bare -$ stays",
     "EchoArea T c:\\t -$m100 -$m200 1:1/1\r\n", "0 0 0",
     "EchoArea T c:\\t -$ 1:1/1\r\n",
     "Echoarea T c:\\t  -$ 1:1/1\r\n"},
    {"limits after a link: new ones after the last limit word",
     "EchoArea T c:\\t -$m200 1:123/456 -$d30\r\n", "200 5 30",
     "EchoArea T c:\\t -$m200 1:123/456 -$d30 -$s5\r\n",
     "Echoarea T c:\\t  -$m200  -$s5  -$d30 1:123/456\r\n"},
    {"the first word after the path removed with the gap after it",
     "EchoArea T c:\\t   -$m200   1:123/456 -$d30\r\n", "0 0 30",
     "EchoArea T c:\\t            1:123/456 -$d30\r\n",
     "Echoarea T c:\\t  -$d30 1:123/456\r\n"},
    {"a bare -$ with limits inserted after it",
     "EchoArea T c:\\t -$ 1:1/1\r\n", "500 0 30",
     "EchoArea T c:\\t -$ -$m500 -$d30 1:1/1\r\n",
     "Echoarea T c:\\t  -$ -$m500  -$d30 1:1/1\r\n"},
    {"no flags: the new words after the path, from its gap",
     "EchoArea T c:\\t        1:1/1 -$\r\n", "500 0 0",
     "EchoArea T c:\\t -$m500 1:1/1 -$\r\n",
     "Echoarea T c:\\t  -$m500 1:1/1 -$\r\n"},
    {"a comment after ';'",
     "EchoArea T c:\\t -$m200 1:1/1 ; was -$m500\r\n", "1000 0 0",
     "EchoArea T c:\\t -$m1000 1:1/1 ; was -$m500\r\n",
     "Echoarea T c:\\t  -$m1000 1:1/1 ; was -$m500\r\n"},
    {"text after a NUL",
     "EchoArea T c:\\t -$m5\0 -$d3 junk\r\n"s, "7 0 0",
     "EchoArea T c:\\t -$m7\0 -$d3 junk\r\n"s,
     "Echoarea T c:\\t  -$m7 \0 -$d3 junk\r\n"s},
    {"no line end",
     "EchoArea T c:\\t -$m5 1:1/1", "50 0 0",
     "EchoArea T c:\\t -$m50 1:1/1",
     "Echoarea T c:\\t  -$m50 1:1/1"},
    {"removed in the middle: the gap after it gets the room",
     "EchoArea B c:\\b -$m200 -$d60      1:234/1\n", "200 0 0",
     "EchoArea B c:\\b -$m200            1:234/1\n",
     "Echoarea B c:\\b  -$m200      1:234/1\n"},
    {"all removed: a bare -$ in the place of the last",
     "EchoArea T c:\\t   -$m5  -$s2  -$d3   1:1/1\r\n", "0 0 0",
     "EchoArea T c:\\t               -$     1:1/1\r\n",
     "Echoarea T c:\\t  -$ 1:1/1\r\n"},
    {"a removal that leaves a lone CR last keeps the LF line end",
     "EchoArea X p -$ 3\r -$d5\n", "0 0 0",
     "EchoArea X p -$ 3\r \n",
     "Echoarea X p  -$ 3\r \n"},
    {"a word that begins with a backspace never follows the path",
     "EchoArea X p -$m5 \b-x -$gA\n", "0 0 0",
     "EchoArea X p -$ \b-x -$gA\n",
     "Echoarea X p  -$ \b-x -$gA\n"},
    {"a line that would pass 4,095 characters is left as it stands",
     nearlimit, "50000 0 0", nearlimit, nearlimit},
    {"a line that would pass 127 words is left as it stands", manywords, "5 2 3", manywords, manywords},
    {"a line that reaches 4,095 characters",
     nearlimit, "500 0 0", "EchoArea T c:\\t -$m500 " + std::string(4066, 'x') + " 1:1/1\r\n",
     nearlimit},
};

TEST(Layout, OnlyTheLimitWordsChangeThroughThePass) {
  const std::string head = "Address 1:234/5\r\n", tail = "; end\r\n";
  for (const layoutrow& row : rows) {
    for (bool perarea : {false, true}) {
      for (bool canonical : {false, true}) {
        SCOPED_TRACE(std::string(row.shape) + (perarea ? ", area by area" : ", universal") +
                     (canonical ? ", --canonical" : ""));
        std::string reported;
        std::string got = runpass(head + row.line + tail, row.limits, perarea, canonical, reported);
        EXPECT_EQ(got, head + (canonical ? row.canonical : row.kept) + tail);
        bool left = (canonical ? row.canonical : row.kept) == row.line && limitsof(row.line) != row.limits;
        EXPECT_EQ(reported.find("left unchanged") != std::string::npos, left) << reported;
        // The same line with its own limits is copied as it stands.
        if (canonical) continue;
        EXPECT_EQ(runpass(head + row.line + tail, limitsof(row.line), perarea, false, reported),
                  head + row.line + tail);
      }
    }
  }
}

// Repeated tags and included files follow the same rule; the lines of a
// tag that Squish reads as before are not touched.
TEST(Layout, RepeatedTagsAndIncludedFiles) {
  const std::string dup = "EchoArea DUP  c:\\d  -$m5    1:1/1\r\nEchoArea DUP  c:\\d  -$d7    1:1/2\r\n";
  struct {
    const char* shape;
    std::string config, include, limits, kept, canonical;
  } cases[] = {
      // No limit changes: -w leaves the file as it is in either layout.
      {"a repeated tag whose reading stays", dup, "", "5 0 7", dup, dup},
      {"a repeated tag with a new Number", dup, "", "60 0 7",
       "EchoArea DUP  c:\\d  -$m60 -$d7    1:1/1\r\nEchoArea DUP  c:\\d  -$d7 -$m60    1:1/2\r\n",
       "Echoarea DUP c:\\d  -$m60  -$d7    1:1/1\r\nEchoarea DUP c:\\d  -$m60  -$d7    1:1/2\r\n"},
      {"an included file", "include areas.cfg\r\n", "EchoArea INC\tc:\\i  -$d30  1:1/1\n", "0 0 300",
       "EchoArea INC\tc:\\i  -$d300 1:1/1\n", "Echoarea INC c:\\i  -$d300  1:1/1\n"},
  };
  for (auto& c : cases) {
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(std::string(c.shape) + (canonical ? ", --canonical" : ""));
      std::string reported;
      EXPECT_EQ(runpass(c.config, c.limits, false, canonical, reported, c.include), canonical ? c.canonical : c.kept);
      EXPECT_EQ(reported, "");
    }
  }
}

}  // namespace
