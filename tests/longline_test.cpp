// Lines past Squish's limit: read in pieces of 4,095 characters, each a
// line of its own to the count, the merge and the pass, and copied as
// they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cfgfiles.h"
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

// Squish reads a long line in pieces of 4,095 characters, each a line of
// its own: the areas of its pieces are what it reads, and the line is
// copied through as it stands.
TEST(Longlines, AreReadInPiecesAndCopiedThrough) {
  const std::string x(5000, 'x'), tag(5000, 'T');
  const std::string shown = "morvil: LONG: the line is longer than 4095 characters; left unchanged\n";
  // A line whose second piece, from character 4,096 on, declares area N.
  const std::string first = "EchoArea A2 c:\\a2 1:1/1";
  const std::string second = first + std::string(4095 - first.size(), ' ') + "EchoArea N c:\\n -$d7";
  struct {
    std::string line;
    std::string errors;
  } rows[] = {
      {"EchoArea LONG c:\\l -$m5 " + x + "\r\n", shown},
      {"EchoArea LONG c:\\l -$m5 " + x, shown},
      // Words past the first piece are not the area's.
      {"EchoArea LONG c:\\l -$m5 " + x + " -f\r\n", shown},
      {"EchoArea LONG c:\\l -f " + x + " -t2\r\n", ""},
      {"EchoArea LONG c:\\l -$ " + x + " -t-1\r\n", shown},
      {"EchoArea LONG c:\\l -$ " + x + " #1:1/1\r\n", shown},
      {"EchoArea LONG c:\\l " + x + " ; -$\r\n", ""},
      {"EchoArea LONG c:\\l " + x + " -$\0 -f\r\n"s, ""},
      {"Echo " + x + "\r\n", ""},
      // A tag that runs past the first piece leaves it without a path.
      {"EchoArea " + tag + " c:\\l -$m5\r\n", ""},
      {second + "\r\n", "morvil: N: the line is longer than 4095 characters; left unchanged\n"},
      {";" + second.substr(1) + "\n", "morvil: N: the line is longer than 4095 characters; left unchanged\n"},
  };
  const std::string before = "; head\r\nEchoArea A c:\\a -$m4 1:1/1\r\n";
  const std::string after = "EchoArea B c:\\b -$m2 1:1/1\r\n";
  const std::string rewritten =
      "EchoArea A c:\\a -$m500 -$s10 -$d60 1:1/1\r\n", rewrittenb = "EchoArea B c:\\b -$m500 -$s10 -$d60 1:1/1\r\n";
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

TEST(Longlines, MergeIntoTheirTagByTheirPieces) {
  const std::string x(5000, 'x');
  struct {
    std::string config, zel, errors;
  } rows[] = {
      // The long line's last word is in its second piece: the tag stays a
      // Squish area, and the line's first piece one of its lines.
      {"EchoArea DUP c:\\d -$m1\r\nEchoArea DUP c:\\d " + x + " -f\r\n",
       "EchoArea DUP c:\\d -$m500 -$s10 -$d60\r\nEchoArea DUP c:\\d " + x + " -f\r\n",
       "morvil: DUP: the line is longer than 4095 characters; left unchanged\n"},
      {"EchoArea DUP c:\\d 1:1/1\r\nEchoArea DUP c:\\d " + x + " -$d7\r\n",
       "EchoArea DUP c:\\d 1:1/1\r\nEchoArea DUP c:\\d " + x + " -$d7\r\n", ""},
      // A piece that begins a line of the tag.
      {"EchoArea DUP c:\\d 1:1/1\r\n;" + std::string(4094, 'c') + "EchoArea DUP c:\\d -$d7\r\n",
       "EchoArea DUP c:\\d -$m500 -$s10 -$d60 1:1/1\r\n;" + std::string(4094, 'c') + "EchoArea DUP c:\\d -$d7\r\n",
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
  // The single-area mode offers the merged limits, those of the first
  // piece.
  smallreads fs;
  fs.put("squish.cfg", "EchoArea DUP c:\\d -$m3 1:1/1\r\nEchoArea DUP c:\\d -$s4 " + x + " -$d7\r\n");
  run got = passon(fs, {"squish.cfg", "dup", "-a"}, "\r\n\r\n\r\n");
  EXPECT_EQ(got.status, exitok);
  ASSERT_TRUE(fs.has("setsq.bat"));
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\d 3 4 0\r\n");
}

// The count's rule for a line, "echoarea" in any case and no ';' first,
// applied to each piece of 4,095 characters of the text of line.
int countedpieces(const std::string& line) {
  std::string text = line.substr(0, line.size() - 2);  // the CR LF off
  int count = 0;
  for (size_t at = 0; at < text.size(); at += 4095) {
    std::string piece = text.substr(at, 4095);
    for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    count += piece[0] != ';' && piece.find("echoarea") != std::string::npos;
  }
  return count;
}

TEST(Longlines, CountEachPieceThatHoldsEchoarea) {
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
        // One more, and the last line, which holds the word.
        int expected = 1 + countedpieces(text.substr(0, text.find('\n') + 1)) + 1;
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

// An Include line is read in pieces as every other line: one in its first
// piece or in a later one is followed, a name that runs past the first
// piece is cut there.
TEST(Longlines, AnIncludeLineIsReadInPieces) {
  const std::string comment = ";" + std::string(4094, 'c');
  for (const std::string& include : {"Include more.cfg " + std::string(5000, 'x') + " EchoArea\r\n",
                                     comment + "Include more.cfg\r\n"}) {
    SCOPED_TRACE(include.substr(0, 20));
    smallreads fs;
    fs.most = 1000;
    fs.put("squish.cfg", "EchoArea A a -$m1\r\n" + include + "EchoArea C c -$m3\r\n");
    fs.put("more.cfg", "EchoArea B b -$m2\r\n");
    std::vector<std::string> paths;
    EXPECT_EQ(countfiles(fs, paths), 4 + (include[0] != ';'));
    EXPECT_EQ(paths, (std::vector<std::string>{"squish.cfg", "more.cfg"}));
  }
  const std::string longname = std::string(4200, 'n') + ".cfg";
  smallreads fs;
  fs.put("squish.cfg", "Include " + longname + "\r\n");
  fs.put(longname, "EchoArea B b -$m2\r\n");
  configfiles cfg(fs);
  std::string err;
  ASSERT_TRUE(cfg.openmain("squish.cfg", err));
  fakeconsole con;
  int count = 0;
  EXPECT_FALSE(countarea(con, cfg, count, err));
  EXPECT_EQ(err.substr(0, 4088), std::string(4087, 'n') + " ") << err.substr(0, 100);
  EXPECT_NE(err.find("cannot be found"), std::string::npos) << err.substr(4080);
}

// A file named by several Include lines is read at each, and files that
// do so at every level read without end: ten Include lines in each of
// seven files are ten million readings. The count stops with where it
// was; a file read again a few times is read as before.
TEST(Longlines, IncludeLinesThatReadWithoutEndAreRefused) {
  for (int levels : {2, 7}) {
    SCOPED_TRACE(levels);
    fakefs fs;
    for (int level = 0; level < levels; ++level) {
      std::string text;
      for (int n = 0; n < 10; ++n) text += "Include f" + std::to_string(level + 1) + ".cfg\r\n";
      fs.put(level == 0 ? "squish.cfg" : "f" + std::to_string(level) + ".cfg", text + "EchoArea A a -$m1\r\n");
    }
    fs.put("f" + std::to_string(levels) + ".cfg", "EchoArea B b\r\n");
    configfiles cfg(fs);
    std::string err;
    ASSERT_TRUE(cfg.openmain("squish.cfg", err));
    fakeconsole con;
    int count = 0;
    if (levels == 2) {
      EXPECT_TRUE(countarea(con, cfg, count, err)) << err;
      EXPECT_EQ(count, 1 + 1 + 10 + 100);
      continue;
    }
    EXPECT_FALSE(countarea(con, cfg, count, err));
    EXPECT_NE(err.find("): the Include lines read the files again more than 256 MiB in all"), std::string::npos)
        << err;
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
