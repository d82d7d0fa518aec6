// The checksum journals and their copies are checked by, and the journal's
// text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "checksum.h"
#include "journal.h"

// Whatever pieces a file is written or read in, its sum is the same; a
// sum taken of a copy cut short, or with any one bit changed, differs.
TEST(Checksum, PiecesOfAnySizeGiveOneSumAndEveryBitCounts) {
  std::mt19937_64 random(7);
  for (size_t size : {0, 1, 7, 8, 31, 32, 33, 63, 64, 100, 1000}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (char& c : text) c = char(random());
    uint64_t whole = checksum(text.data(), text.size());
    for (size_t most : {1, 3, 8, 31, 33}) {
      bytesum sum;
      for (size_t at = 0; at < size;) {
        size_t n = std::min(size - at, 1 + size_t(random() % most));
        sum.add(text.data() + at, n);
        at += n;
      }
      EXPECT_EQ(sum.value(), whole) << most;
      EXPECT_EQ(sum.size(), size);
    }
    if (size > 0) {
      EXPECT_NE(checksum(text.data(), size - 1), whole);
    }
    for (size_t bit = 0; bit < 8 * size; ++bit) {
      std::string changed = text;
      changed[bit / 8] = char(changed[bit / 8] ^ (1 << bit % 8));
      EXPECT_NE(checksum(changed.data(), changed.size()), whole) << bit;
    }
  }
}

// A journal's steps come back as they were written, a copy told by its
// checksum or, where it is a second name of a file, by its time (which may
// be before 1970); a journal changed anywhere is no journal.
TEST(Journal, StepsComeBackAsWrittenAndAChangedJournalIsNone) {
  std::vector<journalstep> steps(3);
  steps[0].dest = "/cfg/squish.cfg.bak", steps[0].copy = "/cfg/.morvil-1", steps[0].linked = true;
  steps[0].size = 12, steps[0].mtime = -1234567890123, steps[0].volume = 5, steps[0].index = 6;
  steps[0].old = "/cfg/.morvil-2";
  steps[1].dest = "/cfg/with\ttab%\r\nand a line end.cfg", steps[1].copy = "/cfg/.morvil-3", steps[1].size = 99;
  steps[1].sum = 0xfedcba9876543210ull, steps[1].volume = 5, steps[1].index = 7;
  steps[2].dest = "/work/setsq.bat", steps[2].copy = "/work/.morvil-4", steps[2].sum = 1;
  steps[2].wasvolume = 8, steps[2].wasindex = 9;
  std::string text = encodejournal(steps);
  std::vector<journalstep> back;
  ASSERT_TRUE(decodejournal(text, back));
  ASSERT_EQ(back.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].dest, steps[i].dest);
    EXPECT_EQ(back[i].copy, steps[i].copy);
    EXPECT_EQ(back[i].linked, steps[i].linked);
    EXPECT_EQ(back[i].size, steps[i].size);
    EXPECT_EQ(back[i].linked ? back[i].mtime : int64_t(back[i].sum), steps[i].linked ? steps[i].mtime : int64_t(steps[i].sum));
    EXPECT_EQ(back[i].volume, steps[i].volume);
    EXPECT_EQ(back[i].index, steps[i].index);
    EXPECT_EQ(back[i].old, steps[i].old);
    EXPECT_EQ(back[i].wasvolume, steps[i].wasvolume);
    EXPECT_EQ(back[i].wasindex, steps[i].wasindex);
  }
  for (size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] = changed[at] == '1' ? '2' : '1';
    EXPECT_FALSE(decodejournal(changed, back)) << at;
  }
}
