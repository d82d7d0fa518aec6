#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "cfgfiles.h"
#include "fakefs.h"
#include "journal.h"
#include "publish.h"

namespace {

const char mainold[] = "Include inc.cfg\r\nA\r\n";
const char incold[] = "B\r\n";
const char mainnew[] = "Include inc.cfg\r\nA2\r\n";
const char incnew[] = "B2\r\n";
const char batch[] = "SQSET a 4 2 3\r\n";

// A main configuration and the file it includes, both with new versions.
void putboth(fakefs& fs, const std::string& inc = "inc.cfg") {
  fs.put("squish.cfg", "Include " + inc + "\r\nA\r\n");
  fs.put(inc, incold);
}

struct outcome {
  bool ok;
  std::string why;
  std::vector<std::string> backups, kept;
};

// Opens the configuration, writes the new versions of files whose version
// is given (empty: unchanged), then closes and publishes as the flags say.
// edit, when given, runs between the writing and the publishing.
outcome publishrun(fakefs& fs, bool writeflag, bool secretflag, std::vector<std::string> versions,
                   const std::vector<std::string>& includes = {"inc.cfg"},
                   const std::function<void()>& edit = nullptr) {
  configfiles cfg(fs);
  std::string why;
  if (!cfg.openmain("squish.cfg", why)) return {false, why, {}, {}};
  for (size_t n = 0; n < includes.size(); ++n) {
    size_t index = 0;
    if (!cfg.include(0, includes[n], int(n) + 1, {0}, index, why)) return {false, why, {}, {}};
  }
  publisher pub(fs, cfg, writeflag, secretflag);
  if (!pub.start(why)) return {false, why, {}, {}};
  for (size_t i = 0; i < versions.size(); ++i) {
    bool changed = !versions[i].empty();
    std::string text = changed ? versions[i] : fs.get(cfg.files[i].path);
    EXPECT_TRUE(pub.file(i).write(text));
    if (changed) pub.markchanged(i);
  }
  EXPECT_TRUE(pub.batch().write(batch));
  if (edit) edit();
  if (!pub.close(why)) return {false, why, {}, {}};
  outcome got{pub.publish(true, why), why, pub.backups(), {}};
  for (size_t i = 0; i < cfg.files.size(); ++i) got.kept.push_back(pub.keptas(i));
  return got;
}

// The calls of a run that renames, links or syncs a folder, in order.
std::vector<std::string> publishing(const fakefs& fs) {
  std::vector<std::string> calls;
  for (const std::string& call : fs.log)
    if (call.compare(0, 7, "rename ") == 0 || call.compare(0, 5, "link ") == 0 ||
        call.compare(0, 11, "syncfolder ") == 0)
      calls.push_back(call);
  return calls;
}

// The number (from 1) of the call named so, as fakefs::failat counts.
int callnumber(const fakefs& probe, const std::string& call) {
  auto at = std::find(probe.log.begin(), probe.log.end(), call);
  EXPECT_NE(at, probe.log.end()) << call;
  return static_cast<int>(at - probe.log.begin()) + 1;
}

}  // namespace

TEST(Publish, BacksUpEveryChangedFileFirstThenReplacesThemInOrderThenTheBatch) {
  fakefs fs;
  putboth(fs);
  outcome got = publishrun(fs, true, false, {mainnew, incnew});
  ASSERT_TRUE(got.ok) << got.why;
  const std::string journal = fakefs::full(journalname(fs, "/work/squish.cfg"));
  // The backups staged, the journal's own names for the old files made,
  // the journal written, the folder that holds them all synced once, then
  // every rename, the folder synced once more (the working folder is the
  // same), then the journal removed with a sync of its own.
  EXPECT_EQ(publishing(fs), (std::vector<std::string>{
                                "link /work/squish.cfg", "link /work/inc.cfg", "link /work/squish.cfg",
                                "link /work/inc.cfg", "rename " + journal, "syncfolder /work",
                                "rename /work/squish.cfg.bak", "rename /work/inc.cfg.bak", "rename /work/squish.cfg",
                                "rename /work/inc.cfg", "rename /work/setsq.bat", "syncfolder /work",
                                "syncfolder /work"}));
  auto removed = std::find(fs.log.begin(), fs.log.end(), "remove " + journal);
  ASSERT_NE(removed, fs.log.end());
  EXPECT_EQ(removed[1], "syncfolder /work");
  EXPECT_GT(removed - std::find(fs.log.begin(), fs.log.end(), "rename /work/setsq.bat"), 0);
  EXPECT_EQ(fs.get("squish.cfg"), mainnew);
  EXPECT_EQ(fs.get("inc.cfg"), incnew);
  EXPECT_EQ(fs.get("squish.cfg.bak"), mainold);
  EXPECT_EQ(fs.get("inc.cfg.bak"), incold);
  EXPECT_EQ(fs.get("setsq.bat"), batch);
  EXPECT_EQ(got.backups, (std::vector<std::string>{"squish.cfg.bak", "inc.cfg.bak"}));
  // Each new version reached the disk before its name did.
  for (const char* file : {"/work/squish.cfg", "/work/inc.cfg"})
    EXPECT_EQ(std::count(fs.unsynced.begin(), fs.unsynced.end(), file), 0) << file;
  EXPECT_FALSE(fs.has("squish.zel"));
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});

  // An unchanged file is neither backed up nor replaced.
  fakefs one;
  putboth(one);
  auto inc = one.files["/work/inc.cfg"];
  ASSERT_TRUE(publishrun(one, true, false, {mainnew, ""}).ok);
  EXPECT_EQ(one.files["/work/inc.cfg"], inc);
  EXPECT_FALSE(one.has("inc.cfg.bak"));
  EXPECT_EQ(one.get("squish.cfg.bak"), mainold);
}

// Each step of -w failed in turn: what was published before it is put
// back, the older backup too, the reason says so, and no temporary file is
// left.
TEST(Publish, AReplacementThatFailsPartWayPutsEveryFileBack) {
  struct {
    const char* call;
    const char* why;
  } rows[] = {
      {"rename /work/squish.cfg.bak",
       "cannot keep a backup of squish.cfg (/work/squish.cfg.bak: Input/output error); nothing was changed"},
      {"rename /work/inc.cfg.bak",
       "cannot keep a backup of inc.cfg (/work/inc.cfg.bak: Input/output error); every file is as it was"},
      {"rename /work/squish.cfg",
       "cannot replace squish.cfg (/work/squish.cfg: Input/output error); every file is as it was; the new "
       "squish.cfg is in squish.zel, the new inc.cfg is in inc.zel"},
      {"rename /work/inc.cfg",
       "cannot replace inc.cfg (/work/inc.cfg: Input/output error); every file is as it was; the new inc.cfg is in "
       "inc.zel"},
      {"rename /work/setsq.bat", "setsq.bat: Input/output error; every file is as it was"},
  };
  fakefs probe;
  putboth(probe);
  probe.put("squish.cfg.bak", "an older backup\r\n");
  ASSERT_TRUE(publishrun(probe, true, false, {mainnew, incnew}).ok);
  for (auto& row : rows) {
    SCOPED_TRACE(row.call);
    fakefs fs;
    putboth(fs);
    fs.put("squish.cfg.bak", "an older backup\r\n");
    const auto before = fs.contents();
    fs.failat = callnumber(probe, row.call);
    outcome got = publishrun(fs, true, false, {mainnew, incnew});
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.why, row.why);
    auto now = fs.contents();
    now.erase("/work/squish.zel"), now.erase("/work/inc.zel");
    EXPECT_EQ(now, before);
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// A system without second names: the backups are copies, staged under
// temporary names; one that fails takes the earlier staged ones with it.
TEST(Publish, ABackupThatCannotBeStagedRemovesTheOnesStagedBefore) {
  struct nolinks : fakefs {
    bool link(const std::string&, const std::string&, std::string&, std::string& err) override {
      err = "Operation not permitted";
      return false;
    }
  };
  nolinks probe;
  putboth(probe);
  ASSERT_TRUE(publishrun(probe, true, false, {mainnew, incnew}).ok);
  EXPECT_EQ(probe.get("inc.cfg.bak"), incold);
  // The new versions are synced (the batch is not), then the two staged
  // copies.
  auto sync = probe.log.begin();
  for (int n = 0; n < 4; ++n) sync = std::find(n ? sync + 1 : sync, probe.log.end(), "sync");
  ASSERT_NE(sync, probe.log.end());

  nolinks fs;
  putboth(fs);
  fs.put("squish.cfg.bak", "older\r\n");
  fs.failat = static_cast<int>(sync - probe.log.begin()) + 1;
  outcome got = publishrun(fs, true, false, {mainnew, incnew});
  EXPECT_FALSE(got.ok);
  // The reason names the staged copy, a temporary file of its own name.
  EXPECT_EQ(got.why.rfind("cannot keep a backup of inc.cfg (/work", 0), 0u) << got.why;
  EXPECT_NE(got.why.find(".morvil-"), std::string::npos) << got.why;
  EXPECT_NE(got.why.find(": Input/output error); nothing was changed"), std::string::npos) << got.why;
  EXPECT_EQ(fs.get("squish.cfg"), mainold);
  EXPECT_EQ(fs.get("squish.cfg.bak"), "older\r\n");
  EXPECT_FALSE(fs.has("inc.cfg.bak"));
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
}

// A file edited in place keeps its identity; its size or time changing is
// what shows the edit, and nothing is replaced then.
TEST(Publish, AFileEditedInPlaceMeanwhileIsNotReplaced) {
  for (bool samesize : {false, true}) {
    SCOPED_TRACE(samesize ? "same size" : "longer");
    fakefs fs;
    putboth(fs);
    outcome got = publishrun(fs, true, false, {mainnew, incnew}, {"inc.cfg"}, [&] {
      auto& inc = fs.files["/work/inc.cfg"];
      inc->data = samesize ? "C\r\n" : "B and more\r\n";
      if (samesize) inc->mtime += 1000;
    });
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.why,
              "inc.cfg changed while morvil ran; nothing was replaced, and the new squish.cfg is in squish.zel, the "
              "new inc.cfg is in inc.zel");
    EXPECT_EQ(fs.get("squish.cfg"), mainold);
    EXPECT_EQ(fs.get("squish.zel"), mainnew);
    EXPECT_EQ(fs.get("inc.zel"), incnew);
    EXPECT_FALSE(fs.has("setsq.bat"));
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// With -a the copies go to the working folder under .zel names that never
// meet squish.zel or each other.
TEST(Publish, KeptCopiesGetNamesOfTheirOwn) {
  fakefs fs;
  fs.put("squish.cfg", "Include sub/squish.cfg\r\nInclude a/x.cfg\r\nInclude b/x.cfg\r\nInclude c/y\r\n");
  for (const char* inc : {"sub/squish.cfg", "a/x.cfg", "b/x.cfg", "c/y"}) fs.put(inc, inc);
  outcome got = publishrun(fs, false, true, {"main", "sub", "ax", "", "cy"},
                           {"sub/squish.cfg", "a/x.cfg", "b/x.cfg", "c/y"});
  ASSERT_TRUE(got.ok) << got.why;
  EXPECT_EQ(got.kept, (std::vector<std::string>{"squish.zel", "squish.2.zel", "x.zel", "", "y.zel"}));
  EXPECT_EQ(fs.get("squish.zel"), "main");
  EXPECT_EQ(fs.get("squish.2.zel"), "sub");
  EXPECT_EQ(fs.get("x.zel"), "ax");
  EXPECT_EQ(fs.get("y.zel"), "cy");
  EXPECT_EQ(fs.get("sub/squish.cfg"), "sub/squish.cfg");
  EXPECT_TRUE(got.backups.empty());

  fakefs two;
  two.put("squish.cfg", "Include a/x.cfg\r\nInclude b/x.cfg\r\n");
  two.put("a/x.cfg", "a");
  two.put("b/x.cfg", "b");
  got = publishrun(two, false, true, {"main", "a2", "b2"}, {"a/x.cfg", "b/x.cfg"});
  ASSERT_TRUE(got.ok) << got.why;
  EXPECT_EQ(got.kept, (std::vector<std::string>{"squish.zel", "x.zel", "x.2.zel"}));
  EXPECT_EQ(two.get("x.zel"), "a2");
  EXPECT_EQ(two.get("x.2.zel"), "b2");

  // The copy of an included squish.cfg left over by a failed -w stays off
  // squish.zel also when the main file's new version is not kept.
  fakefs probe;
  putboth(probe, "sub/squish.cfg");
  probe.put("squish.zel", "older\r\n");
  ASSERT_TRUE(publishrun(probe, true, false, {mainnew, incnew}, {"sub/squish.cfg"}).ok);
  fakefs fs2;
  putboth(fs2, "sub/squish.cfg");
  fs2.put("squish.zel", "older\r\n");
  fs2.failat = callnumber(probe, "rename /work/sub/squish.cfg");
  got = publishrun(fs2, true, false, {mainnew, incnew}, {"sub/squish.cfg"});
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.why.find("the new sub/squish.cfg is in squish.2.zel"), std::string::npos) << got.why;
  EXPECT_EQ(fs2.get("squish.zel"), "older\r\n");
  EXPECT_EQ(fs2.get("squish.2.zel"), incnew);
}

TEST(Publish, NamesInTheWayAreFoundBeforeAnythingIsWritten) {
  struct {
    const char* name;
    bool directory, secretflag;
    const char* why;
  } rows[] = {
      {"setsq.bat", true, false, "setsq.bat: Is a directory"},
      {"squish.zel", true, true, "squish.zel: Is a directory"},
      {"squish.zel", true, false, nullptr},  // not published without -a
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakefs fs;
    putboth(fs);
    fs.mkdir(row.name);
    outcome got = publishrun(fs, false, row.secretflag, {mainnew, ""});
    EXPECT_EQ(got.ok, row.why == nullptr);
    if (row.why) {
      EXPECT_EQ(got.why, row.why);
    }
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
  // The configuration itself under a published name.
  fakefs fs;
  fs.put("squish.zel", mainold);
  fs.put("inc.cfg", incold);
  fs.files["/work/squish.cfg"] = fs.files["/work/squish.zel"];
  outcome got = publishrun(fs, true, false, {mainnew, ""});
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.why, "squish.cfg: is the file morvil writes as squish.zel; run morvil elsewhere");
  EXPECT_EQ(fs.get("squish.cfg"), mainold);
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
}

TEST(Publish, ARunThatStopsEarlyLeavesNoTemporaryFile) {
  fakefs fs;
  putboth(fs);
  {
    configfiles cfg(fs);
    std::string why;
    size_t index = 0;
    ASSERT_TRUE(cfg.openmain("squish.cfg", why));
    ASSERT_TRUE(cfg.include(0, "inc.cfg", 1, {0}, index, why));
    publisher pub(fs, cfg, true, false);
    ASSERT_TRUE(pub.start(why)) << why;
    EXPECT_TRUE(pub.file(0).write(mainnew));
    EXPECT_TRUE(pub.flush(why));
    EXPECT_EQ(fs.temporaries().size(), 3u);
  }
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  EXPECT_EQ(fs.get("squish.cfg"), mainold);
  EXPECT_FALSE(fs.has("setsq.bat"));
}
