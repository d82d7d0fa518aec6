// The tags defined on several lines, found in one look with a filter that
// may mistake a tag for one seen before: held against a plain merge of
// every tag's lines, with a filter large enough for few mistakes and with
// one so small that it makes many.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "cfgfiles.h"
#include "fakeconsole.h"
#include "fakefs.h"
#include "pass.h"
#include "sqcfg.h"
#include "tags.h"
#include "text.h"
#include "walk.h"

namespace {

// What Squish reads for one tag from its lines in order, merged here by
// hand: limits from the last line with a word for each, the type from the
// last line that sets it, pass-through when any line says so.
struct merged {
  int lines = 0;
  basetype type = basetype::msg;
  bool passthru = false;
  unsigned given = 0;
  uint32_t limit[3] = {0, 0, 0};
};

void take(merged& m, const sqcfg& r) {
  ++m.lines;
  if (r.typed) m.type = r.type;
  m.passthru = m.passthru || r.passthru;
  const uint32_t values[3] = {r.number, r.keep, r.days};
  for (int i = 0; i < 3; ++i)
    if (r.given & (1u << i)) m.limit[i] = values[i];
  m.given |= r.given;
}

std::string text(const merged& m) {
  return std::to_string(m.lines) + " " + basetypename(m.type) + (m.passthru ? " passthru" : "") + " given " +
         std::to_string(m.given) + ": " + std::to_string(m.limit[0]) + " " + std::to_string(m.limit[1]) + " " +
         std::to_string(m.limit[2]);
}

std::string text(const tagreading& t) {
  merged m;
  m.lines = t.lines;
  m.type = t.type;
  m.passthru = t.passthru;
  m.given = t.given;
  m.limit[0] = t.number, m.limit[1] = t.keep, m.limit[2] = t.days;
  return text(m);
}

std::string text(const limitwords* w) {
  if (!w) return "none";
  return "given " + std::to_string(w->given) + ": " + std::to_string(w->number) + " " + std::to_string(w->keep) +
         " " + std::to_string(w->days);
}

// Lines of tags drawn from a few hundred, in both cases, with words that
// set limits, the type and pass-through.
std::vector<std::string> randomlines(std::mt19937& random, int count) {
  const char* words[] = {"-$m5", "-$m700", "-$s3", "-$d9", "-f", "-$", "-t2", "-0", "-p1:2/3", "1:2/3"};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    int tag = static_cast<int>(random() % 300);
    std::string line = std::string(random() % 2 ? "EchoArea " : "ECHOAREA ") + (random() % 2 ? "Area." : "AREA.") +
                       std::to_string(tag) + " c:\\msg\\a" + std::to_string(i);
    for (unsigned n = random() % 4; n > 0; --n) line += std::string(" ") + words[random() % 10];
    lines.push_back(line + "\r\n");
  }
  return lines;
}

// The look over lines, then two passes that meet them in order, as the
// group mode's pass and the line pass do, each checked against the plain
// merge. Counts the filter's mistakes into mistaken: tags defined once
// that it kept, and tags kept at their first line.
void holdagainstmerge(const std::vector<std::string>& lines, int filterlog, int& mistaken) {
  areatags tags(filterlog);
  std::map<std::string, merged> plain;
  std::map<std::string, std::vector<sqcfg>> bytag;
  std::vector<sqcfg> readings(lines.size());
  auto place = [](size_t i) { return lineplace{i % 3, i * 70}; };
  for (size_t i = 0; i < lines.size(); ++i) {
    sqcfg& r = readings[i];
    ASSERT_TRUE(r.seeset(lines[i]));
    std::string key = lower(r.areatag);
    bool first = plain.count(key) == 0;
    if (tags.see(r.areatag, place(i))) {
      tags.add(r);
      mistaken += first;
    }
    take(plain[key], r);
    bytag[key].push_back(r);
  }
  tags.settle();
  for (const auto& tag : plain)
    if (tag.second.lines == 1 && tags.kept(tag.first)) ++mistaken;

  for (int pass = 0; pass < 2; ++pass) {
    std::map<std::string, int> met;
    for (size_t i = 0; i < lines.size(); ++i) {
      const sqcfg& r = readings[i];
      std::string key = lower(r.areatag);
      int k = met[key]++;
      ASSERT_EQ(text(tags.of(r, place(i))), text(plain[key])) << "pass " << pass << ", line " << i << ": " << lines[i];
      merged behind;  // what the lines after line k set
      const std::vector<sqcfg>& all = bytag[key];
      for (size_t j = static_cast<size_t>(k) + 1; j < all.size(); ++j) take(behind, all[j]);
      limitwords expected{behind.given, behind.limit[0], behind.limit[1], behind.limit[2]};
      ASSERT_EQ(text(tags.after(key, k)), all.size() < 2 ? "none" : text(&expected)) << "line " << i;
    }
  }
}

TEST(Tags, OneLookMergesEveryTagAsAPlainMergeDoes) {
  std::mt19937 random(7);
  int mistaken = 0;
  for (int round = 0; round < 20; ++round) holdagainstmerge(randomlines(random, 400), 23, mistaken);
  EXPECT_LT(mistaken, 5);
}

// With a filter of one block of 512 bits, most tags are kept, many at
// their first line: every one must still merge as it should.
TEST(Tags, AFilterThatMistakesTagsStillMergesThemRight) {
  std::mt19937 random(11);
  int mistaken = 0;
  for (int round = 0; round < 20; ++round) holdagainstmerge(randomlines(random, 400), 9, mistaken);
  EXPECT_GT(mistaken, 1000);
}

// A configuration of repeated tags, some lines in an included file and
// some too long for Squish, run through the count and the line pass in
// each mode with a filter of filterlog bits: what the pass printed and
// every file it left.
std::string runpass(const std::string& main, const std::string& more, runsettings run, const std::string& input,
                    int filterlog) {
  fakefs fs;
  fs.put("squish.cfg", main);
  fs.put("more.cfg", more);
  fakeconsole con(input);
  configfiles cfg(fs);
  std::string why, result;
  int count = 0;
  areatags tags(filterlog);
  std::vector<std::string> group;
  if (!cfg.openmain("squish.cfg", why)) return "not opened: " + why;
  bool counted = run.allflag == runmode::group ? countgroup(con, cfg, run.tag, count, tags, group, why)
                                               : countarea(con, cfg, count, why, &tags);
  if (!counted) return "not counted: " + why;
  for (const std::string& tag : group) result += tag + " ";
  result += "\nstatus " + std::to_string(configpass(con, fs, run, cfg, tags)) + "\n" + con.out + con.errors;
  for (const auto& file : fs.contents()) result += "\n--- " + file.first + "\n" + file.second;
  return result;
}

// The filter's mistakes make no difference to what any mode writes: lines
// of a tag kept at its first line, tags kept though defined once, across
// an include and over lines read in pieces.
TEST(Tags, WhatEveryModeWritesDoesNotHangOnTheFiltersMistakes) {
  std::mt19937 random(3);
  std::vector<std::string> lines = randomlines(random, 240);
  lines[40] = "EchoArea AREA.7 c:\\msg\\long -$m4 " + std::string(5000, 'x') + "\r\n";
  lines[200] = "EchoArea AREA.7 c:\\msg\\long -$d5 " + std::string(5000, 'y') + "\r\n";
  std::string main, more;
  for (size_t i = 0; i < lines.size(); ++i) (i >= 100 && i < 180 ? more : main) += lines[i];
  main.insert(main.find("\n", main.size() / 2) + 1, "Include more.cfg\r\n");
  std::string perarea;
  for (size_t i = 0; i < lines.size(); ++i) perarea += "7\n\n\nx\n";

  runsettings all, single, group, byarea;
  all.allflag = runmode::all, all.num = 500, all.kep = 10, all.dys = 60;
  single.allflag = runmode::single, single.tag = "area.7";
  group.allflag = runmode::group, group.tag = "*7", group.num = 9, group.groupsets[0] = true;
  for (runsettings* run : {&all, &single, &group, &byarea}) run->cfgpath = "squish.cfg", run->writeflag = true;
  struct { const char* mode; runsettings run; std::string input; } modes[] = {
      {"all", all, ""}, {"single", single, "8\n\n\n"}, {"group", group, ""}, {"area by area", byarea, perarea}};
  for (const auto& m : modes) {
    std::string few = runpass(main, more, m.run, m.input, 23);
    EXPECT_NE(few.find("SQSET"), std::string::npos) << m.mode << few.substr(0, 2000);
    EXPECT_EQ(runpass(main, more, m.run, m.input, 9), few) << m.mode;
  }
}

// The group mode's reading again meets a tag's first line even when it is
// too long to hold: a pass-through word there keeps the area out.
TEST(Tags, AGroupMeetsATagsFirstLineReadInPieces) {
  for (int filterlog : {9, 23}) {
    fakefs fs;
    fs.put("squish.cfg", "EchoArea T7 c:\\msg\\t -0 " + std::string(5000, 'x') +
                             "\r\nEchoArea T7 c:\\msg\\t -$m3\r\nEchoArea T8 c:\\msg\\u -$m3\r\n");
    fakeconsole con("");
    configfiles cfg(fs);
    std::string why;
    ASSERT_TRUE(cfg.openmain("squish.cfg", why)) << why;
    areatags tags(filterlog);
    std::vector<std::string> group;
    int count = 0;
    ASSERT_TRUE(countgroup(con, cfg, "T*", count, tags, group, why)) << why;
    EXPECT_EQ(group, std::vector<std::string>{"T8"});
  }
}

// The count's look over squish.cfg on fs into tags: the number of areas.
int look(fakefs& fs, areatags& tags) {
  fakeconsole con("");
  configfiles cfg(fs);
  std::string why;
  EXPECT_TRUE(cfg.openmain("squish.cfg", why)) << why;
  int count = 0;
  EXPECT_TRUE(countarea(con, cfg, count, why, &tags)) << why;
  return count;
}

// The filter is sized for the files opened when the first area line is
// met, an included one too: with every tag defined once, few are kept.
TEST(Tags, AFilterSizedForTheIncludedFilesKeepsFewTags) {
  fakefs fs;
  std::string areas;
  for (int i = 0; i < 100000; ++i) areas += "EchoArea AREA." + std::to_string(i) + " c:\\msg\\area" + std::to_string(i) + "\r\n";
  fs.put("squish.cfg", "Include areas.cfg\r\n");
  fs.put("areas.cfg", areas);
  areatags tags;
  EXPECT_EQ(look(fs, tags), 100001);
  int kept = 0;
  for (int i = 0; i < 100000; ++i) kept += tags.kept("AREA." + std::to_string(i));
  EXPECT_LT(kept, 100);
}

// The reader's buffer is refilled from its start: a tag that lands where
// the last tag fetched ahead stood, of the same length, is still told by
// its own bytes. Here CCCC's first line starts the second fill at the
// place of BBBB's line, which was fetched ahead; CCCC has two lines.
TEST(Tags, ATagWhereAnotherStoodBeforeARefillIsReadByItsOwnBytes) {
  const size_t refill = (1 << 18) - 5;  // the first fill ends in CCCC's first line
  std::string config = "\nEchoArea BBBB c:\\b\r\n";
  while (config.size() + 1000 < refill) config += ";" + std::string(997, 'x') + "\r\n";
  config += ";" + std::string(refill - config.size() - 3, 'y') + "\r\n";
  const std::string first = " EchoArea CCCC c:\\c -$m5\r\n", second = "EchoArea CCCC c:\\c -$m7\r\n";
  const lineplace places[] = {{0, config.size()}, {0, config.size() + first.size()}};
  config += first + second;
  fakefs fs;
  fs.put("squish.cfg", config);
  areatags tags;
  EXPECT_EQ(look(fs, tags), 4);
  sqcfg r;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.seeset(i == 0 ? first : second));
    EXPECT_EQ(text(tags.of(r, places[i])), "2 Squish given 1: 7 0 0") << "line " << i;
  }
}

}  // namespace
