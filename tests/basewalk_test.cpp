/*
 * Runs walkbase over Squish bases kept in a fakefs and checks what it reports. A testbase turns a
 * short description into the bytes of a .sqd and .sqi, testbase::put overwrites single fields by
 * offset, and the walk helper gathers the message headers in the order the walk hands them on. The
 * result answers separate questions: state says whether the file could be read as a base, broken
 * where its chains stop agreeing, refusal() why msgapi would not open it. The log and hooks of
 * fakefs show how the file was read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basewalk.h"
#include "fakefs.h"
#include "sqdframes.h"

namespace {

// The values differ so that a mixed-up field shows. The slack adds up to 0 + 40 + 2 = 42 bytes,
// and the two freed frames follow the messages in offsets(), as at[3] and at[4].
testbase threemessages() {
  testbase b;
  b.number = 100;
  b.messages = {{0x100, 11, 22, 10, 0}, {0x108, 33, 44, 500, 40}, {0, 55, 66, 0, 2}};
  b.freed = {100, 30};
  return b;
}

// With seen left null the headers are dropped, and only the totals in the returned basewalk remain
// to be checked.
basewalk walk(fakefs& fs, const std::string& sqd, std::vector<walkedmessage>* seen = nullptr) {
  return walkbase(fs, sqd, [seen](const walkedmessage& m) {
    if (seen) seen->push_back(m);
  });
}

TEST(BaseWalk, ReadsEveryMessageHeaderAndAddsUpTheFreeChainAndTheSlack) {
  fakefs fs;
  testbase b = threemessages();
  fs.put("msg/a.sqd", b.sqd());
  fs.put("msg/a.sqi", b.sqi());
  std::vector<walkedmessage> seen;
  basewalk w = walk(fs, "msg/a.sqd", &seen);
  EXPECT_EQ(w.state, basestate::ok);
  EXPECT_EQ(w.broken, "");
  EXPECT_EQ(w.header.messages, 3u);
  EXPECT_EQ(w.header.number, 100u);
  EXPECT_EQ(w.chained, 3u);
  EXPECT_EQ(w.slack, 42u);
  EXPECT_EQ(w.freeframes, 2u);
  // A free frame counts with its own 28-byte header: 128 + 58 = 186 bytes.
  EXPECT_EQ(w.freebytes, 28u + 100 + 28 + 30);
  EXPECT_EQ(w.bytes, b.sqd().size());
  EXPECT_TRUE(w.index);
  EXPECT_FALSE(w.shortindex());
  EXPECT_EQ(w.refusal(), "");
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].position, i);
    EXPECT_EQ(seen[i].attributes, b.messages[i].attributes);
    EXPECT_EQ(seen[i].written, b.messages[i].written);
    EXPECT_EQ(seen[i].arrived, b.messages[i].arrived);
    // The message length takes in the 238-byte message header, and the frame length adds the slack
    // but not the 28-byte frame header: 738 and 778 for the second message.
    EXPECT_EQ(seen[i].msglength, 238 + b.messages[i].text);
    EXPECT_EQ(seen[i].framelength, 238 + b.messages[i].text + b.messages[i].slack);
  }
}

TEST(BaseWalk, FollowsTheChainNotTheFileOrder) {
  // The second message took a freed frame before the first: the chain
  // goes back in the file.
  fakefs fs;
  testbase b;
  b.messages = {{1, 0, 0, 10, 0}, {2, 0, 0, 10, 0}};
  std::string sqd = b.sqd();
  std::vector<uint32_t> at = b.offsets();
  // Swap the two frames' links: begin at the second, whose next is the first.
  testbase::put(sqd, 104, at[1], 4);
  // The header's last frame must move along with its first, since the walk compares it with the
  // frame where the chain ends.
  testbase::put(sqd, 108, at[0], 4);
  testbase::put(sqd, at[1] + 4, at[0], 4);
  // Back links are checked too, so the frame that now begins the chain needs 0 here, and the other
  // one must point back to it.
  testbase::put(sqd, at[1] + 8, 0, 4);
  testbase::put(sqd, at[0] + 4, 0, 4);
  testbase::put(sqd, at[0] + 8, at[1], 4);
  fs.put("a.sqd", sqd);
  std::vector<walkedmessage> seen;
  basewalk w = walk(fs, "a.sqd", &seen);
  EXPECT_EQ(w.broken, "");
  ASSERT_EQ(seen.size(), 2u);
  // The attributes tell the two messages apart: 2 first means the links were followed, 1 first
  // would mean file order.
  EXPECT_EQ(seen[0].attributes, 2u);
  EXPECT_EQ(seen[1].attributes, 1u);
}

// Within a frame the patches hit the id at +0, the next link at +4, the back link at +8, the frame
// length at +12, the message length at +16, the control length at +20 and the type at +24. In the
// base header, 4 is the count, 8 the high message, 104 the first frame and 108 the last.
TEST(BaseWalk, SaysWhereABaseStopsHoldingTogether) {
  testbase b = threemessages();
  std::vector<uint32_t> at = b.offsets();
  std::string whole = b.sqd();
  uint64_t size = whole.size();
  auto num = [](uint64_t n) { return std::to_string(n); };
  struct row {
    const char* what;
    std::function<void(std::string&)> breakit;
    std::string broken;
    uint64_t chained;  // messages handed on before the break
  } rows[] = {
      {"back link", [&](std::string& s) { testbase::put(s, at[2] + 8, at[0], 4); },
       "frame at " + num(at[2]) + ": back link " + num(at[0]) + ", not " + num(at[1]), 2},
      {"id", [&](std::string& s) { testbase::put(s, at[1], 0x12345678, 4); },
       "frame at " + num(at[1]) + ": id 0x12345678, not 0xAFAE4453", 1},
      {"next past the end", [&](std::string& s) { testbase::put(s, at[0] + 4, uint32_t(size + 10), 4); },
       "frame at " + num(size + 10) + ": past the end of the file (" + num(size) + " bytes)", 1},
      {"first frame inside the header", [&](std::string& s) { testbase::put(s, 104, 100, 4); },
       "frame at 100: inside the header", 0},
      {"frame length past the end", [&](std::string& s) { testbase::put(s, at[2] + 12, uint32_t(size), 4); },
       "frame at " + num(at[2]) + ": length " + num(size) + " runs past the end of the file (" + num(size) + " bytes)", 2},
      {"message longer than its frame", [&](std::string& s) { testbase::put(s, at[1] + 16, 238 + 541, 4); },
       "frame at " + num(at[1]) + ": message length 779 exceeds the frame length 778", 1},
      {"control information too long", [&](std::string& s) { testbase::put(s, at[0] + 20, 11, 4); },
       "frame at " + num(at[0]) + ": message length 248 cannot hold the message header and 11 bytes of control information", 0},
      {"a free frame in the message chain", [&](std::string& s) { testbase::put(s, at[1] + 24, 1, 2); },
       "frame at " + num(at[1]) + ": type 1 in the message chain", 1},
      {"count above the chain", [&](std::string& s) { testbase::put(s, 4, 4, 4), testbase::put(s, 8, 4, 4); },
       "the chain holds 3 messages, the header counts 4", 3},
      {"chain above the count (or a loop)", [&](std::string& s) { testbase::put(s, 4, 2, 4), testbase::put(s, 8, 2, 4); },
       "the chain holds more than the 2 messages the header counts", 2},
      {"last frame", [&](std::string& s) { testbase::put(s, 108, at[1], 4); },
       "the chain ends at " + num(at[2]) + ", the header's last frame is " + num(at[1]), 3},
      {"free chain's back link", [&](std::string& s) { testbase::put(s, at[4] + 8, 0, 4); },
       "free frame at " + num(at[4]) + ": back link 0, not " + num(at[3]), 3},
      {"free chain linked back to its start", [&](std::string& s) { testbase::put(s, at[4] + 4, at[3], 4), testbase::put(s, at[3] + 8, at[4], 4); },
       "free frame at " + num(at[3]) + ": back link " + num(at[4]) + ", not 0", 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fakefs fs;
    // Every row damages its own copy, so one break cannot hide or cause another.
    std::string sqd = whole;
    r.breakit(sqd);
    fs.put("a.sqd", sqd);
    std::vector<walkedmessage> seen;
    basewalk w = walk(fs, "a.sqd", &seen);
    // A broken chain leaves the state ok: the file is still a Squish base, and only broken tells
    // of the damage.
    EXPECT_EQ(w.state, basestate::ok);
    EXPECT_EQ(w.broken, r.broken);
    // A bad next link in the first frame still lets that message through, as the fault is found at
    // the following frame, while a bad control length in it stops the walk at 0. The free chain
    // rows give 3 because the message chain is walked first.
    EXPECT_EQ(seen.size(), r.chained);
  }
}

TEST(BaseWalk, TellsTheIndexAndTheHeaderMsgapiRefuses) {
  struct row {
    const char* what;
    long entries;  // -2: no index
    uint32_t messages, high;
    bool index, shortindex;
    std::string refusal;
  } rows[] = {
      {"index as long as the count", -1, 3, 3, true, false, ""},
      {"index longer, as msgapi grows it", 64, 3, 3, true, false, ""},
      {"short index", 2, 3, 3, true, true, ""},
      {"no index", -2, 3, 3, false, false, ""},
      {"high message other than the count", -1, 3, 4, true, false, "its count 3 and its high message 4 differ"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fakefs fs;
    testbase b = threemessages();
    // Both negative values build the index at its default length; -2 differs only in that no .sqi
    // is stored below.
    b.indexentries = r.entries < 0 ? -1 : r.entries;
    std::string sqd = b.sqd();
    testbase::put(sqd, 8, r.high, 4);
    fs.put("a.sqd", sqd);
    if (r.entries != -2) fs.put("a.sqi", b.sqi());
    basewalk w = walk(fs, "a.sqd");
    EXPECT_EQ(w.index, r.index);
    EXPECT_EQ(w.shortindex(), r.shortindex);
    EXPECT_EQ(w.refusal(), r.refusal);
  }
  fakefs fs;
  testbase b;
  std::string sqd = b.sqd();
  testbase::put(sqd, 4, 1000001, 4);
  // Count and high message are raised together, or the refusal could be about their difference
  // instead of the limit.
  testbase::put(sqd, 8, 1000001, 4);
  fs.put("big.SQD", sqd);
  fs.put("big.SQI", "");
  basewalk w = walk(fs, "big.SQD");
  EXPECT_TRUE(w.index) << "the index in the case of the .sqd's extension";
  EXPECT_EQ(w.refusal(), "1000001 messages, more than the 1,000,000 msgapi opens");
}

TEST(BaseWalk, AHeaderChangedDuringTheWalkIsInUse) {
  fakefs fs;
  testbase b = threemessages();
  std::string sqd = b.sqd();
  fs.put("a.sqd", sqd);
  // Counts the readat calls alone, so the edit falls at the second one, when the first header is
  // already in hand.
  int reads = 0;
  fs.before = [&](const std::string& call) {
    // After the first read of the header, a tosser adds a message.
    if (call == "readat" && ++reads == 2) {
      std::string now = sqd;
      // Four bytes in the header change and the frames stay as they were, so the walk can notice
      // only by comparing its two readings of the header.
      testbase::put(now, 20, 99, 4);
      fs.edit("a.sqd", now);
    }
  };
  basewalk w = walk(fs, "a.sqd");
  EXPECT_EQ(w.state, basestate::inuse);
  EXPECT_EQ(basestatename(w.state), std::string("in use"));
}

TEST(BaseWalk, NeitherWritesNorLocks) {
  fakefs fs;
  testbase b = threemessages();
  fs.put("a.sqd", b.sqd());
  fs.put("a.sqi", b.sqi());
  walk(fs, "a.sqd");
  for (const std::string& call : fs.log) {
    SCOPED_TRACE(call);
    // The words are matched anywhere in a logged call, so longer names containing them are caught
    // as well.
    for (const char* kind : {"write", "lock", "openupdate", "rename", "remove", "create"})
      EXPECT_EQ(call.find(kind), std::string::npos);
  }
  EXPECT_EQ(fs.get("a.sqd"), b.sqd());
}

// A read for each message would take at least 2,000 calls; the limit of 12 leaves one to spare
// over the eleven expected.
TEST(BaseWalk, ReadsInBlocksNotAMessageAtATime) {
  fakefs fs;
  testbase b;
  b.messages.assign(2000, testmessage{});
  fs.put("a.sqd", b.sqd());
  basewalk w = walk(fs, "a.sqd");
  EXPECT_EQ(w.chained, 2000u);
  size_t reads = 0;
  for (const std::string& call : fs.log) reads += call == "readat";
  // 2,000 frames of 276 bytes are about 540 KB: nine blocks and the
  // header read twice.
  EXPECT_LE(reads, 12u);
}

TEST(BaseWalk, WhatIsNoBaseAndAFailedRead) {
  fakefs fs;
  EXPECT_EQ(walk(fs, "none.sqd").state, basestate::missing);
  fs.put("short.sqd", std::string(100, '\0'));
  EXPECT_EQ(walk(fs, "short.sqd").state, basestate::notsquish);
  // This header has its full length, so the refusal comes from the changed field at 130 and not
  // from the size, as it does for the 100 bytes above.
  std::string other = testbase().sqd();
  testbase::put(other, 130, 30, 2);
  fs.put("other.sqd", other);
  EXPECT_EQ(walk(fs, "other.sqd").state, basestate::notsquish);
  fs.put("a.sqd", threemessages().sqd());
  // Set only now, since the walks above need working reads to reach their own verdicts.
  fs.failon("readat");
  basewalk w = walk(fs, "a.sqd");
  EXPECT_EQ(w.state, basestate::ioerror);
  EXPECT_EQ(w.why, "Input/output error");
}

}  // namespace
