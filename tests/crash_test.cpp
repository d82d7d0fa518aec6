// A run killed at any call (as SIGKILL does: nothing of it runs after),
// then another run: the files end as one set, wholly old or wholly new,
// nothing of the first run is left, and the second says what it finished.
// Also the editors that race a run's publish.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "fakeconsole.h"
#include "runmorvil.h"
#include "fakefs.h"
#include "journal.h"
#include "morvil.h"
#include "tempfiles.h"

namespace {

struct cfgfile {
  const char* path;
  std::string before;
};

// The main file and three included files, two beside it, one below.
const cfgfile three[] = {
    {"squish.cfg",
     "Address 1:234/5\r\ninclude areas.cfg\r\nEchoArea ONE c:\\msg\\one -$m5 1:1/1\r\ninclude sub/more.cfg\r\n"
     "include last.cfg\r\n"},
    {"areas.cfg", "EchoArea TWO c:\\msg\\two -$m6 1:1/2\n"},
    {"sub/more.cfg", "; more\r\nEchoArea THREE c:\\msg\\three -$d9 1:1/3\r\n"},
    {"last.cfg", "EchoArea FOUR c:\\msg\\four -$ 1:1/4\r\n"},
};

void put(fakefs& fs) {
  for (const cfgfile& f : three) fs.put(f.path, f.before);
  fs.put("squish.cfg.bak", "an older backup\r\n");
}

// text with Windows' separators as POSIX writes them.
std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The journal of squish.cfg as fs names it.
std::string journalof(fakefs& fs) { return journalname(fs, "/work/squish.cfg"); }

// Runs args on fs killed at call k: the call and all after it fail, as
// nothing runs after SIGKILL; then the system drops the run's locks.
void killedat(fakefs& fs, int k, const std::vector<std::string>& args) {
  fs.before = [&fs, k](const std::string&) {
    if (fs.calls == k) fs.ended = true;
  };
  runon(fs, args);
  fs.killed();
}

// A run that locks the configuration and changes nothing: a tag that is
// not there.
const std::vector<std::string> looks = {"squish.cfg", "NOSUCHAREA"};

}  // namespace

// Where the system makes temporary files without a name, the new copies
// get theirs before the journal lists them.
TEST(Crash, AKilledPublishIsFinishedOrUndoneByTheNextRun) {
  for (bool unnamed : {false, true}) {
    for (bool links : {true, false}) {
      for (const char* option : {"-w", "-a"}) {
        SCOPED_TRACE(std::string(option) + (links ? "" : " without links") + (unnamed ? " unnamed" : ""));
        fakefs clean;
        put(clean);
        clean.links = links;
        clean.unnamed = unnamed;
        const auto before = clean.contents();
        ASSERT_EQ(runon(clean, {"squish.cfg", "all", option}).status, exitok);
        const auto after = clean.contents();
        ASSERT_NE(before, after);
        int finished = 0, old = 0;
        // Before the first name is given, a kill leaves nothing to remove.
        int named = int(std::find(clean.log.begin(), clean.log.end(), "nametemp /work") - clean.log.begin()) + 1;
        if (unnamed) {
          ASSERT_LT(named, clean.calls);
        }
        for (int k = 1; k <= clean.calls; ++k) {
          SCOPED_TRACE("killed at call " + std::to_string(k) + ": " + clean.log[k - 1]);
          fakefs fs;
          put(fs);
          fs.links = links;
          fs.unnamed = unnamed;
          killedat(fs, k, {"squish.cfg", "all", option});
          bool journaled = fs.has(journalof(fs));
          outcome second = runon(fs, looks);
          EXPECT_EQ(second.status, exitnotfound) << second.errors;
          auto now = fs.contents();
          EXPECT_TRUE(now == before || now == after) << second.errors;
          EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
          if (unnamed && k <= named) {
            EXPECT_EQ(second.errors.find("removed what an earlier run"), std::string::npos) << second.errors;
          }
          if (journaled) {
            bool ahead = second.errors.find("finished its publish") != std::string::npos;
            bool back = second.errors.find("put every file back as it was") != std::string::npos;
            EXPECT_TRUE(ahead ? now == after : back && now == before) << second.errors;
            finished += ahead;
          } else if (now == before) {
            ++old;
          }
        }
        // Every way out was met: kills before the journal, kills after it.
        EXPECT_GT(finished, 0);
        EXPECT_GT(old, 0);
      }
    }
  }
}

// A run without -a removes the .zel copies an earlier -a run left as
// steps of its journal: killed at any call, the next run leaves setsq.bat
// and the copies one set, the copies gone with the old setsq.bat replaced,
// or both as they were.
TEST(Crash, TheCopiesOfAnEarlierRunGoWithTheOldBatch) {
  auto setup = [](fakefs& fs) {
    put(fs);
    fs.put("setsq.bat", "SQSET older 1 2 3\r\n");
    fs.put("squish.zel", "an earlier copy\r\n");
    fs.put("areas.zel", "an earlier copy\r\n");
  };
  fakefs clean;
  setup(clean);
  const auto before = clean.contents();
  ASSERT_EQ(runon(clean, {"squish.cfg", "all"}).status, exitok);
  const auto after = clean.contents();
  ASSERT_FALSE(clean.has("squish.zel"));
  int journaled = 0;
  for (int k = 1; k <= clean.calls; ++k) {
    SCOPED_TRACE("killed at call " + std::to_string(k) + ": " + clean.log[k - 1]);
    fakefs fs;
    setup(fs);
    killedat(fs, k, {"squish.cfg", "all"});
    journaled += fs.has(journalname(fs, "/work/squish.cfg", "/work"));
    outcome second = runon(fs, looks);
    EXPECT_EQ(second.status, exitnotfound) << second.errors;
    auto now = fs.contents();
    EXPECT_TRUE(now == before || now == after) << second.errors;
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
  EXPECT_GT(journaled, 0);
}

// A journal whose run still publishes is left to it; one written only in
// part is no journal; --list says that one waits.
TEST(Crash, AJournalIsFinishedOnlyWhenItsRunIsGone) {
  fakefs probe;
  put(probe);
  ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
  int renames = 0, first = 0;
  for (size_t i = 0; i < probe.log.size() && !first; ++i)
    if (probe.log[i] == "rename /work/squish.cfg.bak" && ++renames) first = int(i) + 1;
  ASSERT_GT(first, 0);

  fakefs fs;
  put(fs);
  killedat(fs, first, {"squish.cfg", "all", "-w"});
  ASSERT_TRUE(fs.has(journalof(fs)));
  // As if the first run still published: it holds its journal.
  std::string held = "file:" + std::to_string(fs.files[fakefs::full(journalof(fs))]->index);
  fs.locked.insert(held);
  outcome busy = runon(fs, looks);
  EXPECT_EQ(busy.status, exitfailed);
  EXPECT_NE(busy.errors.find("squish.cfg is being edited by another morvil"), std::string::npos) << busy.errors;
  outcome listed = runon(fs, {"squish.cfg", "--list"});
  EXPECT_EQ(listed.errors.find("cut short"), std::string::npos) << listed.errors;

  fs.locked.erase(held);
  listed = runon(fs, {"squish.cfg", "--list"});
  EXPECT_NE(listed.errors.find("morvil: a publish of squish.cfg was cut short; the next run that locks it (any run "
                               "but --list) will finish it\n"),
            std::string::npos)
      << listed.errors;
  EXPECT_TRUE(fs.has(journalof(fs)));

  // Torn: the end line cut off. Nothing was renamed after such a journal,
  // and the names it lists are the earlier run's leftovers.
  std::string& text = fs.files[fakefs::full(journalof(fs))]->data;
  text.resize(text.size() - 10);
  auto old = fs.contents();
  outcome second = runon(fs, looks);
  EXPECT_NE(second.errors.find("removed the unfinished journal " + journalof(fs)), std::string::npos)
      << second.errors;
  EXPECT_NE(second.errors.find("morvil: removed what an earlier run that was cut short left: "), std::string::npos)
      << second.errors;
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  for (const cfgfile& f : three) EXPECT_EQ(fs.get(f.path), f.before);
  EXPECT_EQ(fs.get("squish.cfg.bak"), "an older backup\r\n");
}

// Another editor replaces squish.cfg by a rename of its own, or writes into
// the file read, at each moment of the publish: the edit is never lost,
// the message says where it is, and the status is 2.
TEST(Crash, AnEditorRacingThePublishIsReported) {
  const std::string edit = "; the editor's\r\n";
  struct {
    const char* how;
    bool exchanges;
    const char* at;       // the call before which the editor acts: the last before
    const char* upto;     // the first of this one
    bool inplace;         // writes into the file read (else renames its own)
    const char* where;    // where the edit ends
    const char* said;
  } rows[] = {
      {"renamed between the check and the swap", true, "rename /work/squish.cfg", "rename /work/squish.cfg", false, "squish.cfg",
       "squish.cfg changed while morvil ran, and the edit is in place; every other file is as it was; the new "
       "squish.cfg is in squish.zel"},
      // Without a swap the window between the last check and the rename
      // stays open; the check itself is as late as it can be.
      {"renamed before the last check", false, "status /work/squish.cfg", "rename /work/squish.cfg", false,
       "squish.cfg",
       "squish.cfg changed while morvil ran, and the edit is in place; every other file is as it was"},
      {"renamed before the backup", true, "link /work/squish.cfg", "link /work/squish.cfg", false, "squish.cfg",
       "squish.cfg changed while morvil ran; nothing was replaced, and the new squish.cfg is in squish.zel"},
      {"written in place after the swap", true, "rename /work/setsq.bat", "rename /work/setsq.bat", true, "squish.cfg.bak",
       "squish.cfg changed while morvil ran, and the edit is in squish.cfg.bak; squish.cfg, areas.cfg, sub/more.cfg, "
       "last.cfg was replaced"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.how);
    fakefs probe;
    put(probe);
    probe.exchanges = row.exchanges;
    ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
    auto upto = std::find(probe.log.begin(), probe.log.end(), row.upto);
    auto at = std::find(std::make_reverse_iterator(upto + 1), probe.log.rend(), row.at);
    ASSERT_NE(at, probe.log.rend());
    int moment = int(probe.log.rend() - at);
    fakefs fs;
    put(fs);
    fs.exchanges = row.exchanges;
    auto read = fs.files["/work/squish.cfg"];
    bool done = false;
    fs.before = [&](const std::string&) {
      if (fs.calls != moment) return;
      done = true;
      if (row.inplace) {
        read->data = edit;
        read->mtime += 1000;
      } else {
        fs.put("squish.cfg", edit);
      }
    };
    outcome got = runon(fs, {"squish.cfg", "all", "-w"});
    ASSERT_TRUE(done);
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_NE(got.errors.find(row.said), std::string::npos) << got.errors;
    EXPECT_EQ(fs.get(row.where), edit);
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// A new copy that is not whole (the system stopped before its data was on
// the disk, or it was touched): every file is put back as it was, the
// backups too, from the journal's own names for them, not from the
// backups, which the operator may have moved. A copy cut short and one of
// its full size with a byte changed are both found, by the checksum taken
// while it was written. setsq.bat is written unsynced, so a crash may tear
// it before or after its rename: either way it is found and undone.
TEST(Crash, APublishWhoseCopyIsNotWholeIsUndone) {
  struct tear {
    const char* dest;   // the step whose new content is torn, by its name's end
    const char* until;  // the run is killed on entry to this call
    bool renamed;       // whether dest already is the torn copy
  };
  const tear tears[] = {
      {"more.cfg", "rename /work/sub/more.cfg", false},
      {"setsq.bat", "rename /work/sub/more.cfg", false},
      {"setsq.bat", "syncfolder /work", true},
  };
  for (const tear& t : tears) {
    for (bool links : {true, false}) {
      for (bool moved : {false, true}) {
        for (bool cut : {true, false}) {
          SCOPED_TRACE(std::string(t.dest) + (t.renamed ? " renamed" : "") + (links ? ", linked" : ", copied") +
                       (moved ? ", a backup moved" : "") + (cut ? ", cut short" : ", a byte changed"));
          fakefs probe;
          put(probe);
          probe.links = links;
          const auto before = probe.contents();
          ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
          auto last = std::find(probe.log.begin(), probe.log.end(), t.until);
          // The folder sync after the last rename, not the journal's own.
          if (t.renamed) last = std::find(std::find(probe.log.begin(), probe.log.end(), "rename /work/setsq.bat"),
                                          probe.log.end(), t.until);
          ASSERT_NE(last, probe.log.end());
          fakefs fs;
          put(fs);
          fs.links = links;
          killedat(fs, int(last - probe.log.begin()) + 1, {"squish.cfg", "all", "-w"});
          std::vector<journalstep> steps;
          ASSERT_TRUE(decodejournal(fs.get(journalof(fs)), steps));
          // The system's own form of the working folder's name.
          const std::string name = t.dest;
          auto step = std::find_if(steps.begin(), steps.end(), [&](const journalstep& s) {
            return s.dest.size() > name.size() && s.dest.compare(s.dest.size() - name.size(), name.size(), name) == 0;
          });
          ASSERT_NE(step, steps.end());
          std::string& copy = fs.files.at(fakefs::full(t.renamed ? step->dest : step->copy))->data;
          ASSERT_FALSE(copy.empty());
          if (cut)
            copy.pop_back();
          else
            copy[copy.size() / 2] ^= 1;
          if (moved) fs.files.erase("/work/areas.cfg.bak");
          outcome second = runon(fs, looks);
          // The first step found wanting is named.
          std::string lost = moved ? "/work/areas.cfg.bak" : step->dest;
          EXPECT_NE(second.errors.find("morvil: an earlier run was cut short while it published, and the new content of " +
                                       lost + " was lost; put every file back as it was: /work/squish.cfg.bak, "),
                    std::string::npos)
              << second.errors;
          EXPECT_EQ(fs.contents(), before);
        }
      }
    }
  }
}

// A file replaced by a rename between the kill and the next run (an
// operator's edit, another configuration's setsq.bat in the same working
// folder) is no longer what the publish replaced: the next run leaves it
// as it is and names it, finishing or undoing the rest. sub/more.cfg is
// still to be swapped when the run is killed, squish.cfg was swapped.
TEST(Crash, AFileReplacedAfterTheKillIsLeftAlone) {
  const struct {
    const char* path;
    bool torn;  // the new copy of last.cfg is torn too: the publish is undone
  } rows[] = {{"sub/more.cfg", false}, {"setsq.bat", false}, {"sub/more.cfg", true}, {"squish.cfg", true}};
  fakefs probe;
  put(probe);
  ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
  const auto after = probe.contents();
  auto kill = std::find(probe.log.begin(), probe.log.end(), "rename /work/sub/more.cfg");
  ASSERT_NE(kill, probe.log.end());
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.path) + (row.torn ? ", torn" : ""));
    fakefs fs;
    put(fs);
    fs.put("setsq.bat", "another configuration's\r\n");
    auto before = fs.contents();
    killedat(fs, int(kill - probe.log.begin()) + 1, {"squish.cfg", "all", "-w"});
    std::vector<journalstep> steps;
    ASSERT_TRUE(decodejournal(fs.get(journalof(fs)), steps));
    if (row.torn) {
      for (const journalstep& s : steps)
        if (slashed(s.dest) == "/work/last.cfg") fs.files.at(fakefs::full(s.copy))->data.pop_back();
    }
    // A new file in its place, as an editor's rename leaves; its Include
    // lines kept.
    const std::string edit = "; edited\r\n" + fs.get(row.path);
    fs.put(row.path, edit);
    outcome second = runon(fs, looks);
    EXPECT_EQ(fs.get(row.path), edit);
    EXPECT_NE(slashed(second.errors).find("left alone, as they changed after that run read them: /work/" + std::string(row.path)),
              std::string::npos)
        << second.errors;
    auto& expected = row.torn ? before : after;
    for (const auto& file : fs.contents()) {
      if (file.first == "/work/" + std::string(row.path)) continue;
      auto want = expected.find(file.first);
      ASSERT_NE(want, expected.end()) << file.first;
      // setsq.bat: its row's edit, or the new one of the finished publish.
      if (file.first == "/work/setsq.bat" && !row.torn) continue;
      EXPECT_EQ(file.second, want->second) << file.first;
    }
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// What a failing run could not do is said, not dropped: a backup that
// cannot be read for the last check is no edit, and a journal that cannot
// be removed after the files were put back is named (the next run ends it).
TEST(Crash, WhatAFailingRunCouldNotDoIsSaid) {
  fakefs fs;
  put(fs);
  fs.files.erase("/work/squish.cfg.bak");
  fs.failon("openread squish.cfg.bak");
  outcome got = runon(fs, {"squish.cfg", "all", "-w"});
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("cannot check that squish.cfg.bak is the file read (/work/squish.cfg.bak: Input/output "
                            "error)"),
            std::string::npos)
      << got.errors;
  EXPECT_EQ(got.errors.find("changed while morvil ran"), std::string::npos) << got.errors;

  fakefs failing;
  put(failing);
  const auto before = failing.contents();
  fakefs probe;
  put(probe);
  ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
  const std::string journal = journalof(failing);
  failing.failat = failing.calls + 1 +
                   int(std::find(probe.log.begin(), probe.log.end(), "rename /work/sub/more.cfg") - probe.log.begin());
  failing.failon("remove " + journal);
  got = runon(failing, {"squish.cfg", "all", "-w"});
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("every file is as it was"), std::string::npos) << got.errors;
  EXPECT_NE(got.errors.find("cannot remove " + journal + ": Input/output error"), std::string::npos)
      << got.errors;
  outcome next = runon(failing, looks);
  EXPECT_EQ(next.status, exitnotfound) << next.errors;
  EXPECT_FALSE(failing.has(journal));
  auto now = failing.contents();
  now.erase("/work/more.zel"), now.erase("/work/last.zel");  // the new versions, as the failure said
  EXPECT_EQ(now, before);
}

// The next run trusts a step's copy only when it is the very file the
// journal names, unchanged: a linked backup whose file was edited in place
// since (its time moved), or another file at a copy's name, is no copy:
// the publish is undone, and a file at a copy's name that morvil did not
// write is not removed by the undo but named (the sweep then takes it, as
// this user's). A temporary the sweep cannot remove is reported.
TEST(Crash, ACopyIsTrustedOnlyWhenItIsTheFileTheJournalNames) {
  fakefs probe;
  put(probe);
  ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
  auto kill = std::find(probe.log.begin(), probe.log.end(), "rename /work/squish.cfg.bak");
  ASSERT_NE(kill, probe.log.end());
  // How squish.cfg, whose backup is a second name of it, is edited in place
  // after the kill: the same length at a new time, or a new length at the
  // same time (a coarse clock); or none, another file being put at a
  // copy's name instead.
  enum { sametime, samesize, impostor };
  for (int how : {sametime, samesize, impostor}) {
    SCOPED_TRACE(how == impostor  ? "another file at a copy's name"
                 : how == sametime ? "edited in place, its time kept"
                                   : "edited in place, its length kept");
    fakefs fs;
    put(fs);
    const auto before = fs.contents();
    killedat(fs, int(kill - probe.log.begin()) + 1, {"squish.cfg", "all", "-w"});
    std::vector<journalstep> steps;
    ASSERT_TRUE(decodejournal(fs.get(journalof(fs)), steps));
    std::string copy;
    for (const journalstep& s : steps)
      if (slashed(s.dest) == "/work/last.cfg") copy = slashed(s.copy);
    ASSERT_FALSE(copy.empty());
    std::string edited = three[0].before;
    if (how == samesize)
      edited[edited.find("m5")] = 'M';
    else
      edited += "; edited in place\r\n";
    if (how == impostor)
      fs.put(copy, fs.get(copy));  // the same bytes, another file
    else
      fs.edit("squish.cfg", edited, how == sametime);
    outcome second = runon(fs, looks);
    EXPECT_NE(second.errors.find("put every file back as it was"), std::string::npos) << second.errors;
    if (how == impostor) {
      EXPECT_NE(slashed(second.errors).find("left alone, as morvil did not write them: " + copy), std::string::npos)
          << second.errors;
      EXPECT_EQ(fs.contents(), before);
    } else {
      EXPECT_EQ(fs.get("squish.cfg"), edited);
    }
  }

  fakefs fs;
  put(fs);
  const std::string stray = "/work/" + markof(fs, "/work/squish.cfg") + "stray";
  fs.put(stray, "left\r\n");
  fs.failon("remove " + stray);
  outcome got = runon(fs, looks);
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(slashed(got.errors).find("cannot remove " + stray + ", left by an earlier run that was cut short"),
            std::string::npos)
      << got.errors;
}

// Before the journal is in place every name it lists is on the disk: the
// new copies synced (setsq.bat aside, caught by its checksum) and the old
// contents it keeps, copied where there are no second names, synced too.
TEST(Crash, EveryNameTheJournalListsIsOnTheDiskBeforeIt) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "second names" : "copies");
    fakefs fs;
    put(fs);
    fs.links = links;
    const std::string journal = journalof(fs);
    int checked = 0;
    fs.before = [&](const std::string& call) {
      if (call != "rename " + fakefs::full(journal)) return;
      for (const auto& f : fs.files) {
        if (f.second->data.compare(0, 15, "morvil journal ") != 0) continue;
        std::vector<journalstep> steps;
        ASSERT_TRUE(decodejournal(f.second->data, steps));
        for (const journalstep& s : steps) {
          if (nameof(s.dest) != "setsq.bat") {
            EXPECT_TRUE(fs.files.at(fakefs::full(s.copy))->synced) << s.copy;
          }
          if (!s.old.empty()) {
            EXPECT_TRUE(fs.files.at(fakefs::full(s.old))->synced) << s.old;
          }
          ++checked;
        }
      }
    };
    ASSERT_EQ(runon(fs, {"squish.cfg", "all", "-w"}).status, exitok);
    EXPECT_EQ(checked, 9);
  }
}

// A file changed before its backup is staged is found then, on a system
// without second names too: nothing is replaced and the older backup stays.
// And a new version whose close fails once named is no new version.
TEST(Crash, WhatIsFoundBeforeTheBackupsStopsThePublish) {
  // A system without second names that makes temporaries unnamed.
  auto setup = [](fakefs& fs) {
    put(fs);
    fs.links = false;
    fs.unnamed = true;
  };
  fakefs probe;
  setup(probe);
  ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
  auto mode = std::find(probe.log.begin(), probe.log.end(), "newfilemode");
  auto check = std::find(mode, probe.log.end(), "status /work/squish.cfg");
  ASSERT_NE(check, probe.log.end());
  fakefs fs;
  setup(fs);
  const std::string edit = three[0].before + "; edited\r\n";
  const int at = int(check - probe.log.begin()) + 1;
  fs.before = [&](const std::string&) {
    if (fs.calls == at) fs.put("squish.cfg", edit);
  };
  outcome got = runon(fs, {"squish.cfg", "all", "-w"});
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("squish.cfg changed while morvil ran; nothing was replaced"), std::string::npos)
      << got.errors;
  EXPECT_EQ(fs.get("squish.cfg"), edit);
  EXPECT_EQ(fs.get("squish.cfg.bak"), "an older backup\r\n");

  auto named = std::find(probe.log.begin(), probe.log.end(), "nametemp /work");
  auto close = std::find(named, probe.log.end(), "close");
  ASSERT_NE(close, probe.log.end());
  fakefs closing;
  setup(closing);
  const auto before = closing.contents();
  closing.failat = int(close - probe.log.begin()) + 1;
  got = runon(closing, {"squish.cfg", "all", "-w"});
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("Input/output error"), std::string::npos) << got.errors;
  EXPECT_EQ(closing.contents(), before);
}

// A journal that another run finished and removed between this run's look
// and its open is no journal, not a failure.
TEST(Crash, AJournalGoneBeforeItIsOpenedIsNone) {
  fakefs probe;
  put(probe);
  ASSERT_EQ(runon(probe, {"squish.cfg", "all", "-w"}).status, exitok);
  auto kill = std::find(probe.log.begin(), probe.log.end(), "rename /work/squish.cfg.bak");
  fakefs fs;
  put(fs);
  killedat(fs, int(kill - probe.log.begin()) + 1, {"squish.cfg", "all", "-w"});
  const std::string journal = fakefs::full(journalof(fs));
  ASSERT_TRUE(fs.has(journal));
  bool gone = false;
  fs.before = [&](const std::string& call) {
    if (gone || call != "openunlinked " + journal) return;
    gone = true;
    fs.files.erase(journal);
  };
  outcome second = runon(fs, looks);
  EXPECT_TRUE(gone);
  EXPECT_EQ(second.status, exitnotfound) << second.errors;
  EXPECT_EQ(second.errors.find("journal"), std::string::npos) << second.errors;
}

// A run that finds the journal of a run that still publishes leaves it to
// that run: the journal is locked while it is in place.
TEST(Crash, TheJournalOfARunThatPublishesIsLeftToIt) {
  fakefs fs;
  put(fs);
  outcome second;
  bool ran = false;
  fs.before = [&](const std::string& call) {
    if (call != "rename /work/squish.cfg.bak" || ran) return;
    ran = true;  // the second run's own calls pass by
    second = runon(fs, looks);
  };
  outcome first = runon(fs, {"squish.cfg", "all", "-w"});
  ASSERT_TRUE(ran);
  EXPECT_EQ(first.status, exitok) << first.errors;
  EXPECT_EQ(second.status, exitfailed);
  EXPECT_NE(second.errors.find("squish.cfg is being edited by another morvil"), std::string::npos) << second.errors;
  EXPECT_EQ(fs.get("squish.cfg.bak"), three[0].before);
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
}

// Catches the mutation "no lock on included files": a run that holds an
// included file keeps every other run off the configuration.
TEST(Crash, AnIncludedFileHeldByAnotherRunStopsTheRun) {
  fakefs fs;
  put(fs);
  fs.locked.insert("file:" + std::to_string(fs.files["/work/sub/more.cfg"]->index));
  outcome got = runon(fs, {"squish.cfg", "all", "-w"});
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_NE(got.errors.find("sub/more.cfg (included by squish.cfg line 4) is being edited by another morvil"),
            std::string::npos)
      << got.errors;
  for (const cfgfile& f : three) EXPECT_EQ(fs.get(f.path), f.before);
}
