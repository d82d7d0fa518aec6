#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fakefs.h"
#include "sqbase.h"

namespace {

// A base's file: a 256-byte header with the given fields, every other
// header byte a pattern (so a byte written that should not be shows), and
// frames after it.
std::string mkbase(uint32_t number, uint32_t keep, uint32_t days, uint32_t framesize = 28, uint32_t length = 256) {
  std::string b(256, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(0x40 + i % 31);
  auto put = [&b](size_t at, uint32_t value, int bytes) {
    for (int n = 0; n < bytes; ++n) b[at + static_cast<size_t>(n)] = static_cast<char>(value >> (8 * n) & 0xff);
  };
  put(0, length, 2);
  put(4, 7, 4);  // messages
  put(8, 7, 4);  // and again, as the highest
  put(12, keep, 4);
  put(124, number, 4);
  put(128, days, 2);
  put(130, framesize, 2);
  return b + std::string(100, 'F');
}

// The fake with a disk that misbehaves on its first writeat: bytes at or
// past cut never reach the file, and the call fails when fails is set or
// says it succeeded otherwise. From call failfrom on, every writeat fails
// before writing a byte; sync fails when nosync is set, and every readat
// after a write when blind is set. onlock runs when
// the byte lock is taken, as another process's change just before would.
//
// It derives from the fake rather than wrapping it, so that it keeps up
// with the interface when calls are added to it.
class faultyfs : public fakefs {
 public:
  uint64_t cut = UINT64_MAX;
  bool fails = false;
  int failfrom = 0;
  bool nosync = false;
  bool blind = false;
  std::function<void()> onlock;
  int writes = 0;

  bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) override {
    ++writes;
    if (failfrom > 0 && writes >= failfrom) return err = "No space left on device", false;
    if (writes > 1) return fakefs::writeat(h, offset, data, size, err);
    size_t reach = offset >= cut ? 0 : static_cast<size_t>(std::min<uint64_t>(size, cut - offset));
    if (reach > 0 && !fakefs::writeat(h, offset, data, reach, err)) return false;
    if (fails) err = "Input/output error";
    return !fails;
  }
  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    if (blind && writes > 0) return err = "Input/output error", -1;
    return fakefs::readat(h, offset, data, size, err);
  }
  bool sync(handle h, std::string& err) override {
    if (nosync) return err = "Input/output error", false;
    return fakefs::sync(h, err);
  }
  bool lockbytes(handle h, uint64_t offset, uint64_t length, bool& busy, std::string& err) override {
    if (onlock) onlock();
    return fakefs::lockbytes(h, offset, length, busy, err);
  }
};

const char sqd[] = "/msg/fido.sqd", sqi[] = "/msg/fido.sqi";

}  // namespace

// Mutation caught: no check of the frame size at offset 130.
TEST(Sqbase, RefusesWhatIsNoSquishBase) {
  struct {
    const char* name;
    std::string data;
  } rows[] = {
      {"shorter than a header", mkbase(1, 2, 3).substr(0, 255)},
      {"a length other than 256", mkbase(1, 2, 3, 28, 257)},
      {"a frame size other than 28", mkbase(1, 2, 3, 29)},
      {"a frame size of 0", mkbase(1, 2, 3, 0)},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    faultyfs fs;
    fs.put(sqd, row.data);
    baseheader header;
    EXPECT_EQ(readbase(fs, sqd, header), basestate::notsquish);
    std::string why;
    EXPECT_EQ(setbase(fs, sqd, 9, 9, 9, header, why), basestate::notsquish);
    EXPECT_EQ(fs.get(sqd), row.data);
  }
}

// A base that is there but cannot be opened (an I/O error) is an I/O
// error, not "no base"; one that is not there is none.
TEST(Sqbase, ABaseThatCannotBeOpenedIsNoMissingBase) {
  const std::string data = mkbase(1, 2, 3);
  for (const char* call : {"openread", "openupdate"}) {
    SCOPED_TRACE(call);
    fakefs fs;
    fs.put(sqd, data);
    fs.failon(std::string(call) + " " + sqd);
    baseheader header;
    std::string why;
    basestate state = call[4] == 'r' ? readbase(fs, sqd, header) : setbase(fs, sqd, 9, 9, 9, header, why);
    EXPECT_EQ(state, basestate::ioerror);
    EXPECT_EQ(fs.get(sqd), data);
  }
  fakefs none;
  baseheader header;
  std::string why;
  EXPECT_EQ(readbase(none, sqd, header), basestate::missing);
  EXPECT_EQ(setbase(none, sqd, 9, 9, 9, header, why), basestate::missing);
}

// Mutation caught: the bytes between the fields taken from the read before
// the lock, or more than one write.
TEST(Sqbase, SetsTheLimitsInOneWriteOfTheBytesReadUnderTheLock) {
  faultyfs fs;
  fs.put(sqd, mkbase(200, 0, 60));
  fs.put(sqi, "");
  // Squish adds a message while Morvil waits for the lock.
  fs.onlock = [&fs] { fs.files[fakefs::full(sqd)]->data[50] = '!'; };
  baseheader before;
  std::string why;
  ASSERT_EQ(setbase(fs, sqd, 70000, 3, 30, before, why), basestate::ok) << why;
  EXPECT_EQ(before.number, 200u);
  EXPECT_EQ(before.keep, 0u);
  EXPECT_EQ(before.days, 60u);
  EXPECT_EQ(fs.writes, 1);
  std::string want = mkbase(70000, 3, 30);
  want[50] = '!';
  EXPECT_EQ(fs.get(sqd), want);
  baseheader after;
  ASSERT_EQ(readbase(fs, sqd, after), basestate::ok);
  EXPECT_EQ(after.number, 70000u);
  EXPECT_EQ(after.keep, 3u);
  EXPECT_EQ(after.days, 30u);
}

// Mutations caught: the limits written by several writes, which a failure
// between them leaves half set (Keep new, Number old); no putting back of
// the old bytes after a partial write; no read-back after the write (a
// write that says it succeeded but did not reach the file).
TEST(Sqbase, AFailedWriteLeavesTheOldLimitsOrTheNewNeverAMix) {
  enum ending { old, fresh, mixed };
  struct {
    const char* name;
    uint64_t cut;
    bool fails;
    int failfrom;
    bool nosync, blind;
    ending ends;
    const char* says;
  } rows[] = {
      {"the write fails before a byte", 0, true, 0, false, false, old,
       "Input/output error; the base still holds its old limits"},
      {"the write fails halfway", 70, true, 0, false, false, old,
       "Input/output error; the base still holds its old limits"},
      {"the write fails past Keep", 16, true, 0, false, false, old,
       "Input/output error; the base still holds its old limits"},
      {"the write fails after its last byte", UINT64_MAX, true, 0, false, false, fresh,
       "Input/output error; the base holds the new limits"},
      {"the write is lost without a word", 0, false, 0, false, false, old,
       "the header does not read back as written; the base still holds its old limits"},
      {"a short write is taken for whole", 126, false, 0, false, false, old,
       "the header does not read back as written; the base still holds its old limits"},
      {"the flush fails", UINT64_MAX, false, 0, true, false, fresh,
       "Input/output error; the base holds the new limits but could not be flushed"},
      {"the old bytes cannot be put back", 70, true, 2, false, false, mixed,
       "Input/output error; its header is left half set: the old bytes could not be put back "
       "(No space left on device)"},
      {"the header cannot be read back", UINT64_MAX, false, 0, false, true, old,
       "its header could not be read back (Input/output error) and may be half set"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    faultyfs fs;
    fs.put(sqd, mkbase(200, 0, 60));
    fs.put(sqi, "");
    fs.cut = row.cut;
    fs.fails = row.fails;
    fs.failfrom = row.failfrom;
    fs.nosync = row.nosync;
    fs.blind = row.blind;
    baseheader before;
    std::string why;
    EXPECT_EQ(setbase(fs, sqd, 70000, 3, 30, before, why), basestate::ioerror);
    EXPECT_EQ(why, std::string(sqd) + ": " + row.says);
    EXPECT_EQ(before.number, 200u);
    std::string now = fs.get(sqd);
    if (row.ends == old) {
      EXPECT_EQ(now, mkbase(200, 0, 60));
    } else if (row.ends == fresh) {
      EXPECT_EQ(now, mkbase(70000, 3, 30));
    } else {
      EXPECT_NE(now, mkbase(200, 0, 60));
      EXPECT_NE(now, mkbase(70000, 3, 30));
    }
  }
}
