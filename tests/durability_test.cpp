// What a run leaves on the disk besides the files it publishes: nothing of
// a run that dies before it publishes, permission bits no wider than the
// operator gave, every file and folder synced, and a message for every
// failure, also one that comes after the files are in place (a folder not
// synced, a file not removed, standard output lost) or from running out of
// memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>

#include "fakeconsole.h"
#include "runmorvil.h"
#include "fakefs.h"
#include "morvil.h"

namespace {

// The main file includes one file beside it and one from a folder below.
const char mainfile[] = "include areas.cfg\r\nEchoArea ONE c:\\one -$m5 1:1/1\r\ninclude sub/more.cfg\r\n";
const char areasfile[] = "EchoArea TWO c:\\two -$m6 1:1/2\r\n";
const char morefile[] = "EchoArea THREE c:\\three -$d9 1:1/3\r\n";
const char newmain[] = "include areas.cfg\r\nEchoArea ONE c:\\one -$m4 -$s2 -$d3 1:1/1\r\ninclude sub/more.cfg\r\n";
const char newareas[] = "EchoArea TWO c:\\two -$m4 -$s2 -$d3 1:1/2\r\n";
const char newmore[] = "EchoArea THREE c:\\three -$d3 -$m4 -$s2 1:1/3\r\n";

void putthree(fakefs& fs, uint32_t mainmode = 0644, uint32_t areasmode = 0644) {
  fs.put("squish.cfg", mainfile, mainmode);
  fs.put("areas.cfg", areasfile, areasmode);
  fs.put("sub/more.cfg", morefile);
}

uint32_t modeof(const fakefs& fs, const std::string& path) { return fs.files.at(fakefs::full(path))->mode; }

// Runs option over the three files twice: once to find the first call
// named call after the one named after, then in fs with that call failed.
outcome failingafter(fakefs& fs, const char* option, const std::string& after, const std::string& call) {
  fakefs probe;
  putthree(probe);
  EXPECT_EQ(runon(probe, {"squish.cfg", "all", option}).status, exitok);
  auto at = std::find(probe.log.begin(), probe.log.end(), after);
  EXPECT_NE(at, probe.log.end()) << after;
  at = std::find(at, probe.log.end(), call);
  EXPECT_NE(at, probe.log.end()) << call;
  putthree(fs);
  fs.failat = static_cast<int>(at - probe.log.begin()) + 1;
  return runon(fs, {"squish.cfg", "all", option});
}

}  // namespace

// A run killed (SIGKILL: no clean-up at all) at any call while it reads
// and writes, up to the end of the writing. Where the system makes
// temporary files without a name, that leaves nothing; with named files
// the same kill leaves them.
// Mutation caught: the new versions named as soon as they are made
// (nametemp() in publisher::start() rather than in publish()).
TEST(Temporaries, AKillBeforePublishingLeavesNothingWhereFilesStartUnnamed) {
  for (const char* option : {"-w", "-a"}) {
    fakefs clean;
    putthree(clean);
    clean.unnamed = true;
    ASSERT_EQ(runon(clean, {"squish.cfg", "all", option}).status, exitok);
    // The end of the writing: the new versions get their attributes.
    auto written = std::find(clean.log.begin(), clean.log.end(), "copyattributes");
    ASSERT_NE(written, clean.log.end());
    int publishing = static_cast<int>(written - clean.log.begin()) + 1;
    int leftnamed = 0;
    for (bool unnamed : {true, false}) {
      for (int k = 1; k <= publishing; ++k) {
        SCOPED_TRACE(std::string(option) + (unnamed ? " unnamed" : " named") + ", killed at call " +
                     std::to_string(k) + ": " + clean.log[size_t(k) - 1]);
        fakefs fs;
        putthree(fs);
        fs.unnamed = unnamed;
        fs.before = [&](const std::string&) {
          if (fs.calls == k) fs.ended = true;
        };
        runon(fs, {"squish.cfg", "all", option});
        if (unnamed) {
          EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
        } else {
          leftnamed += fs.temporaries().empty() ? 0 : 1;
        }
        EXPECT_EQ(fs.get("squish.cfg"), mainfile);
      }
    }
    EXPECT_GT(leftnamed, 0);
  }
  // Unnamed until then, the files publish as named ones do, and --diff
  // reads them as it reads named ones.
  for (const char* option : {"-w", "-a", "--diff"}) {
    SCOPED_TRACE(option);
    fakefs named, unnamed;
    putthree(named);
    putthree(unnamed);
    unnamed.unnamed = true;
    outcome fromnamed = runon(named, {"squish.cfg", "all", option});
    outcome fromunnamed = runon(unnamed, {"squish.cfg", "all", option});
    ASSERT_EQ(fromnamed.status, exitok) << fromnamed.errors;
    ASSERT_EQ(fromunnamed.status, exitok) << fromunnamed.errors;
    EXPECT_EQ(fromunnamed.out, fromnamed.out);
    EXPECT_EQ(unnamed.contents(), named.contents());
    EXPECT_EQ(unnamed.temporaries(), std::vector<std::string>{});
  }
}

// While the run asks its questions, its copies are readable by the
// operator alone; published, each has the permission bits of the file it
// replaces or copies, and setsq.bat those of the one it replaces or else
// those of any new file.
// Mutations caught: a squish.zel or .zel copy published with its temporary
// file's mode (no copymode() in publisher::close()); a new setsq.bat left
// at 0600 (no newfilemode()); an existing setsq.bat's mode not kept. The
// system's side (O_TMPFILE and mkostemp at 0600, the umask read) is
// tested end to end (tests/e2e/durability.sh).
TEST(Modes, CopiesArePrivateUntilPublishedThenTakeTheirSourcesMode) {
  struct {
    const char* option;
    uint32_t umask, oldbatch;  // oldbatch: the mode of an existing setsq.bat, or 0
    std::map<std::string, uint32_t> modes;
  } rows[] = {
      {"-w", 022, 0, {{"squish.cfg", 0600}, {"squish.cfg.bak", 0600}, {"areas.cfg", 0640}, {"setsq.bat", 0644}}},
      {"-w", 077, 0, {{"squish.cfg", 0600}, {"areas.cfg.bak", 0640}, {"setsq.bat", 0600}}},
      {"-w", 077, 0750, {{"setsq.bat", 0750}}},
      {"-a", 022, 0, {{"squish.zel", 0600}, {"areas.zel", 0640}, {"more.zel", 0644}, {"setsq.bat", 0644}}},
      {"-a", 027, 0, {{"squish.zel", 0600}, {"setsq.bat", 0640}}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.option) + " umask " + std::to_string(row.umask) + " old batch " +
                 std::to_string(row.oldbatch));
    fakefs fs;
    putthree(fs, 0600, 0640);
    fs.umask = row.umask;
    if (row.oldbatch) fs.put("setsq.bat", "SQSET old 4 2 3\r\n", row.oldbatch);
    // While the answers are read, every temporary file is 0600; the
    // outputs take their modes once the last is in, and the publish reads
    // files again (the journal, the change check).
    int looked = 0;
    bool closing = false;
    fs.before = [&](const std::string& call) {
      closing = closing || call == "copyattributes" || call == "newfilemode";
      if (call != "read" || closing) return;
      for (const std::string& temp : fs.temporaries()) {
        ++looked;
        EXPECT_EQ(fs.files[temp]->mode, 0600u) << temp;
      }
    };
    outcome got = runon(fs, {"squish.cfg", row.option}, "4\n2\n3\n 4\n2\n3\n 4\n2\n3\n ");
    ASSERT_EQ(got.status, exitok) << got.errors;
    EXPECT_GT(looked, 0);
    for (auto& want : row.modes) EXPECT_EQ(modeof(fs, want.first), want.second) << want.first;
  }
}

// Everything renamed into place was synced first, and every folder that
// got a new name was synced after: the new files, their backups (links or
// copies) and the .zel copies. setsq.bat alone goes unsynced: the journal's
// checksum tells a torn one (Crash.APublishWhoseCopyIsNotWholeIsUndone).
// Mutations caught: no fsync at all (doswriter::sync() that only flushes);
// a folder sync that does nothing (publisher::syncfolder() without
// fs.syncfolder()).
TEST(Durability, EveryFileIsSyncedBeforeItsRenameAndEveryFolderAfter) {
  for (const char* option : {"-w", "-a"}) {
    for (bool links : {true, false}) {
      SCOPED_TRACE(std::string(option) + (links ? " with links" : " with copied backups"));
      fakefs fs;
      putthree(fs);
      fs.links = links;
      fs.put("setsq.bat", "SQSET old 4 2 3\r\n");
      ASSERT_EQ(runon(fs, {"squish.cfg", "all", option}).status, exitok);
      EXPECT_EQ(fs.unsynced, std::vector<std::string>{"/work/setsq.bat"});
      EXPECT_EQ(fs.dirty, std::set<std::string>{});
      EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\two 4 2 3\r\nSQSET c:\\one 4 2 3\r\nSQSET c:\\three 4 2 3\r\n");
    }
  }
}

// Where the system gives no second names, each backup is a copy read from
// the file the run has read to its end.
// Mutation caught: a copied backup that does not go back to the start of
// the file (no rewind in the copy) and comes out empty.
TEST(Durability, ACopiedBackupHoldsTheWholeOldFile) {
  fakefs fs;
  putthree(fs);
  fs.links = false;
  ASSERT_EQ(runon(fs, {"squish.cfg", "all", "-w"}).status, exitok);
  EXPECT_EQ(fs.get("squish.cfg.bak"), mainfile);
  EXPECT_EQ(fs.get("areas.cfg.bak"), areasfile);
  EXPECT_EQ(fs.get("sub/more.cfg.bak"), morefile);
  EXPECT_EQ(fs.get("squish.cfg"), newmain);
}

// A relative Include names a file in the main configuration's folder,
// wherever morvil runs: Squish reads it from there.
// Mutation caught: a relative Include taken from the working folder.
TEST(Durability, ARelativeIncludeIsTakenFromTheMainConfigurationsFolder) {
  fakefs fs;
  fs.put("cfg/squish.cfg", mainfile);
  fs.put("cfg/areas.cfg", areasfile);
  fs.put("cfg/sub/more.cfg", morefile);
  // Files of the same names in the working folder are not the ones meant.
  fs.put("areas.cfg", "EchoArea DECOY c:\\decoy -$m6 1:1/9\r\n");
  fs.put("sub/more.cfg", "; decoy\r\n");
  outcome got = runon(fs, {"cfg/squish.cfg", "all", "-w"});
  ASSERT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(fs.get("cfg/areas.cfg"), newareas);
  EXPECT_EQ(fs.get("cfg/sub/more.cfg"), newmore);
  EXPECT_EQ(fs.get("areas.cfg"), "EchoArea DECOY c:\\decoy -$m6 1:1/9\r\n");
  EXPECT_EQ(fs.get("sub/more.cfg"), "; decoy\r\n");
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\two 4 2 3\r\nSQSET c:\\one 4 2 3\r\nSQSET c:\\three 4 2 3\r\n");
}

// Standard output that fails before the run publishes stops it with
// nothing changed; after it published, the files stay published and the
// message says so.
TEST(Reporting, LostStandardOutputStopsARunThatHasNotPublished) {
  struct {
    const char* how;
    std::vector<std::string> args;
    std::string input;
  } rows[] = {
      {"all", {"squish.cfg", "all", "-w"}, "4 2 3"},
      {"all, copies", {"squish.cfg", "all", "-a"}, "4 2 3"},
      {"area by area", {"squish.cfg", "-w"}, "4\n2\n3\n 4\n2\n3\n 4\n2\n3\n "},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.how);
    fakefs fs;
    putthree(fs);
    const auto before = fs.contents();
    outcome got = runon(fs, row.args, row.input, "No space left on device");
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_EQ(got.errors, "morvil: standard output: No space left on device; nothing was changed\n");
    EXPECT_EQ(fs.contents(), before);
    EXPECT_EQ(fs.locked, std::set<std::string>{});
  }
  // Area by area, the run stops before the first question it cannot show.
  struct asking : fakeconsole {
    using fakeconsole::fakeconsole;
    answer readanswer(std::string& line, int values) override {
      ++asked;
      return fakeconsole::readanswer(line, values);
    }
    int asked = 0;
  } con0("4\n2\n3\n ");
  con0.failwrites = "No space left on device";
  fakefs asked;
  putthree(asked);
  EXPECT_EQ(morvil(con0, asked, {"squish.cfg", "-w"}), exitfailed);
  EXPECT_EQ(con0.asked, 0);

  // Lost once the files are in place: they stay, and the message says so.
  fakefs fs;
  putthree(fs);
  fakeconsole con("4 2 3");
  fs.before = [&](const std::string& call) {
    if (call.compare(0, 7, "rename ") == 0) con.failwrites = "No space left on device";
  };
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "all", "-w"}), exitfailed);
  EXPECT_EQ(con.errors, "morvil: standard output: No space left on device; the files were published all the same\n");
  EXPECT_EQ(fs.get("squish.cfg"), newmain);
  EXPECT_EQ(fs.get("sub/more.cfg"), newmore);
  EXPECT_EQ(fs.get("squish.cfg.bak"), mainfile);
}

// A folder that cannot be synced leaves what is in place there, and the
// run says which files those are and fails; so does a file of the run's
// own that cannot be removed.
TEST(Reporting, AFolderNotSyncedOrAFileNotRemovedIsAFailure) {
  // The first sync of sub is the journal's, of the names it lists: then
  // nothing is replaced.
  fakefs early;
  putthree(early);
  early.failon("syncfolder sub");
  outcome got = runon(early, {"squish.cfg", "all", "-w"});
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_EQ(got.errors,
            "morvil: cannot write the journal of the publish (/work/sub: Input/output error); nothing was changed\n");
  EXPECT_EQ(early.get("squish.cfg"), mainfile);
  EXPECT_EQ(early.get("sub/more.cfg"), morefile);

  // The sync after sub/more.cfg is replaced; that of the working folder,
  // after setsq.bat and the copies.
  struct {
    const char* option;
    const char* after;
    const char* call;
    const char* said;
  } rows[] = {
      {"-w", "rename /work/sub/more.cfg", "syncfolder /work/sub",
       "morvil: sub/more.cfg.bak, sub/more.cfg are in place but may not survive a power loss (cannot sync "
       "/work/sub: Input/output error)\n"},
      {"-a", "rename /work/more.zel", "syncfolder /work",
       "morvil: setsq.bat, squish.zel, areas.zel, more.zel are in place but may not survive a power loss "
       "(cannot sync the working folder: Input/output error)\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.option);
    fakefs fs;
    got = failingafter(fs, row.option, row.after, row.call);
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_EQ(got.errors, row.said);
    EXPECT_NE(got.out.find("Thankyou"), std::string::npos);
    EXPECT_EQ(fs.get(row.option[1] == 'w' ? "squish.cfg" : "squish.zel"), newmain);
    EXPECT_EQ(fs.get(row.option[1] == 'w' ? "sub/more.cfg" : "more.zel"), newmore);
  }

  // An unchanged file's new version is discarded; where it cannot be
  // removed the run says so.
  for (bool published : {true, false}) {
    SCOPED_TRACE(published ? "after publishing" : "after a failure");
    fakefs probe;
    probe.put("squish.cfg", mainfile);
    probe.put("areas.cfg", "; no areas\r\n");
    probe.put("sub/more.cfg", morefile);
    // The removal of areas.cfg's new version, which holds what it holds.
    std::string discarded;
    probe.before = [&](const std::string& call) {
      if (discarded.empty() && call.compare(0, 7, "remove ") == 0 && probe.get(call.substr(7)) == "; no areas\r\n")
        discarded = call;
    };
    ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
    ASSERT_FALSE(discarded.empty());
    fakefs fs;
    fs.put("squish.cfg", mainfile);
    fs.put("areas.cfg", "; no areas\r\n");
    fs.put("sub/more.cfg", morefile);
    fs.failon(discarded);
    if (!published) fs.failat = int(std::find(probe.log.begin(), probe.log.end(), "rename /work/squish.cfg.bak") - probe.log.begin()) + 1;
    got = runon(fs, {"squish.cfg", "all", "-w"});
    EXPECT_EQ(got.status, exitfailed);
    std::string left = discarded.substr(7), said = got.errors;
    std::replace(said.begin(), said.end(), '\\', '/');  // Windows joins names with a backslash
    EXPECT_NE(said.find("cannot remove " + left + ": Input/output error"), std::string::npos) << said;
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{left});
    EXPECT_EQ(fs.get("squish.cfg"), published ? newmain : mainfile);
  }
}

// std::bad_alloc at any call of a run: it ends with status 2 and a
// message, leaves no temporary file and no lock, and the files are as the
// message says: unchanged, published, or in place up to the file named.
TEST(Reporting, RunningOutOfMemoryAnywhereEndsTheRunCleanly) {
  for (const char* option : {"-w", "-a"}) {
    for (bool unnamed : {false, true}) {
      fakefs clean;
      putthree(clean);
      clean.unnamed = unnamed;
      const auto before = clean.contents();
      ASSERT_EQ(runon(clean, {"squish.cfg", "all", option}).status, exitok);
      const auto after = clean.contents();
      for (int k = 1; k <= clean.calls; ++k) {
        const std::string& call = clean.log[size_t(k) - 1];
        // What the destructors call fails without allocating.
        if (call.compare(0, 5, "close") == 0 || call.compare(0, 6, "remove") == 0) continue;
        SCOPED_TRACE(std::string(option) + (unnamed ? " unnamed" : "") + ", out of memory at call " +
                     std::to_string(k) + ": " + call);
        fakefs fs;
        putthree(fs);
        fs.unnamed = unnamed;
        fs.before = [&](const std::string&) {
          if (fs.calls == k) throw std::bad_alloc();
        };
        outcome got = runon(fs, {"squish.cfg", "all", option});
        EXPECT_EQ(got.status, exitfailed);
        EXPECT_EQ(got.errors.rfind("morvil: out of memory", 0), 0u) << got.errors;
        EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
        EXPECT_EQ(fs.locked, std::set<std::string>{});
        auto now = fs.contents();
        if (got.errors == "morvil: out of memory; nothing was changed\n") {
          EXPECT_EQ(now, before);
        } else if (got.errors == "morvil: out of memory after the files were published\n") {
          EXPECT_EQ(now, after);
        } else {
          // Part way: each file is old or new, and what is new is named.
          for (auto& file : now) {
            std::string name = file.first.substr(6);  // past "/work/"
            bool isnew = after.count(file.first) && after.at(file.first) == file.second &&
                         !(before.count(file.first) && before.at(file.first) == file.second);
            EXPECT_TRUE(isnew || (before.count(file.first) && before.at(file.first) == file.second)) << name;
            if (isnew) {
              EXPECT_NE(got.errors.find(name), std::string::npos) << name << ": " << got.errors;
            }
          }
        }
      }
    }
  }
}
