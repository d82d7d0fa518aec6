/*
 * Runs the whole program over an in-memory file system and checks its closing words, its exit
 * status and the files it leaves. The first test is a table: each row gets a fresh file system
 * holding one configuration and an old setsq.bat, whose contents are copied before the run and
 * compared after it. The second test lets a run succeed over a configuration of three files, to
 * see which of them the closing words mention.
 */
#include <gtest/gtest.h>

#include <map>

#include "dialogue.h"
#include "fakeconsole.h"
#include "fakefs.h"
#include "runmorvil.h"
#include "settings.h"

namespace {

// The patterns in the rows count on these tags: LOCAL.?SG fits LOCAL.MSG alone, while LOCAL.*S*
// fits LOCAL.MSG and LOCAL.PASS, since CHAT and OLD hold no S. Another tag with an S after the dot
// would alter the expected counts.
const char twoareas[] =
    "Address 1:234/5\r\n"
    "EchoArea FIDONEWS c:\\msg\\fidonews -$m200 -$d60 1:234/1\r\n"
    "EchoArea LOCAL.CHAT c:\\msg\\chat -$ 1:234/5.1\r\n"
    "EchoArea LOCAL.MSG c:\\msg\\localmsg 1:234/5.2\r\n"
    "EchoArea LOCAL.OLD c:\\msg\\old 1:234/5.3\r\n"
    "EchoArea LOCAL.PASS c:\\msg\\pass -0 1:234/5.4\r\n";
const char oldbatch[] = "SQSET old 1 2 3\r\n";

// Taken from the program's own help, so the help rows survive a change of its wording.
std::string fullhelptext() {
  fakeconsole con;
  fullhelp(con);
  return con.out;
}

}  // namespace

// What a run says at its end, and with which status, where it asks nothing
// or changes nothing: each row's words must stand in its output, and no
// file but those the row names may change.
TEST(Closing, TextsAndStatusesOfRunsThatChangeNothing) {
  const std::string help = fullhelptext();
  struct {
    const char* what;
    std::vector<std::string> args;
    // The idle rows type 200 0 60 over -$m200 -$d60, the limits already there, so nothing is left
    // to write.
    const char* input;
    int status;
    std::string out;     // stands in the output ("" for the help: all of it)
    std::string errors;  // all of standard error
    // This field and the two after it may be left out of a row; one that sets failcall must spell
    // out config and mode first.
    const char* config = twoareas;
    uint32_t mode = 0644;
    const char* failcall = "";
  } rows[] = {
      {"a pattern of *.MSG areas", {"squish.cfg", "LOCAL.?SG"}, "", exitnotfound,
       "AreaTag:  LOCAL.?SG matches 1 *.MSG area, not a Squish message base; Morvil leaves it alone.\n", ""},
      {"a pattern of *.MSG and pass-through areas", {"squish.cfg", "LOCAL.*S*", "-w"}, "", exitnotfound,
       "AreaTag:  LOCAL.*S* matches 1 *.MSG area and 1 pass-through area, none of them a Squish message base; "
       "Morvil leaves them alone.\n",
       ""},
      {"a file without area lines, area by area", {"binkd.cfg"}, "", exitok,
       "\n................Thankyou for Using Morvil................\nNo area lines in binkd.cfg.\n", "",
       "Domain fidonet c:\\binkd\\outbound 2\r\nNode 2:5020/1 -md host\r\n"},
      {"the same, all -w", {"binkd.cfg", "all", "-w"}, "1 2 3", exitok, "No area lines in binkd.cfg.\n", "",
       "; EchoArea X x\r\nNode 2:5020/1 -md host\r\n"},
      {"Escape at the first prompt", {"squish.cfg", "-w"}, "\033", exitok,
       "No SQSET line was written; setsq.bat is left as it was.\n", ""},
      {"Escape at the universal values", {"squish.cfg", "all", "-w"}, "\033", exitok,
       "No SQSET line was written; setsq.bat is left as it was.\n", ""},
      {"an idle -w", {"squish.cfg", "all", "-w"}, "200 0 60\n", exitok,
       "No SQSET line was written; setsq.bat is left as it was.\n", "",
       "EchoArea FIDONEWS c:\\msg\\fidonews -$m200 -$d60 1:234/1\r\n"},
      {"the same, shown with --diff", {"squish.cfg", "all", "-w", "--diff"}, "200 0 60\n", exitok,
       "The configuration would not change.\n\nsetsq.bat would not be written.\n", "",
       "EchoArea FIDONEWS c:\\msg\\fidonews -$m200 -$d60 1:234/1\r\n"},
      {"-h", {"-h"}, "", exitok, "", ""},
      {"-?", {"-?"}, "", exitok, "", ""},
      {"/?", {"/?"}, "", exitok, "", ""},
      {"/H", {"/H"}, "", exitok, "", ""},
      {"--HELP", {"--HELP"}, "", exitok, "", ""},
      {"a read-only configuration", {"squish.cfg", "all", "-w"}, "4 2 3", exitfailed, "",
       "morvil: squish.cfg is read-only and cannot be replaced; nothing was changed\n", twoareas, 0444},
      {"a working folder that cannot be written", {"squish.cfg", "all"}, "4 2 3", exitfailed, "",
       "morvil: cannot write in the working folder, where setsq.bat is written (Permission denied); "
       "nothing was changed\n",
       twoareas, 0644, "createtemp ."},
      {"--Diff", {"squish.cfg", "all", "--Diff"}, "4 2 3", exitok, "+++ squish.cfg\n", ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    fakefs fs;
    // In the help rows this is the switch itself, so a file of that name exists and the help must
    // still be printed.
    const std::string name = row.args[0];
    fs.put(name, row.config, row.mode);
    fs.put("setsq.bat", oldbatch);
    if (*row.failcall) {
      fs.failon(row.failcall);
      fs.reason = "Permission denied";
    }
    // This copies the map but not the files its entries point to, so an edit in place would show
    // here too; the texts are therefore copied apart, and this serves only for the count.
    auto before = fs.files;
    std::map<std::string, std::string> contents;
    for (auto& f : fs.files) contents[f.first] = f.second->data;
    outcome got = runon(fs, row.args, row.input);
    EXPECT_EQ(got.status, row.status);
    EXPECT_EQ(got.errors, row.errors);
    // A row with errors but no output falls to the else branch, where searching for an empty text
    // succeeds at once.
    if (row.out.empty() && row.errors.empty()) {
      EXPECT_EQ(got.out, help);
    } else {
      EXPECT_NE(got.out.find(row.out), std::string::npos) << got.out;
    }
    EXPECT_EQ(got.out.find("Run SETSQ.BAT"), std::string::npos) << got.out;
    // Every file as it was, the old batch byte for byte.
    for (auto& f : contents) EXPECT_EQ(fs.get(f.first), f.second) << f.first;
    // The loop above looks only at files that were there before; the count catches an added one.
    EXPECT_EQ(fs.files.size(), before.size());
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

// "No limit changed" is said of a file of the configuration that holds an
// area, not of one that holds other lines only.
TEST(Closing, NoLimitChangedOnlyForAFileThatHoldsAnArea) {
  fakefs fs;
  fs.put("squish.cfg", "include links.cfg\r\ninclude areas.cfg\r\nEchoArea AA c:\\a -$m5 1:1/1\r\n");
  fs.put("links.cfg", "Address 1:1/1\r\n");
  fs.put("areas.cfg", "EchoArea B c:\\b -$m5 1:1/2\r\n");
  // The 7 replaces AA's 5 and the two bare Enters leave the other values at 0, hence 7 0 0 in the
  // batch below.
  outcome got = runon(fs, {"squish.cfg", "AA", "-w"}, "7\n\n\n");
  ASSERT_EQ(got.status, exitok) << got.errors;
  EXPECT_NE(got.out.find("No limit changed: areas.cfg is left as it is.\n"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("links.cfg is left"), std::string::npos) << got.out;
  EXPECT_NE(got.out.find("Run SETSQ.BAT"), std::string::npos) << got.out;
  // The whole batch is compared, so a line for B, which the tag AA does not select, would fail
  // here.
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\a 7 0 0\r\n");
}
