// --apply over three included files and three bases, killed or failed at
// any call, then another run: the files and the bases' headers end as one
// set, every one old or every one new, and what the runs say is true.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "fakefs.h"
#include "journal.h"
#include "morvil.h"
#include "runmorvil.h"
#include "sqdheader.h"

namespace {

void put(fakefs& fs) {
  fs.put("squish.cfg",
         "Address 1:234/5\r\ninclude areas.cfg\r\nEchoArea ONE bases/one -$m5 1:1/1\r\ninclude sub/more.cfg\r\n"
         "include last.cfg\r\n");
  fs.put("areas.cfg", "EchoArea TWO bases/two -$m6 1:1/2\n");
  fs.put("sub/more.cfg", "; more\r\nEchoArea THREE bases/three -$d9 1:1/3\r\n");
  // Named twice: set once, to the limits it was given last.
  fs.put("last.cfg", "EchoArea FOUR bases/two -$ 1:1/4\r\n");
  fs.put("squish.cfg.bak", "an older backup\r\n");
  fs.put("bases/one.sqd", sqdheader(5, 0, 0, 4) + "frames of one");
  fs.put("bases/two.sqd", sqdheader(6, 2, 0, 9) + "frames of two");
  fs.put("bases/three.sqd", sqdheader(0, 0, 9, 1) + "frames of three");
  for (const char* index : {"bases/one.sqi", "bases/two.sqi", "bases/three.sqi"}) fs.put(index, "");
}

const std::vector<std::string> apply = {"squish.cfg", "all", "-w", "--apply"};
// The same with the new versions kept as .zel copies instead.
const std::vector<std::string> applycopies = {"squish.cfg", "all", "-a", "--apply"};
// A run that locks the configuration and changes nothing.
const std::vector<std::string> looks = {"squish.cfg", "NOSUCHAREA"};
const char* const bases[] = {"bases/one.sqd", "bases/two.sqd", "bases/three.sqd"};

// A run of args, its messages with Windows' separators as POSIX writes
// them (no name here holds a backslash).
outcome runof(fakefs& fs, const std::vector<std::string>& args) {
  outcome got = runon(fs, args, "4 2 3");
  std::replace(got.errors.begin(), got.errors.end(), '\\', '/');
  return got;
}

std::string journalof(fakefs& fs) { return journalname(fs, "/work/squish.cfg"); }

// Runs args on fs killed at call k: the call and all after it fail; then
// the system drops the run's locks.
outcome killedat(fakefs& fs, int k, const std::vector<std::string>& args) {
  fs.before = [&fs, k](const std::string&) {
    if (fs.calls == k) fs.ended = true;
  };
  outcome got = runof(fs, args);
  fs.killed();
  return got;
}

struct sets {
  std::map<std::string, std::string> before, after;
};

sets bothsets(const std::vector<std::string>& args = apply) {
  sets s;
  fakefs clean;
  put(clean);
  s.before = clean.contents();
  outcome got = runof(clean, args);
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_NE(got.out.find("Bases set: 3\n"), std::string::npos) << got.out;
  s.after = clean.contents();
  for (const char* b : bases) EXPECT_NE(s.before.at(fakefs::full(b)), s.after.at(fakefs::full(b))) << b;
  return s;
}

// What a run that found a journal says, checked against what the files
// hold.
void checkrecovery(const outcome& got, const sets& s, const std::map<std::string, std::string>& now) {
  bool ahead = got.errors.find("finished its publish") != std::string::npos;
  bool back = got.errors.find("put every file back as it was") != std::string::npos;
  EXPECT_TRUE(ahead ? now == s.after : back && now == s.before) << got.errors;
  EXPECT_EQ(got.errors.find("left alone"), std::string::npos) << got.errors;
  for (const char* b : bases) EXPECT_NE(got.errors.find(fakefs::full(b)), std::string::npos) << b << got.errors;
}

// What the next run found after a kill.
enum class found { journal, old, new_ };

// The run after a kill: it ends with one set, nothing left of the run
// killed, and says what it did of a journal, and only then.
found runafter(fakefs& fs, const sets& s) {
  bool journal = fs.has(journalof(fs));
  outcome next = runof(fs, looks);
  EXPECT_EQ(next.status, exitnotfound) << next.errors;
  auto now = fs.contents();
  EXPECT_TRUE(now == s.before || now == s.after) << next.errors;
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  if (journal) {
    checkrecovery(next, s, now);
    return found::journal;
  }
  EXPECT_EQ(next.errors.find("earlier run was cut short while it published"), std::string::npos);
  return now == s.before ? found::old : found::new_;
}

int calls(const std::vector<std::string>& args) {
  fakefs clean;
  put(clean);
  runof(clean, args);
  return clean.calls;
}

}  // namespace

// With -w and with -a: the configuration's files, or their .zel copies,
// and the bases end as one set.
TEST(CrashBases, AKilledApplyIsFinishedOrUndoneWithItsBases) {
  for (const auto& args : {apply, applycopies}) {
    SCOPED_TRACE(args[2]);
    const sets s = bothsets(args);
    int journaled = 0, old = 0, total = calls(args);
    for (int k = 1; k <= total; ++k) {
      fakefs fs;
      put(fs);
      killedat(fs, k, args);
      SCOPED_TRACE("killed at call " + std::to_string(k) + ": " + fs.log[size_t(k) - 1]);
      found next = runafter(fs, s);
      journaled += next == found::journal;
      old += next == found::old;
    }
    EXPECT_GT(journaled, 0);
    EXPECT_GT(old, 0);
  }
}

// The recovery itself killed at each of its calls, from three points of
// the publish (just after the journal, among the renames, among the
// bases): the run after it still ends with one set.
TEST(CrashBases, ARecoveryKilledIsFinishedByTheNextRun) {
  const sets s = bothsets();
  fakefs probe;
  put(probe);
  runof(probe, apply);
  auto at = [&](const std::string& entry, int nth) {
    int seen = 0;
    for (size_t i = 0; i < probe.log.size(); ++i)
      if (probe.log[i].compare(0, entry.size(), entry) == 0 && ++seen == nth) return int(i) + 1;
    return 0;
  };
  const int points[] = {at("rename /work/squish.cfg.bak", 1), at("rename /work/sub/more.cfg", 2),
                        at("writeat", 2)};
  for (int k : points) {
    ASSERT_GT(k, 0);
    // The file system as the kill at k left it, the run's calls counted
    // afresh.
    auto leftat = [&](fakefs& fs) {
      put(fs);
      killedat(fs, k, apply);
      fs.calls = 0;
    };
    fakefs count;
    leftat(count);
    ASSERT_TRUE(count.has(journalof(count))) << k;
    runof(count, looks);
    int journaled = 0;
    for (int j = 1; j <= count.calls; ++j) {
      SCOPED_TRACE("publish killed at " + std::to_string(k) + ", recovery at " + std::to_string(j));
      fakefs fs;
      leftat(fs);
      killedat(fs, j, looks);
      journaled += runafter(fs, s) == found::journal;
    }
    // Some kills come before the recovery removed the journal.
    EXPECT_GT(journaled, 0) << k;
  }
}

// An I/O error at each call: the run fails whole, with status 2, every
// file, backup and header as before, and says that nothing was replaced;
// or it published everything (a base or index it cannot see is none,
// said so).
TEST(CrashBases, AnErrorAtAnyCallLeavesOneSet) {
  const sets s = bothsets();
  int total = calls(apply), failed = 0;
  for (int k = 1; k <= total; ++k) {
    fakefs fs;
    put(fs);
    fs.failat = k;
    outcome got = runof(fs, apply);
    SCOPED_TRACE("failing call " + std::to_string(k) + ": " + fs.log[size_t(k) - 1]);
    // What the run says it left is set aside: a temporary it could not
    // remove, a new version it kept as a .zel copy.
    auto now = fs.contents();
    EXPECT_EQ(fs.unreported(got.errors), std::vector<std::string>{}) << got.errors;
    for (auto f = now.begin(); f != now.end();) {
      const std::string& name = f->first;
      bool kept = name.size() > 4 && name.compare(name.size() - 4, 4, ".zel") == 0 &&
                  got.errors.find(" is in " + name.substr(6)) != std::string::npos;
      f = kept || got.errors.find("cannot remove " + name + ": ") != std::string::npos ? now.erase(f) : std::next(f);
    }
    // A base or index the run cannot see is none: not set, and said so.
    bool noindex = got.errors.find("the base was not set: no .sqi") != std::string::npos;
    if (noindex || got.out.find(": no base yet (") != std::string::npos) {
      EXPECT_EQ(got.status, noindex ? exitfailed : exitok);
      EXPECT_EQ(now.at(fakefs::full("squish.cfg")), s.after.at(fakefs::full("squish.cfg")));
      continue;
    }
    if (now == s.after) {
      // Published; a sync or a removal that failed after it is said.
      if (got.status != exitok) {
        EXPECT_EQ(got.status, exitfailed);
        bool closed = got.out.find("Bases set: 3\n") != std::string::npos;
        EXPECT_TRUE(closed || got.errors.find("; the bases of FOUR, ONE, THREE were set") != std::string::npos)
            << got.errors;
      }
      continue;
    }
    EXPECT_TRUE(now == s.before) << got.errors;
    EXPECT_EQ(got.status, k <= 4 ? exitusage : exitfailed) << got.errors;
    EXPECT_EQ(got.errors.find(".cfg was replaced"), std::string::npos) << got.errors;
    EXPECT_EQ(got.out.find("Bases set"), std::string::npos) << got.out;
    failed += k > 4;
  }
  EXPECT_GT(failed, 0);
}

// A journal that names as a base what no area line of the configuration
// names, or a base twice, is refused: nothing of it is done, and the run
// says which journal and why.
TEST(CrashBases, AJournalSetsOnlyTheBasesOfTheConfiguration) {
  struct row {
    const char* what;
    std::vector<std::string> dests;  // each a base step, in order
    const char* why;
  } rows[] = {
      {"another base", {"/work/other.sqd"}, "/work/other.sqd is no message base that the configuration's area lines name"},
      {"a file of the configuration", {"/work/squish.cfg"}, "/work/squish.cfg is no message base"},
      {"a base twice", {"/work/bases/one.sqd", "/work/bases/one.sqd"}, "/work/bases/one.sqd is named twice"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fakefs fs;
    put(fs);
    fs.put("other.sqd", sqdheader(7, 0, 0, 1) + "frames of another");
    fs.put("squish.cfg", fs.get("squish.cfg") + std::string(200, ';'));
    std::vector<journalstep> steps;
    for (const std::string& dest : r.dests) {
      journalstep s;
      s.base = true;
      s.dest = dest;
      s.was = fs.get(dest).substr(12, 118);
      s.now = std::string(118, '\x7f');
      steps.push_back(s);
    }
    std::string journal = journalof(fs);
    fs.put(journal, encodejournal(steps));
    const auto before = fs.contents();
    outcome got = runof(fs, looks);
    EXPECT_EQ(got.status, exitnotfound) << got.errors;
    std::string named = journal;
    std::replace(named.begin(), named.end(), '\\', '/');
    EXPECT_NE(got.errors.find("left the journal " + named + " alone and did nothing of it: " + r.why),
              std::string::npos)
        << got.errors;
    EXPECT_TRUE(fs.contents() == before);
    // Reported by the next run too, and no later run fails for it.
    EXPECT_EQ(runof(fs, looks).status, exitnotfound);
  }
}

// A base whose limits another changed after the run read them is never
// written over: while the run sets the bases it is left and said so (the
// others are set); in a recovery it is left alone and named.
TEST(CrashBases, ABaseChangedSinceItWasReadIsLeftAndNamed) {
  const sets s = bothsets();
  const std::string one = "/work/bases/one.sqd";
  auto changed = [](fakefs& fs, const std::string& path) {
    fs.files[fakefs::full(path)]->data[12] = '\x55';  // Keep, as another sets it
    return fs.get(path);
  };
  {
    SCOPED_TRACE("while the run sets it");
    fakefs fs;
    put(fs);
    std::string edited;
    fs.before = [&](const std::string& entry) {
      if (entry == "lockbytes" && edited.empty()) edited = changed(fs, one);
    };
    outcome got = runof(fs, apply);
    fs.before = nullptr;
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_EQ(fs.get(one), edited);
    EXPECT_NE(got.errors.find("ONE: the base was not set: bases/one.sqd: its header changed after the run read it\n"),
              std::string::npos)
        << got.errors;
    for (const char* b : {"bases/two.sqd", "bases/three.sqd", "squish.cfg"})
      EXPECT_EQ(fs.get(b), s.after.at(fakefs::full(b))) << b;
  }
  {
    SCOPED_TRACE("in a recovery");
    fakefs probe;
    put(probe);
    runof(probe, apply);
    int lock = int(std::find(probe.log.begin(), probe.log.end(), "lockbytes") - probe.log.begin()) + 1;
    fakefs fs;
    put(fs);
    killedat(fs, lock, apply);
    ASSERT_TRUE(fs.has(journalof(fs)));
    std::string edited = changed(fs, one);
    outcome second = runof(fs, looks);
    EXPECT_EQ(fs.get(one), edited);
    EXPECT_NE(second.errors.find("finished its publish"), std::string::npos) << second.errors;
    EXPECT_NE(second.errors.find("left alone, as they changed after that run read them: " + one), std::string::npos)
        << second.errors;
    for (const char* b : {"bases/two.sqd", "bases/three.sqd", "squish.cfg"})
      EXPECT_EQ(fs.get(b), s.after.at(fakefs::full(b))) << b;
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// Another file put at a base's name between the look and the open (as a
// link would be) is not written: the open file is checked to be the one
// looked at.
TEST(CrashBases, AFilePutInPlaceOfABaseAsItIsOpenedIsNotWritten) {
  fakefs fs;
  put(fs);
  const std::string other = sqdheader(9, 9, 9, 9) + "another file";
  fs.before = [&](const std::string& entry) {
    if (entry == "openupdate /work/bases/three.sqd") fs.put("bases/three.sqd", other);
  };
  outcome got = runof(fs, apply);
  fs.before = nullptr;
  EXPECT_EQ(got.status, exitfailed);
  EXPECT_EQ(fs.get("bases/three.sqd"), other);
  EXPECT_NE(got.errors.find("THREE: the base was not set: bases/three.sqd: not a regular file\n"), std::string::npos)
      << got.errors;
  EXPECT_NE(got.out.find("Bases set: 2\n"), std::string::npos) << got.out;
}
