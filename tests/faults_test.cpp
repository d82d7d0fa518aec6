// Faults, interrupts and other processes at every step of a run over a
// configuration of several files: what the operator finds afterwards is
// the configuration as it was, or the new one whole, or a message that says
// exactly which files were replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fakeconsole.h"
#include "runmorvil.h"
#include "fakefs.h"
#include "fakeprocess.h"
#include "morvil.h"
#include "sqbase.h"
#include "sqdheader.h"
#include "tempfiles.h"

namespace {

// A file of a configuration, as it was and as a run with the universal
// limits 4 2 3 rewrites it.
struct cfgfile {
  std::string path, before, after, copy;  // copy: its name when kept in the working folder
};
using configuration = std::vector<cfgfile>;

// The main file includes one file beside it and one from a folder below;
// each defines one area, the second with LF line ends.
const configuration included = {
    {"squish.cfg", "Address 1:234/5\r\ninclude areas.cfg\r\nEchoArea ONE c:\\msg\\one -$m5 1:1/1\r\ninclude sub/more.cfg\r\n",
     "Address 1:234/5\r\ninclude areas.cfg\r\nEchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/1\r\ninclude sub/more.cfg\r\n",
     "squish.zel"},
    {"areas.cfg", "EchoArea TWO c:\\msg\\two -$m6 1:1/2\n", "EchoArea TWO c:\\msg\\two -$m4 -$s2 -$d3 1:1/2\n",
     "areas.zel"},
    {"sub/more.cfg", "; more\r\nEchoArea THREE c:\\msg\\three -$d9 1:1/3\r\n",
     "; more\r\nEchoArea THREE c:\\msg\\three -$d3 -$m4 -$s2 1:1/3\r\n", "more.zel"},
};
const char includedbat[] = "SQSET c:\\msg\\two 4 2 3\r\nSQSET c:\\msg\\one 4 2 3\r\nSQSET c:\\msg\\three 4 2 3\r\n";

void put(fakefs& fs, const configuration& cfg) {
  for (const cfgfile& f : cfg) fs.put(f.path, f.before);
}

// The name that message gives the kept copy of path ("the new areas.cfg is
// in areas.zel"), or "".
std::string keptin(const std::string& message, const std::string& path) {
  std::string said = "the new " + path + " is in ";
  size_t at = message.find(said);
  if (at == std::string::npos) return "";
  at += said.size();
  return message.substr(at, message.find_first_of(",;\n", at) - at);
}

// Whether a run that failed says it published everything, but some of it
// may not survive a power loss, or a file of its own was left.
bool published(const outcome& got) {
  return got.status == exitfailed && got.out.find("Thankyou") != std::string::npos &&
         (got.errors.find(" may not survive a power loss (cannot sync ") != std::string::npos ||
          got.errors.find("cannot remove ") != std::string::npos);
}

// Checks what a run over cfg that failed or succeeded left, write telling
// -w from -a.
void checkoutcome(const fakefs& fs, const outcome& got, const configuration& cfg, bool write, const std::string& bat) {
  EXPECT_EQ(fs.unreported(got.errors), std::vector<std::string>{}) << got.errors;
  EXPECT_EQ(fs.locked, std::set<std::string>{});
  if (fs.has("setsq.bat")) {
    EXPECT_EQ(fs.get("setsq.bat"), bat);
  }
  for (const cfgfile& f : cfg) {
    SCOPED_TRACE(f.path);
    // A backup holds what the operator wrote.
    if (fs.has(f.path + ".bak")) {
      EXPECT_EQ(fs.get(f.path + ".bak"), f.before);
    }
    if (!write) {
      EXPECT_EQ(fs.get(f.path), f.before);
    }
  }
  // A folder that could not be synced leaves everything in place, and the
  // message names what may not survive a power loss.
  bool atrisk = published(got);
  if (got.status == exitok || atrisk) {
    EXPECT_EQ(got.status, atrisk ? exitfailed : exitok);
    EXPECT_EQ(fs.get("setsq.bat"), bat);
    for (const cfgfile& f : cfg) {
      EXPECT_EQ(fs.get(f.path), write ? f.after : f.before);
      if (write) {
        EXPECT_EQ(fs.get(f.path + ".bak"), f.before);
      }
      if (!write) {
        EXPECT_EQ(fs.get(f.copy), f.after);
      }
    }
    return;
  }
  EXPECT_FALSE(got.errors.empty());
  EXPECT_EQ(got.out.find("Thankyou"), std::string::npos);
  std::string replaced;
  for (const cfgfile& f : cfg) {
    SCOPED_TRACE(f.path);
    std::string now = fs.get(f.path);
    if (now == f.after && write) {
      replaced += (replaced.empty() ? "" : ", ") + f.path;
      continue;
    }
    EXPECT_EQ(now, f.before);
    EXPECT_EQ(got.errors.find(f.path + " was replaced"), std::string::npos) << got.errors;
    // A new version that could not take its place is kept where it says.
    std::string copy = keptin(got.errors, f.path);
    if (!copy.empty()) {
      EXPECT_EQ(fs.get(copy), f.after) << got.errors;
    }
  }
  if (!replaced.empty()) {
    EXPECT_NE(got.errors.find("; " + replaced + " was replaced"), std::string::npos) << got.errors;
  }
}

// Runs args once to count the calls, then once for each call with that
// call failed, handing each run to check.
void everycall(const std::function<void(fakefs&)>& setup, const std::vector<std::string>& args,
               const std::function<void(const fakefs&, const outcome&)>& check, const std::string& input = "4 2 3") {
  fakefs clean;
  setup(clean);
  outcome first = runon(clean, args, input);
  ASSERT_EQ(first.status, exitok) << first.errors;
  check(clean, first);
  ASSERT_GT(clean.calls, 20);
  for (int k = 1; k <= clean.calls; ++k) {
    SCOPED_TRACE(::testing::PrintToString(args) + " failing call " + std::to_string(k) + ": " + clean.log[k - 1]);
    fakefs fs;
    setup(fs);
    fs.failat = k;
    outcome got = runon(fs, args, input);
    // Before the configuration is open a fault reads as no configuration.
    if (got.status != exitok) {
      EXPECT_EQ(got.status, k <= 4 ? exitusage : exitfailed) << got.errors;
    }
    check(fs, got);
  }
}

}  // namespace

TEST(Faults, EveryCallFailedInTurnOverIncludedFiles) {
  for (bool write : {true, false}) {
    everycall([](fakefs& fs) { put(fs, included); }, {"squish.cfg", "all", write ? "-w" : "-a"},
              [&](const fakefs& fs, const outcome& got) { checkoutcome(fs, got, included, write, includedbat); });
  }
}

// A group of every area reads the files once more before the pass, to find
// its areas; it asks its answers as lines.
TEST(Faults, EveryCallFailedInTurnForAGroup) {
  everycall([](fakefs& fs) { put(fs, included); }, {"squish.cfg", "*", "-w"},
            [&](const fakefs& fs, const outcome& got) { checkoutcome(fs, got, included, true, includedbat); },
            "4\n2\n3\n");
}

// Where the system cannot give a file a second name, every backup is a
// copy, and a later one can fail after an earlier one was made.
TEST(Faults, EveryCallFailedInTurnWithBackupsCopied) {
  everycall(
      [](fakefs& fs) {
        put(fs, included);
        fs.links = false;
      },
      {"squish.cfg", "all", "-w"},
      [&](const fakefs& fs, const outcome& got) { checkoutcome(fs, got, included, true, includedbat); });
}

// --apply: the bases are set as steps of the publish, once the
// configuration is in place. A failure at any call leaves the
// configuration and every base as one set: wholly old, or wholly new; a
// base's bytes change only where its limits are.
TEST(Faults, EveryCallFailedInTurnWhileSettingBases) {
  const configuration cfg = {{"squish.cfg", "EchoArea ONE bases/one -$m5 1:1/1\r\nEchoArea TWO bases/two -$m6 1:1/2\r\n",
                              "EchoArea ONE bases/one -$m4 -$s2 -$d3 1:1/1\r\n"
                              "EchoArea TWO bases/two -$m4 -$s2 -$d3 1:1/2\r\n",
                              "squish.zel"}};
  const std::string bat = "SQSET bases/one 4 2 3\r\nSQSET bases/two 4 2 3\r\n";
  const std::string messages = "message frames";
  struct base {
    const char* path;
    std::string before, after;
    const char* said;  // when set
  } bases[] = {
      {"bases/one.sqd", sqdheader(50, 0, 30, 7) + messages, sqdheader(4, 2, 3, 7) + messages, "ONE: 4 2 3 (was 50 0 30)\n"},
      {"bases/two.sqd", sqdheader(0, 10, 0, 9) + messages, sqdheader(4, 2, 3, 9) + messages, "TWO: 4 2 3 (was 0 10 0)\n"},
  };
  everycall(
      [&](fakefs& fs) {
        put(fs, cfg);
        for (const base& b : bases) {
          fs.put(b.path, b.before);
          fs.put(std::string(b.path).replace(std::string(b.path).size() - 1, 1, "i"), "");
        }
      },
      {"squish.cfg", "all", "-w", "--apply"},
      [&](const fakefs& fs, const outcome& got) {
        // A run that reached its closing text published the configuration;
        // a base not set there makes its status 2.
        bool reached = got.out.find("Bases set: ") != std::string::npos;
        checkoutcome(fs, reached && !published(got) ? outcome{exitok, "", ""} : got, cfg, true, bat);
        bool isnew = fs.get("squish.cfg") == cfg[0].after;
        int set = 0, failed = 0;
        for (const base& b : bases) {
          SCOPED_TRACE(b.path);
          // A base or index the run cannot see is none: a base not made
          // yet (no failure), or one without its .sqi; not set, said so.
          std::string tag = std::string(b.said).substr(0, 3);
          bool notyet = got.out.find(tag + ": no base yet (") != std::string::npos;
          bool noindex = got.errors.find(tag + ": the base was not set: no .sqi") != std::string::npos;
          EXPECT_EQ(fs.get(b.path), isnew && !notyet && !noindex ? b.after : b.before) << got.errors;
          if (reached && !notyet && !noindex) {
            EXPECT_NE(got.out.find(b.said), std::string::npos) << got.out;
          }
          set += notyet || noindex ? 0 : 1;
          failed += noindex ? 1 : 0;
        }
        if (reached) {
          EXPECT_NE(got.out.find("Bases set: " + std::to_string(set) + "\n"), std::string::npos) << got.out;
          EXPECT_EQ(got.status, failed == 0 && !published(got) ? exitok : exitfailed);
        } else {
          EXPECT_NE(got.status, exitok);
        }
      });
}

// --diff with every option: the run asks, writes its new versions into
// temporary files and prints the diff of each changed file in reading
// order, then the batch's lines; a fault anywhere is reported. Either way
// every file is as it was and no temporary file is left.
TEST(Faults, EveryCallFailedInTurnInADiffRunChangesNoFile) {
  std::string shown = "\n\n--- squish.cfg\n+++ squish.cfg\n@@ -1,4 +1,4 @@\n Address 1:234/5\r\n include areas.cfg\r\n"
                      "-EchoArea ONE c:\\msg\\one -$m5 1:1/1\r\n+EchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/1\r\n"
                      " include sub/more.cfg\r\n"
                      "--- areas.cfg\n+++ areas.cfg\n@@ -1 +1 @@\n-" + included[1].before + "+" + included[1].after +
                      "--- sub/more.cfg\n+++ sub/more.cfg\n@@ -1,2 +1,2 @@\n ; more\r\n"
                      "-EchoArea THREE c:\\msg\\three -$d9 1:1/3\r\n+EchoArea THREE c:\\msg\\three -$d3 -$m4 -$s2 1:1/3\r\n"
                      "\nsetsq.bat would hold:\n"
                      "SQSET c:\\msg\\two 4 2 3\nSQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\three 4 2 3\n";
  fakefs clean;
  put(clean, included);
  const auto before = clean.contents();
  everycall([&](fakefs& fs) { put(fs, included); }, {"squish.cfg", "all", "-w", "--apply", "--diff"},
            [&](const fakefs& fs, const outcome& got) {
              // A temporary file the system would not remove is left to
              // the registry that removes them at exit.
              auto now = fs.contents();
              bool removefailed = fs.failat > 0 && fs.log[size_t(fs.failat) - 1].compare(0, 7, "remove ") == 0;
              for (const std::string& temp : fs.temporaries())
                if (removefailed && fs.log[size_t(fs.failat) - 1] == "remove " + temp) now.erase(temp);
              EXPECT_EQ(now, before);
              EXPECT_EQ(fs.locked, std::set<std::string>{});
              if (got.status == exitok) {
                EXPECT_EQ(got.out.substr(got.out.find("\n\n---")), shown);
                EXPECT_EQ(got.out.find("Thankyou"), std::string::npos);
              }
            });

  // --apply sets no base, and a tag not found says so.
  fakefs fs;
  fs.put("squish.cfg", "EchoArea ONE bases/one -$m5 1:1/1\r\n");
  fs.put("bases/one.sqd", sqdheader(50, 0, 30, 7) + "frames");
  const auto bases = fs.contents();
  outcome got = runon(fs, {"squish.cfg", "all", "--apply", "--diff"});
  EXPECT_EQ(got.status, exitok) << got.errors;
  EXPECT_EQ(fs.contents(), bases);
  EXPECT_EQ(std::count_if(fs.log.begin(), fs.log.end(), [](const std::string& c) { return c.find("openupdate") == 0; }), 0);
  EXPECT_EQ(got.out.find("Bases set"), std::string::npos);
  got = runon(fs, {"squish.cfg", "NONE", "--diff"}, "");
  EXPECT_EQ(got.status, exitnotfound);
  EXPECT_NE(got.out.find("AreaTag:  NONE was NOT found."), std::string::npos);
  EXPECT_EQ(fs.contents(), bases);
  // Escape at the universal values: nothing to show.
  got = runon(fs, {"squish.cfg", "all", "--diff"}, "\033\n");
  EXPECT_EQ(got.status, exitok);
  EXPECT_EQ(got.out.substr(got.out.find("\n\nThe")), "\n\nThe configuration would not change.\n\nsetsq.bat would not be written.\n");
  EXPECT_EQ(fs.contents(), bases);
}

// An interrupt at any call: the files as they were, or everything
// published. One that arrives while the run publishes waits for the end.
TEST(Faults, AnInterruptAtAnyCallLeavesAllOrNothing) {
  for (const char* option : {"-w", "-a"}) {
    fakefs clean;
    put(clean, included);
    const auto before = clean.contents();
    ASSERT_EQ(runon(clean, {"squish.cfg", "all", option}).status, exitok);
    const auto after = clean.contents();
    for (int k = 1; k <= clean.calls; ++k) {
      SCOPED_TRACE(std::string(option) + " interrupted at call " + std::to_string(k) + ": " + clean.log[k - 1]);
      fakefs fs;
      put(fs, included);
      fakeprocess proc(fs);
      fs.before = [&](const std::string&) {
        if (fs.calls == k) proc.interrupt();
      };
      runon(fs, {"squish.cfg", "all", option});
      ASSERT_TRUE(proc.ended);
      EXPECT_EQ(proc.deliveredat, k);
      EXPECT_TRUE(proc.left == before || proc.left == after) << "acted upon at call " << proc.actedat;
    }
  }
}

// Where the system makes temporary files without a name, the name each
// output gets later is known to the interrupt clean-up from that moment:
// an interrupt right after the outputs of a --diff run are named leaves
// none of them behind.
TEST(Faults, AnInterruptAfterTheOutputsAreNamedLeavesNoTemporary) {
  const std::vector<std::string> args = {"squish.cfg", "all", "-w", "--diff"};
  auto run = [&](fakefs& fs) {
    tempfiles registry(fs);
    fakeconsole con("4 2 3");
    return morvil(con, registry, args);
  };
  fakefs clean;
  put(clean, included);
  clean.unnamed = true;
  ASSERT_EQ(run(clean), exitok);
  int named = 0;
  for (int i = 0; i < clean.calls; ++i)
    if (clean.log[size_t(i)].compare(0, 9, "nametemp ") == 0) named = i + 1;
  ASSERT_GT(named, 0);
  fakefs fs;
  put(fs, included);
  fs.unnamed = true;
  fakeprocess proc(fs);
  proc.registeredonly = true;
  fs.before = [&](const std::string&) {
    if (fs.calls == named + 1) proc.interrupt();
  };
  run(fs);
  ASSERT_TRUE(proc.ended);
  EXPECT_EQ(proc.actedat, named + 1);
  EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  for (const cfgfile& f : included) EXPECT_EQ(fs.get(f.path), f.before);
}

// Another editor saves into the file itself while Morvil runs: the same
// file, other bytes. Morvil must see it, by size or by time.
TEST(Faults, AFileEditedInPlaceIsNotReplaced) {
  struct {
    const char* path;
    std::string edited;
    bool sametime;  // a clock too coarse to show the edit
  } rows[] = {
      {"squish.cfg", "Address 1:234/5\r\ninclude areas.cfg\r\nEchoArea ONE c:\\msg\\one -$m7 1:1/1\r\ninclude sub/more.cfg\r\n",
       false},
      {"squish.cfg", included[0].before + "; noted\r\n", true},
      {"sub/more.cfg", "; more\r\nEchoArea THREE c:\\msg\\three -$d8 1:1/3\r\n", false},
      {"areas.cfg", included[1].before + "EchoArea FOUR c:\\msg\\four 1:1/4\n", true},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::string(row.path) + (row.sametime ? " at the same time" : ""));
    fakefs fs;
    put(fs, included);
    // After the pass has read every file.
    bool edited = false;
    fs.before = [&](const std::string& call) {
      if (edited || call != "sync") return;
      edited = true;
      fs.edit(row.path, row.edited, row.sametime);
    };
    outcome got = runon(fs, {"squish.cfg", "all", "-w"});
    ASSERT_TRUE(edited);
    EXPECT_EQ(got.status, exitfailed);
    EXPECT_NE(got.errors.find(std::string(row.path) +
                              " changed while morvil ran; nothing was replaced, and the new squish.cfg is in "
                              "squish.zel, the new areas.cfg is in areas.zel, the new sub/more.cfg is in more.zel"),
              std::string::npos)
        << got.errors;
    for (const cfgfile& f : included) {
      EXPECT_EQ(fs.get(f.path), f.path == row.path ? row.edited : f.before);
      EXPECT_FALSE(fs.has(f.path + ".bak"));
    }
    EXPECT_FALSE(fs.has("setsq.bat"));
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// Squish finishes an update of the base while Morvil waits for its lock:
// what Morvil reports the base held is what it held under the lock.
TEST(Faults, ABaseIsReadAgainUnderItsLock) {
  fakefs fs;
  fs.put("one.sqd", sqdheader(50, 0, 30, 7) + "frames");
  fs.put("one.sqi", "");
  fs.before = [&](const std::string& call) {
    if (call == "lockbytes") fs.edit("one.sqd", sqdheader(60, 5, 40, 8) + "frames+");
  };
  baseheader was;
  std::string why;
  ASSERT_EQ(setbase(fs, "one.sqd", 1, 2, 3, was, why), basestate::ok) << why;
  EXPECT_EQ(was.number, 60u);
  EXPECT_EQ(was.keep, 5u);
  EXPECT_EQ(was.days, 40u);
  EXPECT_EQ(was.messages, 8u);
  EXPECT_EQ(was.bytes, 263u);
  EXPECT_EQ(fs.get("one.sqd"), sqdheader(1, 2, 3, 8) + "frames+");
}

// An included file named squish.cfg in another folder: its kept copy is
// never squish.zel, which is the main configuration's name alone.
TEST(Faults, AKeptCopyNeverTakesTheScratchName) {
  const std::string sub = "EchoArea TWO c:\\two -$m6 1:1/2\r\n", subafter = "EchoArea TWO c:\\two -$m4 -$s2 -$d3 1:1/2\r\n";
  const std::string earlier = "an earlier run's copy\r\n";
  struct {
    const char* how;
    std::string main;
    const char* option;
    std::function<void(fakefs&)> fault;
    const char* said;  // in the errors, or empty for a run that succeeds
  } rows[] = {
      {"its replacement fails", "include sub/squish.cfg\r\nEchoArea ONE c:\\one -$m5 1:1/1\r\n", "-w",
       [](fakefs& fs) { fs.failon("rename sub/squish.cfg"); }, "the new sub/squish.cfg is in squish.2.zel"},
      {"it changed meanwhile", "include sub/squish.cfg\r\n; no areas here\r\n", "-w",
       [&](fakefs& fs) {
         // After the pass, at the sync of the one new version.
         fs.before = [&fs, &sub](const std::string& call) {
           if (call == "sync" && fs.get("sub/squish.cfg") == sub) fs.edit("sub/squish.cfg", sub + "; later\r\n");
         };
       },
       "nothing was replaced, and the new sub/squish.cfg is in squish.2.zel"},
      {"-a keeps both", "include sub/squish.cfg\r\nEchoArea ONE c:\\one -$m5 1:1/1\r\n", "-a", [](fakefs&) {}, ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.how);
    fakefs fs;
    fs.put("squish.cfg", row.main);
    fs.put("sub/squish.cfg", sub);
    fs.put("squish.zel", earlier);
    row.fault(fs);
    outcome got = runon(fs, {"squish.cfg", "all", row.option});
    EXPECT_EQ(fs.get("squish.2.zel"), subafter);
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
    if (*row.said) {
      EXPECT_EQ(got.status, exitfailed);
      EXPECT_NE(got.errors.find(row.said), std::string::npos) << got.errors;
      EXPECT_EQ(fs.get("squish.zel"), earlier);
    } else {
      EXPECT_EQ(got.status, exitok) << got.errors;
      EXPECT_NE(got.out.find("The new sub/squish.cfg is kept as squish.2.zel\n"), std::string::npos) << got.out;
      EXPECT_EQ(fs.get("squish.zel"), "include sub/squish.cfg\r\nEchoArea ONE c:\\one -$m4 -$s2 -$d3 1:1/1\r\n");
    }
  }
}
