// The test-base writer against offsets worked out by hand from Squish's
// layout, so that a fault in the writer shows here and not as a puzzling
// failure in the tests that use it.
#include <gtest/gtest.h>

#include <string>

#include "sqdwriter.h"

namespace {

using sqdw::field;

TEST(SqdWriter, DosDateFields) {
  // 2026-12-01 13:45:30: date 1 | 12 << 5 | 46 << 9, time 15 | 45 << 5 | 13 << 11.
  EXPECT_EQ(sqdw::dosdate(2026, 12, 1, 13, 45, 30), 0x6DAF5D81u);
  EXPECT_EQ(sqdw::dosdate(1980, 1, 1), 0x21u);
}

// Three frames: a message (msg_length 238 + 11 = 249), a freed frame of 300
// bytes, a message with 10 bytes of slack. Frames at 256, 533 and 861; the
// file ends at 1148.
sqdw::base threeframes() {
  sqdw::base b;
  b.number = 100;
  b.keep = 5;
  b.days = 30;
  b.frames = {sqdw::message(sqdw::dosdate(2026, 12, 1), sqdw::dosdate(2026, 12, 2), sqdw::attr_local),
              sqdw::freed(300), sqdw::message(0, sqdw::dosdate(2026, 12, 3))};
  b.frames[2].slack = 10;
  return b;
}

TEST(SqdWriter, HeaderAndChains) {
  std::string s = sqdw::sqd(threeframes());
  ASSERT_EQ(s.size(), 1148u);
  struct {
    size_t at;
    int size;
    uint32_t want;
    const char* what;
  } rows[] = {
      {0, 2, 256, "len"},           {4, 4, 2, "num_msg"},        {8, 4, 2, "high_msg"},
      {12, 4, 5, "Keep"},           {20, 4, 3, "uid"},           {104, 4, 256, "begin_frame"},
      {108, 4, 861, "last_frame"},  {112, 4, 533, "free_frame"}, {116, 4, 533, "last_free_frame"},
      {120, 4, 1148, "end_frame"},  {124, 4, 100, "Number"},     {128, 2, 30, "Days"},
      {130, 2, 28, "sz_sqhdr"},
      // The first message: linked to the third frame, 249 bytes used of 249.
      {256, 4, 0xAFAE4453, "id 1"}, {260, 4, 861, "next 1"},     {264, 4, 0, "prev 1"},
      {268, 4, 249, "frame_length 1"}, {272, 4, 249, "msg_length 1"}, {280, 2, 0, "type 1"},
      {284, 4, 0x100, "attr 1"},    {284 + 164, 4, 0x5D81, "written 1"}, {284 + 168, 4, 0x5D82, "arrived 1"},
      {284 + 214, 4, 1, "umsgid 1"},
      // The freed frame: alone on the free chain.
      {533, 4, 0xAFAE4453, "id free"}, {537, 4, 0, "next free"}, {541, 4, 0, "prev free"},
      {545, 4, 300, "frame_length free"}, {557, 2, 1, "type free"},
      // The second message: slack of 10.
      {865, 4, 0, "next 2"},        {869, 4, 256, "prev 2"},     {873, 4, 259, "frame_length 2"},
      {877, 4, 249, "msg_length 2"}, {889 + 164, 4, 0, "written 2"}, {889 + 168, 4, 0x5D83, "arrived 2"},
      {889 + 214, 4, 2, "umsgid 2"},
  };
  for (const auto& row : rows) EXPECT_EQ(field(s, row.at, row.size), row.want) << row.what;
  EXPECT_EQ(s.substr(284 + 4, 6), std::string("Sysop\0", 6));
  EXPECT_EQ(s.substr(284 + 238, 11), "A message.\r");
}

TEST(SqdWriter, ChainOrderOtherThanFileOrder) {
  sqdw::base b = threeframes();
  b.order = {1, 0};  // the message at 861 came first
  std::string s = sqdw::sqd(b);
  EXPECT_EQ(field(s, 104, 4), 861u);
  EXPECT_EQ(field(s, 108, 4), 256u);
  EXPECT_EQ(field(s, 865, 4), 256u);  // 861's next
  EXPECT_EQ(field(s, 260, 4), 0u);    // 256's next
  EXPECT_EQ(field(s, 264, 4), 861u);  // 256's prev
  std::string i = sqdw::sqi(b);
  ASSERT_EQ(i.size(), 24u);
  EXPECT_EQ(field(i, 0, 4), 861u);
  EXPECT_EQ(field(i, 12, 4), 256u);
  EXPECT_EQ(sqdw::messageoffsets(b), (std::vector<uint32_t>{861, 256}));
}

TEST(SqdWriter, IndexWholeShortPaddedOrNone) {
  struct {
    long index;
    size_t size;
  } rows[] = {{sqdw::base::whole, 24}, {1, 12}, {64, 768}, {sqdw::base::noindex, 0}};
  for (const auto& row : rows) {
    sqdw::base b = threeframes();
    b.index = row.index;
    std::string i = sqdw::sqi(b);
    EXPECT_EQ(i.size(), row.size) << row.index;
    if (row.size >= 12) {
      EXPECT_EQ(field(i, 0, 4), 256u) << row.index;
      EXPECT_EQ(field(i, 4, 4), 1u) << row.index;
    }
    if (row.size >= 24) {
      EXPECT_EQ(field(i, 12, 4), 861u) << row.index;
    }
    if (row.size > 24) {
      EXPECT_EQ(i.substr(24), std::string(row.size - 24, '\0')) << row.index;
    }
  }
}

TEST(SqdWriter, HeaderOverridesAndEmptyBase) {
  sqdw::base b;
  b.num_msg = 941;
  b.high_msg = 940;
  b.len = 200;
  std::string s = sqdw::sqd(b);
  ASSERT_EQ(s.size(), 256u);
  EXPECT_EQ(field(s, 0, 2), 200u);
  EXPECT_EQ(field(s, 4, 4), 941u);
  EXPECT_EQ(field(s, 8, 4), 940u);
  EXPECT_EQ(field(s, 104, 4), 0u);
  EXPECT_EQ(field(s, 112, 4), 0u);
  EXPECT_EQ(field(s, 120, 4), 256u);
  EXPECT_EQ(sqdw::sqi(b), "");
}

}  // namespace
