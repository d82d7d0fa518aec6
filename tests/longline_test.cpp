// Lines past Squish's limit: read only so far, their rest streamed through
// in pieces and copied as it is, with the same facts, count and reports as
// when such a line was read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfgfiles.h"
#include "corpus.h"
#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "pass.h"
#include "sqcfg.h"

namespace {

using namespace std::string_literals;

// Reads at most `most` bytes a call, so that the pieces of a long line end
// anywhere.
struct smallreads : fakefs {
  size_t most = size_t(-1);
  long read(handle h, char* data, size_t size, std::string& err) override {
    return fakefs::read(h, data, std::min(size, most), err);
  }
};

// Feeds line to a linescan in the pieces that begin at the given places.
linescan scanof(const std::string& line, const std::vector<size_t>& cuts) {
  linescan scan;
  size_t at = 0;
  for (size_t cut : cuts) {
    scan.feed(std::string_view(line).substr(at, cut - at));
    at = cut;
  }
  scan.feed(std::string_view(line).substr(at));
  scan.finish();
  return scan;
}

// What sqcfg reads in line, held against a scan of it.
void expectsame(const std::string& line, const linescan& scan, const std::string& how) {
  sqcfg r;
  bool area = r.seeset(line);
  SCOPED_TRACE(testing::PrintToString(line.substr(0, 100)));
  ASSERT_EQ(scan.isarea(), area) << how;
  if (!area) return;
  std::string why, scanwhy;
  EXPECT_EQ(scan.tag, r.areatag.substr(0, 4097)) << how;
  EXPECT_EQ(scan.passthru, r.passthru) << how;
  EXPECT_EQ(scan.type, r.type) << how;
  EXPECT_EQ(scan.typed, r.typed) << how;
  EXPECT_EQ(scan.given, r.given) << how;
  EXPECT_EQ(scan.number, r.number) << how;
  EXPECT_EQ(scan.keep, r.keep) << how;
  EXPECT_EQ(scan.days, r.days) << how;
  EXPECT_EQ(scan.fits(scanwhy), withinlimits(line, why)) << how;
  EXPECT_EQ(scanwhy, why) << how;
}

TEST(Linescan, ReadsALineInPiecesAsSqcfgReadsItWhole) {
  std::vector<std::string> lines = {
      "EchoArea T p -$m5 1:1/1\r\n",
      "EchoArea T p -f\r\n",
      "EchoArea T p -f -$\n",
      "EchoArea T p -t2",
      "EchoArea T p -T\v-65534 x\r\n",
      "EchoArea T p -t+6 x\r\n",
      "EchoArea T p -t3x4\r\n",
      "EchoArea T p -t\r\n",
      "EchoArea T p -$ -t-\r\n",
      "EchoArea T p -$m\v-5 /$S+7x -$d99999 -$M12 -$s\r\n",
      "EchoArea T p -$m4294967297 -$D-1 1:1/1\r\n",
      "EchoArea T p 1:1/1 #x -$\r\n",
      "EchoArea T p -0\r\n",
      "EchoArea T p ;-$\r\n",
      "EchoArea T p -$\0 -f\r\n"s,
      "EchoArea\bT\bp\b-$ \b-f\r\n",
      "EchoArea T p -\r\r\n",
      "EchoArea T p -$ x \r\r",
      "EchoArea T p -$ -f\r",
      " echoarea\tT\tp\t/$\r\n",
      "EchoAreaX T p -$\r\n",
      "EchoArea T\r\n",
      "; EchoArea T p -$\r\n",
      "",
      "\r\n",
      // Past Squish's limits: in length, in words, in the tag.
      "EchoArea LONG c:\\l -$m5 " + std::string(5000, 'x') + " -f\r\n",
      "EchoArea LONG c:\\l -$m5 " + std::string(5000, 'x') + " -t2 ; -f\r\n",
      "EchoArea " + std::string(5000, 'T') + " p -$\n",
      "EchoArea T p -$" + std::string(4080, ' ') + "\r\n",
      "EchoArea T p -$" + std::string(4081, ' ') + "\r\n",
  };
  std::string words = "EchoArea T p -$";
  for (int i = 0; i < 123; ++i) words += " w";
  lines.push_back(words + "\r\n");
  lines.push_back(words + " \r\n");
  lines.push_back(words + " w\r\n");
  for (const std::string& text : corpus)
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min(text.size(), text.find('\n', at) + 1);
      lines.push_back(text.substr(at, end - at));
      lines.push_back("EchoArea " + text.substr(at, end - at));
      at = end;
    }
  for (const std::string& line : lines) {
    expectsame(line, scanof(line, {}), "whole");
    // Split once at every place, and near the end into single characters.
    for (size_t at = 0; at <= line.size(); at += line.size() > 200 ? 97 : 1)
      expectsame(line, scanof(line, {at}), "split at " + std::to_string(at));
    std::vector<size_t> each;
    for (size_t at = line.size() > 12 ? line.size() - 12 : 0; at < line.size(); ++at) each.push_back(at);
    expectsame(line, scanof(line, each), "in characters");
  }
}

struct run {
  int status;
  std::string out, errors, zel;
};

run passon(smallreads& fs, const std::vector<std::string>& args, const std::string& answers) {
  fakeconsole con(answers);
  run got{morvil(con, fs, args), con.out, con.errors, ""};
  if (fs.has("squish.zel")) got.zel = fs.get("squish.zel");
  return got;
}

TEST(Longlines, AreCopiedThroughAndReportedAsWhenReadWhole) {
  const std::string x(5000, 'x'), tag(5000, 'T');
  const std::string shown = "morvil: LONG: the line is longer than 4095 characters; left unchanged\n";
  struct {
    std::string line;
    std::string errors;
  } rows[] = {
      {"EchoArea LONG c:\\l -$m5 " + x + "\r\n", shown},
      {"EchoArea LONG c:\\l -$m5 " + x, shown},
      {"EchoArea LONG c:\\l -$m5 " + x + " -f\r\n", ""},
      {"EchoArea LONG c:\\l -f " + x + " -t2\r\n", shown},
      {"EchoArea LONG c:\\l -$ " + x + " -t-1\r\n", ""},
      {"EchoArea LONG c:\\l -$ " + x + " #1:1/1\r\n", ""},
      {"EchoArea LONG c:\\l " + x + " ; -$\r\n", ""},
      {"EchoArea LONG c:\\l " + x + " -$\0 -f\r\n"s, shown},
      {"Echo " + x + "\r\n", ""},
      // The tag is shown with its first 4,097 characters.
      {"EchoArea " + tag + " c:\\l -$m5\r\n",
       "morvil: " + tag.substr(0, 4097) + ": the line is longer than 4095 characters; left unchanged\n"},
  };
  const std::string before = "; head\r\nEchoArea A c:\\a -$m4 1:1/1\r\n";
  const std::string after = "EchoArea B c:\\b -$m2 1:1/1\r\n";
  const std::string rewritten =
      "Echoarea A c:\\a  -$m500  -$s10  -$d60 1:1/1\r\n", rewrittenb = "Echoarea B c:\\b  -$m500  -$s10  -$d60 1:1/1\r\n";
  for (auto& row : rows) {
    for (size_t most : {size_t(-1), size_t(1000), size_t(4096)}) {
      SCOPED_TRACE(row.line.substr(0, 40) + " in reads of " + std::to_string(most));
      smallreads fs;
      fs.most = most;
      // A line without a line end is the file's last.
      bool last = row.line.back() != '\n';
      fs.put("squish.cfg", before + row.line + (last ? "" : after));
      run got = passon(fs, {"squish.cfg", "all", "-a"}, "500 10 60");
      EXPECT_EQ(got.status, exitok);
      EXPECT_EQ(got.errors.substr(0, 100), row.errors.substr(0, 100));
      EXPECT_EQ(got.errors, row.errors);
      std::string expected = "; head\r\n" + rewritten + row.line + (last ? "" : rewrittenb);
      // Where the outputs part, not the whole of them.
      size_t differ = std::mismatch(got.zel.begin(), got.zel.end(), expected.begin(), expected.end()).first -
                      got.zel.begin();
      EXPECT_EQ(got.zel.substr(differ, 60), expected.substr(differ, 60)) << "at " << differ;
    }
  }

  // The named area of such a line is left alone, and says why.
  smallreads fs;
  fs.put("squish.cfg", "EchoArea LONG c:\\l -$m5 " + x + "\r\n");
  run got = passon(fs, {"squish.cfg", "long", "-a"}, "");
  EXPECT_EQ(got.status, exitnotfound);
  EXPECT_EQ(got.errors, shown);
  EXPECT_NE(got.out.find("AreaTag:  LONG has a line that Squish cannot read whole"), std::string::npos) << got.out;
}

TEST(Longlines, MergeIntoTheirTagAsWhenReadWhole) {
  const std::string x(5000, 'x');
  struct {
    std::string config, zel, errors;
  } rows[] = {
      // The long line's last word makes the tag's area a *.MSG folder.
      {"EchoArea DUP c:\\d -$m4\r\nEchoArea DUP c:\\d " + x + " -f\r\n",
       "EchoArea DUP c:\\d -$m4\r\nEchoArea DUP c:\\d " + x + " -f\r\n", ""},
      // Its -$ makes the tag's area a Squish base, and the limit of its last
      // word is the area's.
      {"EchoArea DUP c:\\d 1:1/1\r\nEchoArea DUP c:\\d " + x + " -$d7\r\n",
       "Echoarea DUP c:\\d  -$m500  -$s10  -$d60 1:1/1\r\nEchoArea DUP c:\\d " + x + " -$d7\r\n",
       "morvil: DUP: the line is longer than 4095 characters; left unchanged\n"},
  };
  for (auto& row : rows) {
    smallreads fs;
    fs.most = 1000;
    fs.put("squish.cfg", row.config);
    run got = passon(fs, {"squish.cfg", "all", "-a"}, "500 10 60");
    EXPECT_EQ(got.status, exitok);
    EXPECT_EQ(got.errors, row.errors);
    EXPECT_TRUE(got.zel == row.zel) << got.zel.substr(0, 80);
  }
  // The single-area mode offers the merged limits.
  smallreads fs;
  fs.put("squish.cfg", "EchoArea DUP c:\\d -$m3 1:1/1\r\nEchoArea DUP c:\\d " + x + " -$d7 -$s4\r\n");
  run got = passon(fs, {"squish.cfg", "dup", "-a"}, "\r\n\r\n\r\n");
  EXPECT_EQ(got.status, exitok);
  ASSERT_TRUE(fs.has("setsq.bat"));
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\d 3 4 7\r\n");
}

TEST(Longlines, CountWhereverTheirRestHoldsEchoarea) {
  smallreads fs;
  fs.most = 1000;
  // The word at every place across the reads' ends.
  for (size_t at = 4080; at < 6100; ++at) {
    for (const char* word : {"eChOaReA", "echoare"}) {
      std::string line = std::string(at, 'y') + word + "\r\n";
      for (const std::string& text : {line, ";" + line, line + std::string(3000, 'z')}) {
        fs.put("squish.cfg", text + "EchoArea A a\r\n");
        configfiles cfg(fs);
        std::string err;
        ASSERT_TRUE(cfg.openmain("squish.cfg", err));
        fakeconsole con;
        int count = 0;
        ASSERT_TRUE(countarea(con, cfg, count, err));
        int expected = text[0] != ';' && word[7] != 0 ? 3 : 2;
        ASSERT_EQ(count, expected) << at << " " << word << " " << text.substr(0, 1);
      }
    }
  }
}

// The count over squish.cfg on fs: the number of areas, and the files it
// read into paths, in order.
int countfiles(filesystem& fs, std::vector<std::string>& paths) {
  configfiles cfg(fs);
  std::string err;
  EXPECT_TRUE(cfg.openmain("squish.cfg", err)) << err;
  fakeconsole con;
  int count = 0;
  EXPECT_TRUE(countarea(con, cfg, count, err)) << err;
  for (const configfile& f : cfg.files) paths.push_back(f.path);
  return count;
}

TEST(Longlines, AnIncludeLineOfAnyLengthIsFollowed) {
  // The name within the line's first part, and one that runs past it.
  const std::string longname = std::string(4200, 'n') + ".cfg";
  for (const std::string& name : {std::string("more.cfg"), longname}) {
    SCOPED_TRACE(name.size());
    smallreads fs;
    fs.most = 1000;
    std::string include = "Include " + name + " " + std::string(5000, 'x') + " EchoArea\r\n";
    fs.put("squish.cfg", "EchoArea A a -$m4\r\n" + include + "EchoArea C c -$m3\r\n");
    fs.put(name, "EchoArea B b -$m2\r\n");
    std::vector<std::string> paths;
    EXPECT_EQ(countfiles(fs, paths), 5);
    EXPECT_EQ(paths, (std::vector<std::string>{"squish.cfg", name}));
  }
}

// --list reads the files that the other modes read, each where its Include
// line stands: an Include line whose name begins past the first part of
// the line is passed over by both, and the next Include line's file is
// listed there, not the one passed over.
TEST(Longlines, ListingReadsTheFilesTheOtherModesRead) {
  smallreads fs;
  fs.put("squish.cfg", "Include" + std::string(4100, ' ') + "a.cfg\r\nInclude b.cfg\r\n");
  fs.put("a.cfg", "EchoArea AAA c:\\a -$m4\r\n");
  fs.put("b.cfg", "EchoArea BBB c:\\b -$m2\r\n");
  std::vector<std::string> paths;
  countfiles(fs, paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"squish.cfg", "b.cfg"}));
  run got = passon(fs, {"squish.cfg", "--list"}, "");
  EXPECT_EQ(got.status, exitok);
  EXPECT_NE(got.out.find("\nBBB "), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("AAA"), std::string::npos) << got.out;
}

}  // namespace
