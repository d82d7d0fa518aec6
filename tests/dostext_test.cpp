#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dostext.h"
#include "fakefs.h"
#include "tempfiles.h"

namespace {

struct readout {
  std::vector<std::string> lines;
  std::string rest;  // what copyrest() writes
};

readout readall(fakefs& fs, const std::string& name) {
  std::string err;
  filesystem::handle h = fs.openread(name, err);
  EXPECT_NE(h, filesystem::nohandle) << err;
  dosreader in;
  in.attach(fs, h, name);
  readout got;
  for (std::string line; in.next(line);) got.lines.push_back(line);
  EXPECT_FALSE(in.failed()) << in.error();
  std::string temp;
  doswriter out;
  out.attach(fs, fs.createtemp(".", temp, err), temp);
  EXPECT_TRUE(in.copyrest(out));
  EXPECT_TRUE(out.close());
  got.rest = fs.get(temp);
  return got;
}

}  // namespace

TEST(DosText, LinesKeepTheirOwnLineEndsAndTheEndMarkStopsReading) {
  struct {
    const char* raw;
    std::vector<std::string> lines;
    const char* rest;
  } rows[] = {
      {"a\r\nb\r\n", {"a\r\n", "b\r\n"}, ""},
      {"a\nb", {"a\n", "b"}, ""},
      {"a\r\nb\nc\r\n", {"a\r\n", "b\n", "c\r\n"}, ""},
      {"a\r\rb\r\n\x1a" "hidden\r\n", {"a\r\rb\r\n"}, "\x1a" "hidden\r\n"},
      {"a\r\nb\x1a", {"a\r\n", "b"}, "\x1a"},
      {"", {}, ""},
      {"\x1a" "x\n\x1a", {}, "\x1a" "x\n\x1a"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.raw);
    fakefs fs;
    fs.put("f.cfg", row.raw);
    readout got = readall(fs, "f.cfg");
    EXPECT_EQ(got.lines, row.lines);
    EXPECT_EQ(got.rest, row.rest);
  }
}

TEST(DosText, LongLinesArriveWholeAcrossReads) {
  fakefs fs;
  std::string line(300000, 'x');
  fs.put("f.cfg", line + "\r\nshort\n" + line);
  EXPECT_EQ(readall(fs, "f.cfg").lines, (std::vector<std::string>{line + "\r\n", "short\n", line}));
}

TEST(DosText, ReadErrorsAreReportedAsSuch) {
  fakefs fs;
  fs.put("f.cfg", std::string(1000000, 'x') + "\n");  // more than one read
  std::string err;
  filesystem::handle h = fs.openread("f.cfg", err);
  fs.failat = fs.calls + 2;  // the second read
  dosreader in;
  in.attach(fs, h, "f.cfg");
  std::string line = "unchanged";
  EXPECT_FALSE(in.next(line));
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.error(), "f.cfg: read error: Input/output error");
  EXPECT_EQ(line, "unchanged");
  EXPECT_FALSE(in.next(line));
}

TEST(DosText, WriteErrorsAreSticky) {
  fakefs fs;
  std::string name, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", name, err), name);
  EXPECT_TRUE(out.write("one\r\n"));
  fs.failat = fs.calls + 1;
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.write("two\n"));
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.close());
  EXPECT_EQ(out.error(), name + ": Input/output error");
}

TEST(DosText, WritingKeepsBytesAsTheyAre) {
  fakefs fs;
  std::string name, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", name, err), name);
  EXPECT_TRUE(out.write("one\ntwo\r\nthree\rx"));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(fs.get(name), "one\ntwo\r\nthree\rx");
}

namespace {

// Reads at most `most` bytes a call, so that blocks end anywhere, and keeps
// the writeback hints and the size of each write.
struct blockfs : fakefs {
  size_t most = size_t(-1);
  std::vector<std::pair<uint64_t, uint64_t>> hints;
  std::vector<size_t> writes;

  long read(handle h, char* data, size_t size, std::string& err) override {
    return fakefs::read(h, data, std::min(size, most), err);
  }
  bool write(handle h, const char* data, size_t size, std::string& err) override {
    writes.push_back(size);
    return fakefs::write(h, data, size, err);
  }
  void writeback(handle, uint64_t offset, uint64_t size) override { hints.emplace_back(offset, size); }
};

// A line as next() hands it over, and what more() then gives of it.
struct cutline {
  std::string head;
  bool cut;
  std::string tail;
  bool operator==(const cutline& o) const { return head == o.head && cut == o.cut && tail == o.tail; }
};

std::ostream& operator<<(std::ostream& os, const cutline& l) {
  return os << '{' << testing::PrintToString(l.head) << (l.cut ? " cut " : " ") << testing::PrintToString(l.tail)
            << '}';
}

// Attaches in to a file of fs that holds raw, read in blocks of most.
void readin(blockfs& fs, dosreader& in, const std::string& raw, size_t most) {
  fs.most = most;
  fs.put("f.cfg", raw);
  std::string err;
  in.attach(fs, fs.openread("f.cfg", err), "f.cfg");
}

// What in copies on from the end-of-file mark, once its lines are read.
std::string restof(blockfs& fs, dosreader& in) {
  std::string temp, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", temp, err), temp);
  EXPECT_TRUE(in.copyrest(out));
  EXPECT_TRUE(out.close());
  return fs.get(temp);
}

}  // namespace

TEST(DosText, LinesPastTheLimitComeCutWithTheirRestInPieces) {
  struct {
    const char* raw;
    std::vector<cutline> lines;
    const char* rest;
  } rows[] = {
      {"short\r\n0123456789abc\r\ntail", {{"short\r\n", false, ""}, {"01234567", true, "89abc\r\n"}, {"tail", false, ""}},
       ""},
      // Eight bytes with the line end fit; one more and the CR LF is split.
      {"012345\r\n0123456\r\n", {{"012345\r\n", false, ""}, {"0123456\r", true, "\n"}}, ""},
      {"0123456\n01234567\n", {{"0123456\n", false, ""}, {"01234567", true, "\n"}}, ""},
      {"01234567", {{"01234567", false, ""}}, ""},
      {"0123456789", {{"01234567", true, "89"}}, ""},
      // The end-of-file mark ends a cut line, and is copied on after it.
      {"0123456789\x1a" "after\r\n", {{"01234567", true, "89"}}, "\x1a" "after\r\n"},
      {"01234567\x1a", {{"01234567", false, ""}}, "\x1a"},
      {"012345678\x1a", {{"01234567", true, "8"}}, "\x1a"},
      {"0123456789abcdefghijklmnopqrstuvwxyz\r\nnext\r\n",
       {{"01234567", true, "89abcdefghijklmnopqrstuvwxyz\r\n"}, {"next\r\n", false, ""}},
       ""},
  };
  // Every block size puts the block ends, and so the CR LF splits, in
  // other places.
  for (size_t most : {1, 2, 3, 5, 8, 9, 64}) {
    for (auto& row : rows) {
      SCOPED_TRACE(testing::PrintToString(row.raw) + " in blocks of " + std::to_string(most));
      blockfs fs;
      dosreader in;
      readin(fs, in, row.raw, most);
      in.cutat(8);
      std::vector<cutline> got;
      for (std::string_view line; in.next(line);) {
        got.push_back({std::string(line), in.cut(), ""});
        for (std::string_view piece; in.more(piece);) got.back().tail += piece;
      }
      EXPECT_FALSE(in.failed()) << in.error();
      EXPECT_EQ(got, row.lines);
      EXPECT_EQ(restof(fs, in), row.rest);
    }
  }
}

// As Squish reads a long line: a text longer than the piece size, its
// line end left out, comes in pieces of that size, each a line of its own,
// the last with the rest and the line end. Shown as the lines handed over,
// "+" after a piece that the next goes on, "|" after the last piece.
TEST(DosText, LinesPastThePieceSizeComeInPieces) {
  struct {
    const char* raw;
    const char* lines;
    const char* rest;
  } rows[] = {
      {"short\r\n0123456789abc\r\ntail", "short\r\n 01234567+ 89abc\r\n| tail", ""},
      // Eight characters and a line end are read whole, CR LF or LF.
      {"01234567\r\n01234567\n", "01234567\r\n 01234567\n", ""},
      {"012345678\r\n", "01234567+ 8\r\n|", ""},
      {"0123456789abcdef\n", "01234567+ 89abcdef\n|", ""},
      {"0123456789abcdefg", "01234567+ 89abcdef+ g|", ""},
      {"0123456\r\r\n", "0123456\r\r\n", ""},
      {"01234567\r", "01234567+ \r|", ""},
      // The end-of-file mark ends a line, and is copied on after it.
      {"012345678\x1a" "after\r\n", "01234567+ 8|", "\x1a" "after\r\n"},
  };
  for (size_t most : {1, 3, 8, 9, 64}) {
    for (auto& row : rows) {
      SCOPED_TRACE(testing::PrintToString(row.raw) + " in blocks of " + std::to_string(most));
      blockfs fs;
      dosreader in;
      readin(fs, in, row.raw, most);
      in.piecesof(8);
      std::string got;
      for (std::string_view line; in.next(line);) {
        got += (got.empty() ? "" : " ") + std::string(line);
        if (in.piece()) got += in.lineends() ? "|" : "+";
      }
      EXPECT_FALSE(in.failed()) << in.error();
      EXPECT_EQ(got, row.lines);
      EXPECT_EQ(restof(fs, in), row.rest);
    }
  }
}

TEST(DosText, TheUnreadRestOfACutLineIsPassedOver) {
  blockfs fs;
  fs.most = 3;
  fs.put("f.cfg", "0123456789\r\nab\n0123456789abcdef");
  std::string err;
  dosreader in;
  in.attach(fs, fs.openread("f.cfg", err), "f.cfg");
  in.cutat(4);
  std::vector<std::string> lines;
  for (std::string line; in.next(line);) lines.push_back(line + (in.cut() ? "..." : ""));
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(lines, (std::vector<std::string>{"0123...", "ab\n", "0123..."}));
}

TEST(DosText, ALongLineIsCopiedThroughInBlocks) {
  // Line ends on both sides of the first block's end, and a CR LF split
  // across it, with the rest of a 3 MB line streamed through.
  const size_t block = 1 << 18;
  std::string big(3000000, 'w');
  big += "\r\n";
  for (std::string first : {std::string(block - 1, 'a') + "\n", std::string(block - 2, 'a') + "\r\n",
                            std::string(block - 1, 'a') + "\r\n", std::string(block, 'a') + "\n"}) {
    SCOPED_TRACE(first.size());
    blockfs fs;
    fs.put("f.cfg", "x\n" + first + big + "last");
    std::string err, temp;
    dosreader in;
    in.attach(fs, fs.openread("f.cfg", err), "f.cfg");
    in.cutat(4097);
    doswriter out;
    out.attach(fs, fs.createtemp(".", temp, err), temp);
    std::vector<size_t> sizes;
    for (std::string_view line; in.next(line);) {
      sizes.push_back(line.size());
      EXPECT_TRUE(out.write(line));
      if (in.cut()) {
        EXPECT_TRUE(in.copyline(out));
      }
    }
    EXPECT_TRUE(in.copyrest(out));
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 4097, 4097, 4}));
    EXPECT_EQ(fs.get(temp), fs.get("f.cfg"));
  }
}

TEST(DosText, ReadErrorsInTheRestOfACutLineAreReported) {
  blockfs fs;
  fs.most = 4;
  fs.put("f.cfg", "0123456789abcdef\n");
  std::string err, temp;
  dosreader in;
  in.attach(fs, fs.openread("f.cfg", err), "f.cfg");
  in.cutat(4);
  std::string_view line;
  ASSERT_TRUE(in.next(line));
  doswriter out;
  out.attach(fs, fs.createtemp(".", temp, err), temp);
  fs.failat = fs.calls + 2;  // the second read of the rest, once 89ab is copied
  EXPECT_FALSE(in.copyline(out));
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.error(), "f.cfg: read error: Input/output error");
  EXPECT_FALSE(in.next(line));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(fs.get(temp), "456789ab");
}

TEST(DosText, WritesGoOutInBlocksAndSyncedFilesAskForWriteback) {
  const size_t block = 1 << 18;
  std::string text;
  for (int i = 0; text.size() < 3 * block; ++i) text += std::string(size_t(i % 97), char('a' + i % 26)) + "\r\n";
  std::string big(2 * block + 5, 'B');
  for (bool synced : {false, true}) {
    SCOPED_TRACE(synced);
    blockfs fs;
    std::string name, err;
    doswriter out;
    out.attach(fs, fs.createtemp(".", name, err), name, synced);
    // Small writes and text formatted in place in turn, across the block
    // ends, and one write of more than a block; the file gets them in
    // order.
    for (size_t at = 0, turn = 0; at < text.size(); at += 1000, ++turn) {
      std::string_view piece = std::string_view(text).substr(at, 1000);
      if (turn % 2 == 0) {
        EXPECT_TRUE(out.write(piece));
        continue;
      }
      char* room = out.room(piece.size());
      ASSERT_NE(room, nullptr);
      std::memcpy(room, piece.data(), piece.size());
      out.wrote(piece.size());
    }
    char* room = out.room(5);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "12345", 5);
    out.wrote(5);
    EXPECT_TRUE(out.write(big));
    EXPECT_TRUE(out.close());
    std::string all = text + "12345" + big;
    EXPECT_EQ(fs.get(name), all);
    // The checksum taken as the blocks went out is the file's.
    EXPECT_EQ(out.written().size(), all.size());
    EXPECT_EQ(out.written().value(), checksum(all.data(), all.size()));
    // Every write but the last is a whole block. When the file will be
    // synced, each whole megabyte written is hinted; the five blocks and
    // some bytes make one, and the sync takes the rest.
    std::vector<size_t> blocks(all.size() / block, block);
    blocks.push_back(all.size() % block);
    EXPECT_EQ(fs.writes, blocks);
    ASSERT_EQ(blocks.size(), 6u);
    std::vector<std::pair<uint64_t, uint64_t>> hints;
    if (synced) hints.emplace_back(0, 4 * block);
    EXPECT_EQ(fs.hints, hints);
  }
}

TEST(DosText, RoomBeyondABlockOrAfterAnErrorIsRefused) {
  blockfs fs;
  std::string name, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", name, err), name);
  EXPECT_EQ(out.room((1 << 18) + 1), nullptr);
  EXPECT_TRUE(out.write(std::string((1 << 18) - 2, 'x')));
  fs.failat = fs.calls + 1;
  EXPECT_EQ(out.room(1 << 15), nullptr);  // the flush that would make room fails
  EXPECT_EQ(out.room(1), nullptr);
  EXPECT_FALSE(out.close());

  // A small room runs past the block; the write of the full block fails.
  doswriter past;
  past.attach(fs, fs.createtemp(".", name, err), name);
  EXPECT_TRUE(past.write(std::string((1 << 18) - 2, 'x')));
  fs.failat = fs.calls + 1;
  char* room = past.room(3);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "abc", 3);
  past.wrote(3);
  EXPECT_EQ(past.room(1), nullptr);
  EXPECT_FALSE(past.close());
}

TEST(DosText, WritebackIsAskedForThroughTheRegistryOfTemporaries) {
  blockfs inner;
  tempfiles fs(inner);
  std::string name, err;
  doswriter out;
  out.attach(fs, fs.createtemp(".", name, err), name, true);
  EXPECT_TRUE(out.write(std::string(5 << 18, 'x')));
  EXPECT_TRUE(out.close());
  std::vector<std::pair<uint64_t, uint64_t>> hints = {{0, 1 << 20}};
  EXPECT_EQ(inner.hints, hints);
  EXPECT_TRUE(fs.remove(name, err));
}
