#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "fakeconsole.h"
#include "fakefs.h"
#include "fastline.h"
#include "morvil.h"
#include "twoways.h"

namespace {

using verdict = fastline::verdict;
using namespace std::string_literals;

// The limit sets the ways are compared with: every limit, some left out,
// the largest.
const uint32_t limitsets[][3] = {{500, 10, 60}, {0, 0, 1}, {4294967294u, 0, 65534}, {1, 1, 0}};

// Compares the ways on line with every limit set, in both layouts; the
// verdict of the first.
verdict compare(const std::string& line, const std::string& where) {
  verdict first = verdict::general;
  for (bool canonical : {false, true}) {
    for (const auto& l : limitsets) {
      verdict taken;
      const char* differs = waysdiffer(line, l[0], l[1], l[2], taken, canonical);
      EXPECT_EQ(differs, nullptr) << (differs ? differs : "") << " (" << where << ") for [" << line << "] with "
                                  << l[0] << " " << l[1] << " " << l[2] << (canonical ? " canonical" : "");
      if (&l == &limitsets[0] && !canonical) first = taken;
    }
  }
  return first;
}

const char* name(verdict v) {
  return v == verdict::general ? "general" : v == verdict::copied ? "copied" : "rewritten";
}

TEST(Fastline, TakesTheCommonShapesAndLeavesTheUnusualOnes) {
  const std::string longtext(3790, 'x');
  std::string manywords = "EchoArea T p -$";
  for (int i = 0; i < 60; ++i) manywords += " 1:2/3";
  struct row {
    std::string line;
    verdict taken;
  } rows[] = {
      {"EchoArea AREA.000001 d:\\msgs\\area000001 -$ -$m101 -$d60 1:234/5 1:234/1\r\n", verdict::rewritten},
      {"EchoArea AREA1  c:\\msg\\area1 -$m101 -$s50 -$d30 1:234/1 1:234/97\r\n", verdict::rewritten},
      {"EchoArea AREA1\tK:\\POST\\AREA1\t-$ -$d60\t 2:5020/828 2:5020/828.1\r\n", verdict::rewritten},
      {"EchoArea AREA2 c:\\msg\\area2 -p1:234/5 -$m500 1:234/1 7 9 ; note\r\n", verdict::rewritten},
      {"   echoarea T p -$m5 1:1/1 -$d3 2:2/2\n", verdict::rewritten},
      {"EchoArea T p -$", verdict::rewritten},
      {"EchoArea T p -$ ;c\0\b\r -$d3\r\n"s, verdict::rewritten},
      {"EchoArea T p /$gA -$n\"Long name\"\n", verdict::rewritten},
      {manywords + "\r\n", verdict::rewritten},
      {manywords + " 1:2/3\r\n", verdict::general},
      {"EchoArea T p -$ " + longtext + "\r\n", verdict::general},
      // No area line, or no Squish base: copied as it is.
      {"EchoArea AREA3 c:\\msg\\area3 1:234/1\r\n", verdict::copied},
      {"; generated for the benchmark\r\n", verdict::copied},
      {"Address 1:234/5\r\n", verdict::copied},
      {"EchoArea T ;p -$\r\n", verdict::copied},
      {"EchoAreas T p -$\r\n", verdict::copied},
      {"\r\n", verdict::copied},
      {"", verdict::copied},
      // The parser's other rules: control characters, type words and
      // pass-through areas go the general way.
      {"EchoArea T\bp -$\r\n", verdict::general},
      {"EchoArea T p -$\0 -$d3\r\n"s, verdict::general},
      {"EchoArea T p -$ 1:2/3\r -$d3\r\n", verdict::general},
      {"EchoArea T p -$\r", verdict::general},
      {"EchoArea T p -f -$\r\n", verdict::general},
      {"EchoArea T p -$ -T2\r\n", verdict::general},
      {"EchoArea T p -$ -0\r\n", verdict::general},
      {"EchoArea T p -$ #1:2/3\r\n", verdict::general},
  };
  for (const row& r : rows) EXPECT_STREQ(name(compare(r.line, "table")), name(r.taken)) << "[" << r.line << "]";
}

TEST(Fastline, AgreesWithTheGeneralWayOnTheFuzzCorpus) {
  ASSERT_FALSE(corpus.empty());
  for (size_t f = 0; f < corpus.size(); ++f) {
    // Each line as the reader hands it over, and as an area line's rest,
    // as the fuzz target takes it.
    const std::string& text = corpus[f];
    for (size_t at = 0; at < text.size();) {
      size_t nl = text.find('\n', at);
      size_t end = nl == std::string::npos ? text.size() : nl + 1;
      std::string line = text.substr(at, end - at);
      compare(line, "corpus file " + std::to_string(f));
      compare("EchoArea " + line, "corpus file " + std::to_string(f));
      at = end;
    }
  }
}

// Lines of every shape the parser knows, from a pool of the words that
// mean something to it, with every gap, comment and line end.
TEST(Fastline, AgreesWithTheGeneralWayOnEveryShape) {
  const std::vector<std::string> pool = {"-$",    "/$",   "-$m5", "-$M",   "/$s7", "-$d-3", "-$D99999", "-$x",
                                         "-p1:2", "1:2/3", "-",   "/",     "#x",   "-0",    "-f",       "-t2",
                                         "-T1",   "x;y",  "-$m\v5", "a\bb", "\bz",  "w\r",   "\0"s};
  // Tags and paths of every length class the rewrite copies by.
  const std::vector<std::string> heads = {"EchoArea T p", " echoarea\tT\tp", "ECHOAREA T  p", "EchoArea T",
                                          "EchoArea AREA.12345 c:\\msg\\area12345",
                                          "EchoArea " + std::string(25, 'T') + " " + std::string(27, 'p'),
                                          "EchoArea " + std::string(40, 'T') + " " + std::string(70, 'p')};
  const std::vector<std::string> gaps = {" ", "\t", "  ", " \t "};
  const std::vector<std::string> comments = {"", " ; c", ";", "; -$m5 \b"};
  const std::vector<std::string> ends = {"\r\n", "\n", "", "\r", "\r\r\n", " \r\n"};
  std::vector<std::vector<size_t>> sequences = {{}};
  for (size_t a = 0; a < pool.size(); ++a) {
    sequences.push_back({a});
    for (size_t b = 0; b < pool.size(); ++b) {
      sequences.push_back({a, b});
      for (size_t c = 0; c < pool.size(); ++c) sequences.push_back({a, b, c});
    }
  }
  size_t taken[3] = {0, 0, 0}, shape = 0;
  for (const auto& seq : sequences) {
    // Every gap, comment and line end with the shorter sequences; with the
    // longer ones one of each in turn.
    size_t combos = seq.size() < 3 ? gaps.size() * comments.size() * ends.size() : 1;
    for (size_t c = 0; c < combos; ++c, ++shape) {
      size_t pick = seq.size() < 3 ? c : shape;
      const std::string& gap = gaps[pick % gaps.size()];
      std::string line = heads[shape % heads.size()];
      for (size_t w : seq) line += gap + pool[w];
      line += comments[pick / gaps.size() % comments.size()];
      line += ends[pick / gaps.size() / comments.size() % ends.size()];
      ++taken[static_cast<int>(compare(line, "shape " + std::to_string(shape)))];
    }
  }
  // Each way sees a good share of the shapes.
  for (size_t n : taken) EXPECT_GT(n, shape / 20);
}

// The fast path tells a new limit from a new layout: with -w only a new
// limit replaces the configuration.
TEST(Fastline, OnlyANewLimitReplacesTheConfiguration) {
  const std::string config = "EchoArea A c:\\a -$m4 -$s2 -$d3 1:1/1\r\nEchoArea B c:\\b /$D3 -$s2 /$M4 1:1/2\r\n";
  struct {
    const char* answers;
    bool replaced;
  } rows[] = {{"4 2 3", false}, {"4 2 4", true}, {"0 2 3", true}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.answers);
    fakefs fs;
    fs.put("squish.cfg", config);
    fakeconsole con(row.answers);
    ASSERT_EQ(morvil(con, fs, {"squish.cfg", "all", "-w"}), exitok) << con.errors;
    EXPECT_EQ(fs.get("squish.cfg") != config, row.replaced);
    EXPECT_EQ(fs.has("squish.cfg.bak"), row.replaced);
    // A run that changes no limit leaves setsq.bat as it is too.
    EXPECT_EQ(fs.has("setsq.bat"), row.replaced);
  }
}

}  // namespace
