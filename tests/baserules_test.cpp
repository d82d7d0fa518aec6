#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "baserules.h"
#include "basewalk.h"
#include "fakefs.h"
#include "sqdframes.h"

namespace {

// Noon on 2026-06-15, local time, as the clock of every Days case.
std::time_t noon() {
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 5, t.tm_mday = 15, t.tm_hour = 12, t.tm_isdst = -1;
  return std::mktime(&t);
}

// What the walk of b hands the rules: the outlook with the tosser's and
// the header's limits.
struct walked {
  basewalk walk;
  outlook out;
};
walked look(const testbase& b, const baselimits& configured, std::time_t now = noon()) {
  fakefs fs;
  fs.put("a.sqd", b.sqd());
  fs.put("a.sqi", b.sqi());
  baselimits header{b.number, b.keep, b.days};
  uint32_t count = uint32_t(b.messages.size());
  forecast f(tosslimits(configured, header), header, count, packcutoff(header.days, now));
  walked w;
  w.walk = walkbase(fs, "a.sqd", [&f](const walkedmessage& m) { f.see(m); });
  w.out = f.result();
  return w;
}

testbase plain(size_t count, uint32_t number, uint32_t keep = 0, uint32_t days = 0) {
  testbase b;
  b.number = number, b.keep = keep, b.days = days;
  b.messages.assign(count, testmessage{});
  return b;
}

TEST(BaseRules, TheTosserWritesTheConfigurationsNonZeroLimits) {
  struct row {
    baselimits configured, header, written;
  } rows[] = {
      {{500, 10, 60}, {0, 0, 0}, {500, 10, 60}},
      {{0, 0, 0}, {200, 5, 30}, {200, 5, 30}},  // a limit Squish never clears
      {{300, 0, 0}, {200, 5, 30}, {300, 5, 30}},
      {{0, 70000, 0}, {0, 0, 0}, {0, 4464, 0}},  // Keep in msgapi's 16-bit word
      {{0, 0, 65536 + 7}, {0, 0, 0}, {0, 0, 7}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.configured.number) + " " + std::to_string(r.configured.keep) + " " +
                 std::to_string(r.configured.days));
    baselimits l = tosslimits(r.configured, r.header);
    EXPECT_EQ(l.number, r.written.number);
    EXPECT_EQ(l.keep, r.written.keep);
    EXPECT_EQ(l.days, r.written.days);
  }
}

TEST(BaseRules, WhatGoesAtTheNextToss) {
  struct row {
    uint64_t messages;
    uint32_t number, keep;
    uint64_t first, count;
  } rows[] = {
      {1234, 0, 0, 0, 0},         // no Number
      {499, 500, 0, 0, 0},        // below Number
      {500, 500, 0, 0, 1},        // at Number: the oldest makes room
      {1234, 500, 0, 0, 735},     // above: 499 stay beside the new one
      {1234, 500, 10, 10, 735},   // Keep's first ten stay
      {10, 5, 10, 0, 0},          // no more than Keep
      {20, 5, 10, 10, 10},        // Number below Keep: all after Keep go
      {20, 11, 10, 10, 10},       // Number at Keep + 1 reaches the newest
      {70000, 69000, 65546, 10, 1001},  // Keep taken in 16 bits
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.messages) + " " + std::to_string(r.number) + " " + std::to_string(r.keep));
    span s = tossspan(r.messages, {r.number, r.keep, 0});
    EXPECT_EQ(s.count, r.count);
    if (r.count > 0) {
      EXPECT_EQ(s.first, r.first);
    }
  }
}

TEST(BaseRules, WhatGoesAtTheNextPackByCount) {
  struct row {
    uint32_t messages, number, keep;
    uint64_t removed;
    uint64_t first;  // the first position removed
  } rows[] = {
      {10, 0, 0, 0, 0},
      {10, 12, 0, 0, 0},
      {10, 10, 0, 0, 0},
      {10, 4, 0, 6, 0},
      {10, 4, 2, 6, 2},
      {10, 4, 20, 0, 0},
      {70000, 60000, 0, 10000 + 4464, 0},   // the 16-bit counter comes round again
      {10, 2147483648u, 0, 0, 0},           // Number 2^31 wraps the sum below zero
      {10, 467, 2147483653u, 10, 0},        // a Keep of 2^31 or more is negative
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.messages) + " " + std::to_string(r.number) + " " + std::to_string(r.keep));
    uint64_t removed = 0, first = UINT64_MAX;
    for (uint64_t p = 0; p < r.messages; ++p) {
      if (!packremoves(p, r.messages, {r.number, r.keep, 0}, datekey(dosdate(2026, 6, 1)), 0)) continue;
      ++removed;
      first = std::min(first, p);
    }
    EXPECT_EQ(removed, r.removed);
    if (r.removed > 0) {
      EXPECT_EQ(first, r.first);
    }
  }
}

TEST(BaseRules, TossAndPackOnAWalkedBase) {
  struct row {
    const char* what;
    size_t count;
    uint32_t number, keep, configured;
    uint64_t toss, pack;
  } rows[] = {
      {"Number below the count", 1234, 500, 0, 0, 735, 734},
      {"Number at the count", 500, 500, 0, 0, 1, 0},
      {"Number above the count", 400, 500, 0, 0, 0, 0},
      {"with Keep", 1234, 500, 100, 0, 735, 734},
      {"the configuration's Number at the toss, the header's at the pack", 1234, 0, 0, 1000, 235, 0},
      {"70,000 messages, Number 60,000", 70000, 60000, 0, 0, 10001, 14464},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    walked w = look(plain(r.count, r.number, r.keep), {r.configured, 0, 0});
    EXPECT_EQ(w.walk.broken, "");
    EXPECT_EQ(w.out.toss, r.toss);
    EXPECT_EQ(w.out.pack, r.pack);
  }
}

TEST(BaseRules, DaysGoesByTheDateSqpackUses) {
  uint32_t old = dosdate(2026, 5, 1, 8), recent = dosdate(2026, 6, 10, 8);
  uint32_t in1980 = dosdate(1980, 3, 3);
  struct row {
    const char* what;
    testmessage m;
    bool gone30;    // with Days 30
    bool goneneg;   // with Days 40000, read as negative
  } rows[] = {
      {"arrived long ago", {0, recent, old}, true, false},
      {"arrived lately", {0, old, recent}, false, false},
      {"only a date written, old", {0, old, 0}, true, false},
      {"only a date written, recent", {0, recent, 0}, false, false},
      {"arrived in 1980: the date written counts", {0, recent, in1980}, false, false},
      {"arrived in 1980, written long ago", {0, old, in1980}, true, false},
      {"no date", {0, 0, 0}, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (uint32_t days : {30u, 40000u}) {
      SCOPED_TRACE(days);
      testbase b = plain(0, 0, 0, days);
      b.messages = {r.m};
      walked w = look(b, {});
      EXPECT_EQ(w.out.pack, (days == 30 ? r.gone30 : r.goneneg) ? 1u : 0u);
      EXPECT_EQ(w.out.aged, w.out.pack);
      EXPECT_EQ(w.out.toss, 0u) << "Days plays no part at the toss";
    }
  }
  // Keep holds the oldest against their age too.
  testbase b = plain(0, 0, 2, 30);
  b.messages.assign(5, testmessage{0, old, old});
  EXPECT_EQ(look(b, {}).out.pack, 3u);
}

TEST(BaseRules, TheOldestDateAndItsText) {
  testbase b;
  b.messages = {{0, dosdate(2026, 6, 1), 0}, {0, 0, 0}, {0, dosdate(2030, 1, 1), dosdate(2025, 12, 24, 23, 59, 58)},
                {0, dosdate(2025, 12, 25), dosdate(1980, 1, 2)}};
  outlook out = look(b, {}).out;
  EXPECT_EQ(out.oldest, datekey(dosdate(2025, 12, 24, 23, 59, 58)));
  EXPECT_EQ(datetext(out.oldest), "2025-12-24");
  EXPECT_EQ(datetext(0), "-");
  EXPECT_EQ(look(plain(3, 0), {}).out.oldest, 0u);
  EXPECT_LT(datekey(dosdate(2025, 12, 24, 23, 59, 56)), datekey(dosdate(2025, 12, 24, 23, 59, 58)));
  EXPECT_LT(datekey(dosdate(2025, 12, 31, 23)), datekey(dosdate(2026, 1, 1)));
}

TEST(BaseRules, UnsentLocalMail) {
  struct row {
    uint32_t attributes;
    bool unsent;
  } rows[] = {
      {0x100, true}, {0x301, true}, {0x108, false}, {0x10100, false}, {0x10000, false}, {0, false}, {0x8, false},
  };
  for (const row& r : rows) EXPECT_EQ(unsentlocal(r.attributes), r.unsent) << std::hex << r.attributes;

  // Three of the five oldest are unsent local; the toss takes the oldest
  // five, the pack (Number 6 in the header) the oldest four.
  testbase b = plain(10, 6);
  uint32_t attrs[] = {0x100, 0x108, 0x100, 0x10100, 0x100, 0x100, 0x100, 0, 0, 0};
  for (size_t i = 0; i < 10; ++i) b.messages[i].attributes = attrs[i];
  outlook out = look(b, {6, 0, 0}).out;
  EXPECT_EQ(out.toss, 5u);
  EXPECT_EQ(out.tossunsent, 3u);
  EXPECT_EQ(out.pack, 4u);
  EXPECT_EQ(out.packunsent, 2u);
}

TEST(BaseRules, ThePackGivesBackFreedFramesSlackAndWhatItRemoves) {
  testbase b;
  b.messages = {{0, 0, 0, 100, 0}, {0, 0, 0, 50, 30}, {0, 0, 0, 0, 7}};
  b.freed = {200, 12};
  walked kept = look(b, {});
  uint64_t size = b.sqd().size();
  EXPECT_EQ(kept.out.pack, 0u);
  EXPECT_EQ(size - kept.out.keptbytes, (28 + 200) + (28 + 12) + 30 + 7u);
  EXPECT_EQ(size - kept.out.keptbytes, kept.walk.freebytes + kept.walk.slack);
  b.number = 2;  // the oldest goes too: its frame header, message header and text
  walked packed = look(b, {});
  EXPECT_EQ(packed.out.pack, 1u);
  EXPECT_EQ(size - packed.out.keptbytes, (28 + 200) + (28 + 12) + 30 + 7u + 28 + 238 + 100);
}

}  // namespace
