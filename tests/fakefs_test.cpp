// The in-memory file system of tests/fakefs.h on its own: the other tests
// trust it to behave as a real one does where they do not bend it, and to
// bend exactly where they ask (a failed call, another process, a crash).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakefs.h"

namespace {

using handle = filesystem::handle;

// Reads the whole of an open file in pieces of size bytes, each piece
// kept, so that a test sees how the reads were cut.
std::vector<std::string> pieces(fakefs& fs, handle h, size_t size) {
  std::vector<std::string> got;
  std::string err;
  std::vector<char> buffer(size);
  // The loop stops at 0, the end of the file, and also at a negative count. A failed read is
  // recorded as a test failure and the pieces read so far are returned, so an error that repeats
  // cannot keep the loop running.
  for (;;) {
    long n = fs.read(h, buffer.data(), size, err);
    EXPECT_GE(n, 0) << err;
    if (n <= 0) return got;
    // The count n bounds the copy because a short read leaves older bytes behind it: reading
    // "abcdefg" by 3, the last read overwrites one byte of "def", and without n the piece would be
    // "gef" instead of "g".
    got.emplace_back(buffer.data(), static_cast<size_t>(n));
  }
}

// Joins pieces of five bytes, so "new text" arrives as "new t" and "ext" and the join is tested
// too. A failed open returns "<unopened>", which no comparison can mistake for the empty text of
// an empty file.
std::string readall(fakefs& fs, const std::string& path) {
  std::string err, all;
  handle h = fs.openread(path, err);
  EXPECT_NE(h, filesystem::nohandle) << err;
  if (h == filesystem::nohandle) return "<unopened>";
  for (const std::string& p : pieces(fs, h, 5)) all += p;
  fs.close(h, err);
  return all;
}

// Writes data to a new temporary file in folder, synced or not; the
// temporary's full path.
std::string temporary(fakefs& fs, const std::string& folder, const std::string& data, bool synced) {
  std::string name, err;
  handle h = fs.createtemp(folder, name, err);
  EXPECT_NE(h, filesystem::nohandle) << err;
  EXPECT_TRUE(fs.write(h, data.data(), data.size(), err)) << err;
  // The sync has to fall between the write and the close, since it needs the open handle and must
  // cover the data just written. Tests of what a crash loses depend on this difference between a
  // synced and an unsynced temporary.
  if (synced) {
    EXPECT_TRUE(fs.sync(h, err)) << err;
  }
  EXPECT_TRUE(fs.close(h, err)) << err;
  // The helper needs a file system that names its temporaries at once. With unnamed set, name
  // would stay empty, and full("") is /work, the folder and not the file.
  return fakefs::full(name);
}

// A path that begins with a slash stays where it is and any other goes below /work, after leading
// "./" parts are dropped and backslashes turned to slashes. A drive letter has no meaning here:
// "C:\squish" becomes an ordinary folder "C:" under /work.
TEST(FakeFs, PathsAreKeptAbsoluteBelowWork) {
  struct {
    const char* path;
    const char* full;
  } rows[] = {
      {"squish.cfg", "/work/squish.cfg"},   {"./squish.cfg", "/work/squish.cfg"},
      {"././a/b", "/work/a/b"},             {".", "/work"},
      {"", "/work"},                        {"/etc/squish.cfg", "/etc/squish.cfg"},
      {"cfg\\areas.cfg", "/work/cfg/areas.cfg"}, {"C:\\squish\\squish.cfg", "/work/C:/squish/squish.cfg"},
  };
  for (const auto& r : rows) EXPECT_EQ(fakefs::full(r.path), r.full) << r.path;

  // Every name of a file reaches the same file.
  fakefs fs;
  fs.put("cfg/areas.cfg", "x");
  for (const char* name : {"cfg/areas.cfg", "./cfg/areas.cfg", "cfg\\areas.cfg", "/work/cfg/areas.cfg"}) {
    EXPECT_TRUE(fs.has(name)) << name;
    EXPECT_EQ(fs.get(name), "x") << name;
  }
  EXPECT_FALSE(fs.has("areas.cfg"));
  // A missing file is told by the text "<missing>", because an empty string is what a file without
  // content gives.
  EXPECT_EQ(fs.get("areas.cfg"), "<missing>");
}

TEST(FakeFs, ReadsComeInTheSizeAskedAndRewind) {
  fakefs fs;
  fs.put("squish.cfg", "abcdefg");
  std::string err;
  handle h = fs.openread("squish.cfg", err);
  ASSERT_NE(h, filesystem::nohandle) << err;
  EXPECT_EQ(pieces(fs, h, 3), (std::vector<std::string>{"abc", "def", "g"}));
  char c;
  // This depends on pieces having read h to its end. The single byte asked for here must give 0
  // again, not an error, and the rewind that follows is what makes the text readable once more.
  EXPECT_EQ(fs.read(h, &c, 1, err), 0) << "at the end";
  ASSERT_TRUE(fs.rewind(h, err)) << err;
  EXPECT_EQ(pieces(fs, h, 100), (std::vector<std::string>{"abcdefg"}));

  // Two handles on one file keep places of their own.
  handle other = fs.openunlinked("squish.cfg", err);
  // The first handle stands at the end of the file by now. If the two shared one place, the reads
  // through this one would give nothing instead of "abcd" and "efg".
  ASSERT_NE(other, filesystem::nohandle) << err;
  EXPECT_EQ(pieces(fs, other, 4), (std::vector<std::string>{"abcd", "efg"}));
  EXPECT_TRUE(fs.close(h, err));
  EXPECT_TRUE(fs.close(other, err));

  // An empty file reads as its end at once.
  fs.put("empty.cfg", "");
  EXPECT_EQ(readall(fs, "empty.cfg"), "");
}

TEST(FakeFs, MissingFilesAndFoldersFailAsTheSystemDoes) {
  fakefs fs;
  fs.mkdir("bases");
  std::string err;
  EXPECT_EQ(fs.openread("nothing.cfg", err), filesystem::nohandle);
  EXPECT_EQ(err, "nothing.cfg: No such file or directory");
  // The next call is expected to give the very same message, so without clearing, a failure that
  // set no error would pass on the text left from the call before.
  err.clear();
  EXPECT_EQ(fs.openunlinked("nothing.cfg", err), filesystem::nohandle);
  EXPECT_EQ(err, "nothing.cfg: No such file or directory");
  fileinfo info;
  err.clear();
  EXPECT_FALSE(fs.status("nothing.cfg", info, err));
  EXPECT_EQ(err, "nothing.cfg: No such file or directory");
  std::string real;
  EXPECT_FALSE(fs.resolve("nothing.cfg", real, err));
  EXPECT_FALSE(fs.rename("nothing.cfg", "other.cfg", err));
  EXPECT_EQ(err, "nothing.cfg: No such file or directory");

  // A folder opens, but does not read.
  handle h = fs.openread("bases", err);
  ASSERT_NE(h, filesystem::nohandle) << err;
  char c;
  EXPECT_EQ(fs.read(h, &c, 1, err), -1);
  // A call on a handle gives the reason alone, while a call on a path puts the path before it,
  // spelled as the caller gave it and not in its full form.
  EXPECT_EQ(err, "Is a directory");
  fs.close(h, err);
  ASSERT_TRUE(fs.status("bases", info, err)) << err;
  EXPECT_TRUE(info.directory);
  EXPECT_FALSE(info.regular);
  EXPECT_TRUE(fs.contents().empty()) << "a folder has no content";
}

TEST(FakeFs, WritesAppendAndReadatWriteatWorkInPlace) {
  fakefs fs;
  std::string name = temporary(fs, "out", "Area one\n", false);
  EXPECT_EQ(fs.get(name), "Area one\n");

  fs.put("base.sqd", "0123456789", 0644);
  // Set to the opposite of what is expected, so that the check below proves openupdate wrote it.
  // The locked file further down turns it back to true.
  bool readonly = true;
  std::string err;
  handle h = fs.openupdate("base.sqd", readonly, err);
  ASSERT_NE(h, filesystem::nohandle) << err;
  EXPECT_FALSE(readonly);
  char buffer[8];
  // The file has ten bytes, so eight asked for at offset 6 give the four that remain. Starting at
  // or beyond the end is no error and gives 0.
  EXPECT_EQ(fs.readat(h, 6, buffer, sizeof buffer, err), 4) << "a short read at the end";
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(fs.readat(h, 10, buffer, sizeof buffer, err), 0) << "past the end";
  EXPECT_EQ(fs.readat(h, 99, buffer, sizeof buffer, err), 0) << "far past the end";
  ASSERT_TRUE(fs.writeat(h, 2, "ab", 2, err)) << err;
  ASSERT_TRUE(fs.writeat(h, 12, "zz", 2, err)) << err;
  fs.close(h, err);
  // Bytes 2 and 3 become "ab", and the write at 12 leaves a gap at 10 and 11 that reads as zeros.
  // The length 14 must be given, since a string built from the literal alone would stop at the
  // first zero.
  EXPECT_EQ(fs.get("base.sqd"), std::string("01ab456789\0\0zz", 14)) << "grown with zeros to the write";

  // A file its owner may not write is refused, and says so.
  fs.put("locked.sqd", "x", 0444);
  err.clear();
  EXPECT_EQ(fs.openupdate("locked.sqd", readonly, err), filesystem::nohandle);
  EXPECT_TRUE(readonly);
  EXPECT_EQ(err, "locked.sqd: Permission denied");
}

TEST(FakeFs, EachFileHasAnIdentityThatFollowsItsName) {
  fakefs fs;
  fs.put("a.cfg", "1");
  fs.put("b.cfg", "22");
  fileinfo a, b, again;
  std::string err;
  ASSERT_TRUE(fs.status("a.cfg", a, err)) << err;
  ASSERT_TRUE(fs.status("b.cfg", b, err)) << err;
  EXPECT_FALSE(a.samefile(b));
  EXPECT_TRUE(a.regular);
  EXPECT_EQ(b.size, 2u);
  EXPECT_EQ(a.mode, 0644u);

  // An open file's status is its path's.
  handle h = fs.openread("a.cfg", err);
  ASSERT_TRUE(fs.status(h, again, err)) << err;
  fs.close(h, err);
  EXPECT_TRUE(again.unchanged(a));

  // Renamed, the file keeps its identity; put again, a name gets a new one.
  ASSERT_TRUE(fs.rename("a.cfg", "c.cfg", err)) << err;
  ASSERT_TRUE(fs.status("c.cfg", again, err)) << err;
  EXPECT_TRUE(again.samefile(a));
  EXPECT_FALSE(fs.has("a.cfg"));
  // The new file has the name and the text of the first one, so neither of these can tell them
  // apart. Only a fresh identity shows that the file was replaced and not kept.
  fs.put("a.cfg", "1");
  ASSERT_TRUE(fs.status("a.cfg", again, err)) << err;
  EXPECT_FALSE(again.samefile(a));

  // A folder that only holds files has one identity each time it is looked at.
  fs.put("bases/one.sqd", "");
  fileinfo f1, f2, other;
  ASSERT_TRUE(fs.status("bases", f1, err)) << err;
  ASSERT_TRUE(fs.status("./bases", f2, err)) << err;
  EXPECT_TRUE(f1.directory);
  EXPECT_TRUE(f1.samefile(f2));
  fs.put("echo/one.sqd", "");
  ASSERT_TRUE(fs.status("echo", other, err)) << err;
  EXPECT_FALSE(other.samefile(f1));
  std::string real;
  ASSERT_TRUE(fs.resolve("bases", real, err)) << err;
  EXPECT_EQ(real, "/work/bases");
  // The folder exists merely because a file lies below it, so it has to be found from the files'
  // paths. A plain prefix match would take "base" for a folder because of "bases/one.sqd"; the
  // match must end at a slash.
  EXPECT_FALSE(fs.status("base", f1, err)) << "a name that is only the start of a folder's";
}

TEST(FakeFs, EditChangesTheFileInPlace) {
  fakefs fs;
  fs.put("squish.cfg", "old");
  fileinfo before, after;
  std::string err;
  fs.status("squish.cfg", before, err);

  fs.edit("squish.cfg", "new text");
  fs.status("squish.cfg", after, err);
  EXPECT_TRUE(after.samefile(before));
  // An ordinary edit moves the time on, which is how unchanged notices it although the identity
  // stays. The size differs as well here, 3 bytes against 8.
  EXPECT_NE(after.mtime, before.mtime);
  EXPECT_FALSE(after.unchanged(before));
  EXPECT_EQ(readall(fs, "squish.cfg"), "new text");

  // With a coarse clock only the size tells.
  fs.edit("squish.cfg", "new TEXT", true);
  fileinfo coarse;
  fs.status("squish.cfg", coarse, err);
  EXPECT_EQ(coarse.mtime, after.mtime);
  EXPECT_TRUE(coarse.unchanged(after)) << "same size, same time: the change does not show";
  EXPECT_EQ(fs.get("squish.cfg"), "new TEXT");
}

TEST(FakeFs, RenameTracksWhatACrashWouldLose) {
  fakefs fs;
  fs.mkdir("cfg");
  std::string err;
  std::string synced = temporary(fs, "cfg", "synced", true);
  std::string unsynced = temporary(fs, "cfg", "unsynced", false);

  ASSERT_TRUE(fs.rename(synced, "cfg/a.cfg", err)) << err;
  EXPECT_TRUE(fs.unsynced.empty()) << "its data was on the disk";
  // Syncing the data does not cover the name: the rename itself changes the folder, which stays in
  // dirty until syncfolder is called on it. The set holds full paths, although the calls are given
  // relative ones.
  EXPECT_EQ(fs.dirty, std::set<std::string>{"/work/cfg"});
  ASSERT_TRUE(fs.syncfolder("cfg", err)) << err;
  EXPECT_TRUE(fs.dirty.empty());

  ASSERT_TRUE(fs.rename(unsynced, "cfg/b.cfg", err)) << err;
  // The loss is noted under the new name, since that is where a crash would leave a file without
  // its data. Syncing the folder earlier does not help, as this rename makes it dirty again.
  EXPECT_EQ(fs.unsynced, std::vector<std::string>{"/work/cfg/b.cfg"});
  EXPECT_EQ(fs.dirty, std::set<std::string>{"/work/cfg"});
  EXPECT_EQ(fs.get("cfg/b.cfg"), "unsynced");
  EXPECT_TRUE(fs.temporaries().empty());

  // A file does not replace a folder.
  fs.mkdir("cfg/sub");
  fs.put("x", "x");
  EXPECT_FALSE(fs.rename("x", "cfg/sub", err));
  EXPECT_EQ(err, "cfg/sub: Is a directory");
  EXPECT_TRUE(fs.has("x"));
}

TEST(FakeFs, ExchangeSwapsWhereItCanAndRenamesElsewhere) {
  struct {
    const char* name;
    bool exchanges;
    bool target;  // a file is at the target
    bool swapped;
    const char* leftatfrom;  // what the first name holds afterwards
  } rows[] = {
      {"swaps two files", true, true, true, "old"},
      {"renames onto nothing", true, false, false, "<missing>"},
      {"renames where it cannot swap", false, true, false, "<missing>"},
  };
  for (const auto& r : rows) {
    fakefs fs;
    fs.exchanges = r.exchanges;
    fs.put("new.cfg", "new");
    if (r.target) fs.put("squish.cfg", "old");
    // Starts as the opposite of the expected answer, so an exchange that left it alone would fail
    // the row.
    bool swapped = !r.swapped;
    std::string err;
    ASSERT_TRUE(fs.exchange("new.cfg", "squish.cfg", swapped, err)) << r.name << ": " << err;
    EXPECT_EQ(swapped, r.swapped) << r.name;
    // The count goes up for a true swap and not for the fallback to a rename, though both return
    // success. The flag and this count are what tell them apart, as the log shows a rename in
    // either case.
    EXPECT_EQ(fs.swaps, r.swapped ? 1 : 0) << r.name;
    EXPECT_EQ(fs.get("squish.cfg"), "new") << r.name;
    EXPECT_EQ(fs.get("new.cfg"), r.leftatfrom) << r.name;
    EXPECT_EQ(fs.dirty, std::set<std::string>{"/work"}) << r.name;
    EXPECT_EQ(fs.log.back(), "rename /work/squish.cfg") << r.name << ": logged as a rename";
  }

  // An unsynced file swapped into place is what a crash would lose.
  fakefs fs;
  fs.put("squish.cfg", "old");
  std::string name = temporary(fs, ".", "new", false), err;
  bool swapped = false;
  ASSERT_TRUE(fs.exchange(name, "squish.cfg", swapped, err)) << err;
  EXPECT_TRUE(swapped);
  EXPECT_EQ(fs.unsynced, std::vector<std::string>{"/work/squish.cfg"});
  // After a swap the temporary's name still exists and holds the old text, so a caller that wants
  // it gone has to remove it. After a plain rename that name would be missing.
  EXPECT_EQ(fs.get(name), "old");
}

TEST(FakeFs, LinksGiveOneFileASecondTemporaryName) {
  fakefs fs;
  fs.put("squish.cfg", "text");
  std::string name, err;
  ASSERT_TRUE(fs.link("squish.cfg", ".", name, err)) << err;
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // name begins with the prefix. The rest of the name is left open.
  EXPECT_EQ(fakefs::full(name).rfind("/work/.morvil-", 0), 0u) << name;
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{fakefs::full(name)});
  fileinfo a, b;
  fs.status("squish.cfg", a, err);
  fs.status(name, b, err);
  EXPECT_TRUE(a.samefile(b));
  fs.edit("squish.cfg", "changed");
  EXPECT_EQ(fs.get(name), "changed") << "one file under two names";
  ASSERT_TRUE(fs.remove("squish.cfg", err)) << err;
  EXPECT_EQ(fs.get(name), "changed") << "the other name keeps it";

  fakefs nolinks;
  nolinks.links = false;
  nolinks.put("squish.cfg", "text");
  name.clear();
  EXPECT_FALSE(nolinks.link("squish.cfg", ".", name, err));
  EXPECT_EQ(err, "squish.cfg: Operation not permitted");
  EXPECT_TRUE(nolinks.temporaries().empty());
}

TEST(FakeFs, TemporariesAreNewPrivateAndUnique) {
  for (bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed until named" : "named at once");
    fakefs fs;
    fs.unnamed = unnamed;
    fs.user = 1000;
    fs.mkdir("out");
    // Filled beforehand so that an empty name afterwards proves createtemp cleared it. A caller
    // can then take an empty name to mean that the file has none yet.
    std::string name = "stale", err;
    handle h = fs.createtemp("out", name, err);
    ASSERT_NE(h, filesystem::nohandle) << err;
    EXPECT_EQ(name.empty(), unnamed);
    EXPECT_EQ(fs.temporaries().size(), unnamed ? 0u : 1u);
    fileinfo info;
    ASSERT_TRUE(fs.status(h, info, err)) << err;
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(info.owner, 1000u);
    EXPECT_EQ(info.size, 0u);
    ASSERT_TRUE(fs.write(h, "abc", 3, err)) << err;

    // A copy, so that the name createtemp gave can be compared with the one after nametemp. It
    // goes in empty for an unnamed file and comes out filled; for a named file it must come back
    // the same.
    std::string given = name;
    ASSERT_TRUE(fs.nametemp(h, "out", given, err)) << err;
    EXPECT_FALSE(given.empty());
    if (!unnamed) {
      EXPECT_EQ(given, name) << "a named file keeps its name";
    }
    EXPECT_EQ(fakefs::full(given).rfind("/work/out/.morvil-", 0), 0u) << given;
    EXPECT_EQ(fs.get(given), "abc") << "named, it holds what was written";
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{fakefs::full(given)});

    std::string second;
    handle h2 = fs.createtemp("out", second, err);
    // The second file is named before the comparison because an unnamed one has no path to
    // compare. The first is still open and in place, so the two names must differ.
    ASSERT_TRUE(fs.nametemp(h2, "out", second, err)) << err;
    EXPECT_NE(fakefs::full(second), fakefs::full(given));
    fs.close(h, err);
    fs.close(h2, err);
  }
}

TEST(FakeFs, AKilledRunLeavesNoUnnamedTemporary) {
  fakefs fs;
  fs.unnamed = true;
  std::string name, err;
  handle h = fs.createtemp(".", name, err);
  ASSERT_TRUE(fs.write(h, "half", 4, err)) << err;
  // The handle is left open on purpose: a killed process closes nothing itself. The file had no
  // name to be found by, so neither its half-written data nor an entry for it may remain.
  fs.killed();
  EXPECT_TRUE(fs.temporaries().empty());
  EXPECT_TRUE(fs.contents().empty());
}

TEST(FakeFs, UnreportedFindsTemporariesTheErrorsDoNotName) {
  fakefs fs;
  std::string kept = temporary(fs, ".", "a", true);
  std::string lost = temporary(fs, ".", "b", true);
  // A report counts when the path is followed by a colon and a reason. The copy made below has
  // backslashes throughout, and must still be matched with the path that the file system keeps
  // with slashes.
  std::string windows = "cannot remove " + kept + ": Permission denied\n";
  for (char& c : windows)
    if (c == '/') c = '\\';
  struct {
    std::string errors;
    std::vector<std::string> unreported;
  } rows[] = {
      {"", {kept, lost}},
      {"cannot remove " + kept + ": Permission denied\n", {lost}},
      {windows, {lost}},
      {"cannot remove " + kept + "\n", {kept, lost}},  // no reason: not a report
      {"cannot remove " + kept + ": x\ncannot remove " + lost + ": y\n", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(fs.unreported(r.errors), r.unreported) << r.errors;
}

TEST(FakeFs, NewFileModeAndAttributes) {
  struct {
    uint32_t umask, mode;
  } rows[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const auto& r : rows) {
    fakefs fs;
    fs.umask = r.umask;
    std::string name, err;
    handle h = fs.createtemp(".", name, err);
    // A temporary starts private at 0600, so this has to widen it to what a plain new file would
    // get: 0666 without the bits of the umask. With 022 that is 0644, with 077 it stays 0600.
    ASSERT_TRUE(fs.newfilemode(h, err)) << err;
    fileinfo info;
    fs.status(h, info, err);
    EXPECT_EQ(info.mode, r.mode) << std::oct << "umask " << r.umask;
    fs.close(h, err);
  }

  fakefs fs;
  fs.put("squish.cfg", "", 0640);
  fileinfo like, got;
  std::string name, err;
  fs.status("squish.cfg", like, err);
  handle h = fs.createtemp(".", name, err);
  ASSERT_TRUE(fs.copyattributes(h, like, err)) << err;
  fs.status(h, got, err);
  EXPECT_EQ(got.mode, 0640u);
  fs.close(h, err);
}

TEST(FakeFs, TrustedAndMine) {
  struct {
    uint32_t owner, mode;
    bool trusted, mine;
  } rows[] = {
      {1000, 0644, true, true},   // the user's own
      {0, 0644, true, false},     // root's
      {1000, 0664, false, true},  // the group may write
      {1000, 0646, false, true},  // anyone may write
      {0, 0666, false, false},    // root's, anyone may write
      {2000, 0644, false, false}, // another user's
  };
  fakefs fs;
  fs.user = 1000;
  for (const auto& r : rows) {
    fileinfo info;
    info.owner = r.owner;
    info.mode = r.mode;
    // The owner must be the user or root, and neither the group nor others may write: 0664 has the
    // bit 020 and 0646 the bit 002, so both fail. For mine the owner alone decides, so root's file
    // is not the user's.
    EXPECT_EQ(fs.trusted(info), r.trusted) << r.owner << " " << std::oct << r.mode;
    EXPECT_EQ(fs.mine(info), r.mine) << r.owner << " " << std::oct << r.mode;
  }
}

TEST(FakeFs, NamesListsOneFolderByPrefix) {
  fakefs fs;
  fs.put("cfg/.morvil-1", "");
  fs.put("cfg/.morvil-2", "");
  fs.put("cfg/squish.cfg", "");
  fs.put("cfg/sub/.morvil-3", "");
  fs.put("cfgx/.morvil-4", "");
  struct {
    const char* folder;
    const char* prefix;
    std::vector<std::string> found;
  } rows[] = {
      {"cfg", ".morvil-", {".morvil-1", ".morvil-2"}},
      {"cfg", "", {".morvil-1", ".morvil-2", "squish.cfg"}},
      {"./cfg", "squish", {"squish.cfg"}},
      {"cfg/sub", ".morvil-", {".morvil-3"}},
      {"cfg", "nothing", {}},
      {"none", "", {}},
  };
  for (const auto& r : rows) {
    std::vector<std::string> found;
    std::string err;
    // A folder that does not exist, "none", gives success and an empty list, so callers cannot
    // learn from names whether it is there. Files in "cfg/sub" and "cfgx" must not appear under
    // "cfg".
    ASSERT_TRUE(fs.names(r.folder, r.prefix, found, err)) << r.folder << ": " << err;
    EXPECT_EQ(found, r.found) << r.folder << " " << r.prefix;
  }
}

TEST(FakeFs, CanwriteRefusesTheReadOnlyFolders) {
  fakefs fs;
  // The set holds full paths, so an entry has to be written with /work in front. The calls may
  // spell the folder as they like, and the error repeats their spelling.
  fs.readonlyfolders.insert("/work/ro");
  std::string err;
  EXPECT_TRUE(fs.canwrite("rw", err)) << err;
  EXPECT_FALSE(fs.canwrite("ro", err));
  EXPECT_EQ(err, "ro: Permission denied");
  EXPECT_FALSE(fs.canwrite("./ro", err)) << "by any name";
}

TEST(FakeFs, LocksExcludeUntilTheirHandleCloses) {
  fakefs fs;
  bool busy = true;
  std::string err;
  handle first = fs.lock("cfg/morvil.lock", busy, err);
  ASSERT_NE(first, filesystem::nohandle) << err;
  EXPECT_FALSE(busy);
  EXPECT_EQ(fs.lock("./cfg/morvil.lock", busy, err), filesystem::nohandle) << "the same lock by another name";
  EXPECT_TRUE(busy);
  EXPECT_EQ(err, "./cfg/morvil.lock: busy");
  handle other = fs.lock("cfg/other.lock", busy, err);
  EXPECT_NE(other, filesystem::nohandle) << "another lock is free";
  fs.unlock(first);
  handle again = fs.lock("cfg/morvil.lock", busy, err);
  EXPECT_NE(again, filesystem::nohandle) << "free once unlocked";
  EXPECT_FALSE(busy);

  // A lock on an open file is the file's, whatever name opened it.
  fs.put("squish.cfg", "x");
  handle a = fs.openread("squish.cfg", err);
  handle b = fs.openread("./squish.cfg", err);
  // Here the lock is taken on a handle already open and the result is a plain success or failure,
  // where the form that takes a path opens a handle of its own.
  ASSERT_TRUE(fs.lock(a, busy, err)) << err;
  EXPECT_FALSE(fs.lock(b, busy, err));
  EXPECT_TRUE(busy);
  std::string failed;
  // Makes the next close report failure. The lock must still go, or a caller whose close failed
  // would leave the file locked for the rest of the run.
  fs.failon("close");
  EXPECT_FALSE(fs.close(a, failed)) << "the close fails";
  EXPECT_TRUE(fs.lock(b, busy, err)) << "but its lock goes with it: " << err;

  // A killed process drops every lock.
  fs.killed();
  // The locks in other and again, and the one on b, are still held when the process is killed, so
  // an empty set shows that they were dropped without any unlock.
  EXPECT_TRUE(fs.locked.empty());
  EXPECT_NE(fs.lock("cfg/morvil.lock", busy, err), filesystem::nohandle) << err;
}

TEST(FakeFs, LockbytesIsBusyWhereAnotherProcessHoldsTheBase) {
  fakefs fs;
  fs.put("bases/a.sqd", "x");
  fs.put("bases/b.sqd", "x");
  // Marks the base as held by another process, by its full path. Opening it still works; the
  // conflict shows at lockbytes, where busy tells it from a base that could be locked.
  fs.inuse.insert("/work/bases/a.sqd");
  bool readonly, busy = false;
  std::string err;
  handle a = fs.openupdate("bases/a.sqd", readonly, err);
  handle b = fs.openupdate("bases/b.sqd", readonly, err);
  EXPECT_FALSE(fs.lockbytes(a, 0, 1, busy, err));
  EXPECT_TRUE(busy);
  EXPECT_EQ(err, "Resource temporarily unavailable");
  EXPECT_TRUE(fs.lockbytes(b, 0, 1, busy, err)) << err;
  EXPECT_FALSE(busy);
}

// What one call gave: whether it succeeded, and its error.
struct outcome {
  bool ok;
  std::string err;
};

// A few calls of each kind (by name, on the open handle h) made in turn,
// so that a failure can be set at each one.
std::vector<outcome> somecalls(fakefs& fs, handle h) {
  std::vector<outcome> got;
  std::string err;
  char buffer[4];
  fileinfo info;
  // The call in the argument has finished before this body runs, so err already holds its message
  // when it is copied. Clearing it afterwards keeps an old error from being recorded with a later
  // call.
  auto add = [&](bool ok) { got.push_back({ok, err}), err.clear(); };
  add(fs.openread("squish.cfg", err) != filesystem::nohandle);
  add(fs.read(h, buffer, sizeof buffer, err) >= 0);
  add(fs.rewind(h, err));
  add(fs.status(h, info, err));
  add(fs.close(h, err));
  // The rename comes last because it takes the name squish.cfg away, which the open at the start
  // of the list needs. The log shows it under its target.
  add(fs.rename("squish.cfg", "moved.cfg", err));
  return got;
}

// A fake with squish.cfg open at h, before any fault is set.
handle opened(fakefs& fs) {
  // The put leaves no entry in the log, but the open does. The tests that use this therefore find
  // the first of somecalls at log[1], and compare result i with log[i + 1].
  fs.put("squish.cfg", "text");
  std::string err;
  return fs.openread("squish.cfg", err);
}

TEST(FakeFs, FailatFailsTheNthCallOnlyWithItsReason) {
  struct {
    const char* logged;
    const char* said;  // the error when it fails: the name where the call has one
  } rows[] = {
      {"openread /work/squish.cfg", "squish.cfg: Disk full"},
      {"read", "Disk full"},
      {"rewind", "Disk full"},
      {"status", "Disk full"},
      {"close", "Disk full"},
      {"rename /work/moved.cfg", "moved.cfg: Disk full"},
  };
  const size_t count = sizeof rows / sizeof rows[0];
  for (size_t n = 1; n <= count; ++n) {
    fakefs fs;
    handle h = opened(fs);
    // The failing call is given by its number since the file system was made, and the open in
    // opened has been counted already. Adding n makes it the nth of somecalls: with one call
    // counted, n = 3 gives 4, the rewind.
    fs.failat = fs.calls + static_cast<int>(n);
    fs.reason = "Disk full";
    std::vector<outcome> got = somecalls(fs, h);
    ASSERT_EQ(got.size(), count);
    // A call that fails is logged too, so the count is the same whichever one fails: the open in
    // opened and the six of somecalls.
    ASSERT_EQ(fs.log.size(), count + 1);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(fs.log[i + 1], rows[i].logged) << "failat " << n;
      EXPECT_EQ(got[i].ok, i + 1 != n) << "failat " << n << ", " << rows[i].logged;
      if (i + 1 == n) {
        EXPECT_EQ(got[i].err, rows[i].said) << "failat " << n;
      }
    }
  }
}

TEST(FakeFs, FailonFailsTheFirstCallLoggedSoOnce) {
  struct {
    const char* failon;
    const char* fails;  // the log entry of the call that fails, "" for none
  } rows[] = {
      {"read", "read"},
      {"rename moved.cfg", "rename /work/moved.cfg"},
      {"rename ./moved.cfg", "rename /work/moved.cfg"},
      {"rename /work/moved.cfg", "rename /work/moved.cfg"},
      {"openread squish.cfg", "openread /work/squish.cfg"},
      {"rename squish.cfg", ""},  // renames are logged by their target
      {"openread other.cfg", ""},
      {"write", ""},
  };
  for (const auto& r : rows) {
    fakefs fs;
    handle h = opened(fs);
    // The name given here follows the same path rule as the log, so "moved.cfg", "./moved.cfg" and
    // "/work/moved.cfg" pick the same rename. A call that does not come up leaves the run without
    // a failure.
    fs.failon(r.failon);
    std::vector<outcome> got = somecalls(fs, h);
    std::vector<std::string> failed;
    for (size_t i = 0; i < got.size(); ++i)
      if (!got[i].ok) failed.push_back(fs.log[i + 1]);
    EXPECT_EQ(failed, r.fails[0] ? std::vector<std::string>{r.fails} : std::vector<std::string>{})
        << "failon " << r.failon;
  }

  // Once failed, the same call succeeds.
  fakefs fs;
  fs.put("squish.cfg", "text");
  fs.failon("openread squish.cfg");
  std::string err;
  EXPECT_EQ(fs.openread("squish.cfg", err), filesystem::nohandle);
  EXPECT_EQ(err, "squish.cfg: Input/output error") << "the reason unless told";
  EXPECT_NE(fs.openread("squish.cfg", err), filesystem::nohandle);
}

TEST(FakeFs, BeforeActsAsAnotherProcessAndEndedStopsTheRun) {
  fakefs fs;
  fs.put("squish.cfg", "mine");
  std::vector<std::string> seen;
  fs.before = [&](const std::string& call) {
    // The hook gets the text of the log entry and runs before the call takes effect. That is why
    // an edit made at the rewind is seen by the reads after it, and why setting ended at the close
    // makes that same close fail.
    seen.push_back(call);
    if (call == "rewind") fs.edit("squish.cfg", "theirs");
    if (call == "close") fs.ended = true;
  };
  std::string err;
  handle h = fs.openread("squish.cfg", err);
  EXPECT_EQ(pieces(fs, h, 100), std::vector<std::string>{"mine"});
  ASSERT_TRUE(fs.rewind(h, err)) << err;
  EXPECT_EQ(pieces(fs, h, 100), std::vector<std::string>{"theirs"}) << "the edit shows on the open file";
  EXPECT_FALSE(fs.close(h, err)) << "ended at the close itself";
  EXPECT_EQ(err, "the process has ended");
  // Reading the whole file takes two reads, the second to find the end, which accounts for the
  // pairs. The seven entries are the base for the check below that a call after the end no longer
  // reaches the hook.
  EXPECT_EQ(seen, (std::vector<std::string>{"openread /work/squish.cfg", "read", "read", "rewind", "read",
                                            "read", "close"}));

  // Once ended, every call fails, and the other process is not asked.
  EXPECT_EQ(fs.openread("squish.cfg", err), filesystem::nohandle);
  EXPECT_FALSE(fs.remove("squish.cfg", err));
  EXPECT_EQ(err, "the process has ended");
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(fs.get("squish.cfg"), "theirs");

  // Killed, the file system serves another process.
  fs.killed();
  // Being killed clears the ended state while the files stay, so the same object can stand for the
  // next run. The hook is still set, but it ends a run at a close and not at this open.
  EXPECT_NE(fs.openread("squish.cfg", err), filesystem::nohandle) << err;
}

}  // namespace
