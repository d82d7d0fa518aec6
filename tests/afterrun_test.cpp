// What Squish reads once a run is done, through the whole pass in every
// mode: a long line read in pieces, NetArea, BadArea and DupeArea lines in
// their tag, a file included twice, words parted by backspaces, and a file
// left as it stands only when Squish then reads what the run decided. The
// reading after the run comes from a small model of Squish's own reader,
// written here apart from Morvil's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "sqbase.h"
#include "squishmodel.h"

namespace {

using namespace std::string_literals;

// The tags' readings, "TAG=reading" each, joined by blanks, of the
// configuration in files.
std::string readingsof(const std::map<std::string, std::string>& files, const std::vector<std::string>& tags) {
  squishreader squish(files);
  EXPECT_TRUE(squish.read("squish.cfg"));
  std::string all;
  for (const std::string& tag : tags) all += (all.empty() ? "" : " ") + tag + "=" + squish.of(tag);
  return all;
}

std::string links(int n, const char* joined = "") {
  std::string text;
  for (int i = 0; i < n; ++i) text += " 1:1/" + std::to_string(i) + (i < 4 ? joined : "");
  return text;
}

TEST(Afterrun, SquishReadsWhatTheRunDecided) {
  // A line of 4,115 characters whose second piece declares area N.
  const std::string one = "EchoArea AR c:\\a 1:1/1";
  const std::string piecesline = one + std::string(4095 - one.size(), ' ') + "EchoArea NR c:\\n -$d7\r\n";
  const std::string pieces = piecesline + "EchoArea AR c:\\a 1:1/2\r\nEchoArea BR c:\\b -$m5 1:1/3\r\n";
  auto withb = [&](const std::string& limits) {
    return piecesline + "EchoArea AR c:\\a 1:1/2\r\nEchoarea BR c:\\b" + limits + "1:1/3\r\n";
  };
  const std::string dupe = "EchoArea AR c:\\a 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n";
  const std::string twice = "Include sub.cfg\r\nEchoArea AR c:\\a -f 1:1/1\r\nInclude sub.cfg\r\n";
  const std::string idle = "Include sub.cfg\r\nEchoArea AR c:\\a -$d0 1:1/3\r\nEchoArea BR c:\\b -$m5 1:1/4\r\n";
  // 128 words to Squish, 124 to a split at blanks alone; and 126 words
  // to which the limits add two.
  const std::string joined = "EchoArea AR c:\\a -$m5" + links(120, "\b2:2/2") + "\r\n";
  const std::string full = "EchoArea AR c:\\a -$m5" + links(121, "") + "\b2:2/2\r\n";
  const std::string longsaid = "morvil: NR: the line is longer than 4095 characters; left unchanged\n";
  struct {
    const char* what;
    std::string cfg, sub;  // sub.cfg, when there is one
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string newcfg, newsub;  // as written (-w) or kept as .zel (-a); empty: unchanged
    std::string bat;
    std::string errors;
    std::string before, after;  // readingsof() the tags
  } rows[] = {
      // A long line: its pieces are read, it stands as it is.
      {"pieces, all", pieces, "", {"all", "-a"}, "19 8 7", exitok, withb("  -$m19  -$s8  -$d7 "),
       "", "SQSET c:\\b 19 8 7\r\n", longsaid, "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 5 0 0",
       "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 19 8 7"},
      {"pieces, area by area", pieces, "", {"-a"}, "4\n2\n3\n\033", exitok, withb("  -$m4  -$s2  -$d3 "), "",
       "SQSET c:\\b 4 2 3\r\n", longsaid, "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 5 0 0",
       "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 4 2 3"},
      {"pieces, the tag of a piece", pieces, "", {"nr", "-w"}, "4\n2\n3\n", exitnotfound, "", "", "", longsaid,
       "NR=Squish 0 0 7", "NR=Squish 0 0 7"},
      {"pieces, a group", pieces, "", {"??", "-w"}, "4\n\n\n", exitok, withb("  -$m4 "),
       "", "SQSET c:\\b 4 0 0\r\n", longsaid, "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 5 0 0",
       "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 4 0 0"},
      // A NetArea line of the tag makes it pass-through; a DupeArea line's
      // limit is Squish's and stands after the rewritten line.
      {"a NetArea line, all", "EchoArea AR c:\\a -$m5 1:1/1\r\nNetArea AR c:\\a -0\r\n", "", {"all", "-w"},
       "19 8 7", exitok, "", "", "", "", "AR=pass-through 5 0 0", "AR=pass-through 5 0 0"},
      {"a DupeArea line, all", dupe, "", {"all", "-w"}, "19 8 7", exitok,
       "Echoarea AR c:\\a  -$m19  -$s8  -$d7 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n", "",
       "SQSET c:\\a 19 8 7\r\nSQSET c:\\a 5 8 7\r\n", "", "AR=Squish 5 0 0", "AR=Squish 5 8 7"},
      {"a DupeArea line, area by area", dupe, "", {"-a"}, "4\n\n\n\033", exitok,
       "Echoarea AR c:\\a  -$m4 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n", "", "SQSET c:\\a 5 0 0\r\n", "",
       "AR=Squish 5 0 0", "AR=Squish 5 0 0"},
      {"a DupeArea line, by tag", dupe, "", {"ar", "-w"}, "19\n8\n7\n", exitok,
       "Echoarea AR c:\\a  -$m19  -$s8  -$d7 1:1/1\r\nDupearea AR c:\\a  -$m19  -$s8  -$d7 \r\n", "",
       "SQSET c:\\a 19 8 7\r\nSQSET c:\\a 19 8 7\r\n", "", "AR=Squish 5 0 0", "AR=Squish 19 8 7"},
      {"a DupeArea line, a group", dupe, "", {"A*", "-a"}, "19\n8\n7\n", exitok,
       "Echoarea AR c:\\a  -$m19  -$s8  -$d7 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n", "",
       "SQSET c:\\a 19 8 7\r\nSQSET c:\\a 5 8 7\r\n", "", "AR=Squish 5 0 0", "AR=Squish 5 8 7"},
      // A file included twice is read at each Include line.
      {"included twice, all", twice, "EchoArea AR c:\\a -$m5 1:1/2\r\n", {"all", "-w"}, "19 8 7", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -f -$m19  -$s8  -$d7 1:1/1\r\nInclude sub.cfg\r\n",
       "Echoarea AR c:\\a  -$m19  -$s8  -$d7 1:1/2\r\n", "SQSET c:\\a 19 8 7\r\nSQSET c:\\a 19 8 7\r\n", "",
       "AR=Squish 5 0 0", "AR=Squish 19 8 7"},
      {"included twice, the -f last, all", "Include sub.cfg\r\nEchoArea AR c:\\a -$m5 1:1/1\r\nInclude sub.cfg\r\n",
       "EchoArea AR c:\\a -f 1:1/2\r\n", {"all", "-w"}, "19 8 7", exitok, "", "", "", "", "AR=*.MSG 5 0 0",
       "AR=*.MSG 5 0 0"},
      {"included twice, by tag", twice, "EchoArea AR c:\\a -$m5 1:1/2\r\n", {"AR", "-a"}, "\n\n7\n", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -f -$m5  -$d7 1:1/1\r\nInclude sub.cfg\r\n",
       "Echoarea AR c:\\a  -$m5  -$d7 1:1/2\r\n", "SQSET c:\\a 5 0 7\r\nSQSET c:\\a 5 0 7\r\n", "",
       "AR=Squish 5 0 0", "AR=Squish 5 0 7"},
      // Area by area each SQSET line counts the lines after its own as they
      // stand; the file's second reading, as written, adds the last.
      {"included twice, area by area: offered where first read", twice, "EchoArea AR c:\\a -$m5 1:1/2\r\n",
       {"-a"}, "6\n\n\nx6\n\n\n\033", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -f -$m6 1:1/1\r\nInclude sub.cfg\r\n", "Echoarea AR c:\\a  -$m6 1:1/2\r\n",
       "SQSET c:\\a 5 0 0\r\nSQSET c:\\a 5 0 0\r\nSQSET c:\\a 6 0 0\r\n", "", "AR=Squish 5 0 0",
       "AR=Squish 6 0 0"},
      {"included twice, a group", twice, "EchoArea AR c:\\a -$m5 1:1/2\r\n", {"A?", "-w"}, "19\n8\n7\n", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -f -$m19  -$s8  -$d7 1:1/1\r\nInclude sub.cfg\r\n",
       "Echoarea AR c:\\a  -$m19  -$s8  -$d7 1:1/2\r\n", "SQSET c:\\a 19 8 7\r\nSQSET c:\\a 19 8 7\r\n", "",
       "AR=Squish 5 0 0", "AR=Squish 19 8 7"},
      // Words parted by backspaces count.
      {"128 words to Squish", joined, "", {"all", "-a"}, "19 8 7", exitok, "", "", "",
       "morvil: AR: the line is more than 127 words; left unchanged\n", "AR=Squish 5 0 0", "AR=Squish 5 0 0"},
      {"128 words to Squish, by tag", joined, "", {"ar", "-w"}, "19\n8\n7\n", exitnotfound, "", "", "",
       "morvil: AR: the line is more than 127 words; left unchanged\n", "AR=Squish 5 0 0", "AR=Squish 5 0 0"},
      {"128 words to Squish, area by area", joined, "", {"-a"}, "", exitok, "", "", "",
       "morvil: AR: the line is more than 127 words; left unchanged\n", "AR=Squish 5 0 0", "AR=Squish 5 0 0"},
      {"126 words and two more", full, "", {"all", "-a"}, "19 8 7", exitok, "", "", "",
       "morvil: AR: the rewritten line would be more than 127 words; left unchanged\n", "AR=Squish 5 0 0",
       "AR=Squish 5 0 0"},
      // A file left as it stands is one whose old lines Squish reads as the
      // run decided.
      {"a limit the main file removes, in an included file", idle, "EchoArea AR c:\\a -$d821 1:1/2\r\n",
       {"all", "-w"}, "0 0 0", exitok, "Include sub.cfg\r\nEchoarea AR c:\\a  -$ 1:1/3\r\nEchoarea BR c:\\b  -$ 1:1/4\r\n",
       "Echoarea AR c:\\a  -$ 1:1/2\r\n", "SQSET c:\\a 0 0 0\r\nSQSET c:\\a 0 0 0\r\nSQSET c:\\b 0 0 0\r\n", "",
       "AR=Squish 0 0 0 BR=Squish 5 0 0", "AR=Squish 0 0 0 BR=Squish 0 0 0"},
      // By tag, every line keeps what Squish reads: neither file changes a
      // limit, Squish reads the old lines as the new, and no file changes.
      {"a limit the main file removes, by tag", idle, "EchoArea AR c:\\a -$d821 1:1/2\r\n", {"ar", "-w"},
       "\n\n\n", exitok, "", "", "", "", "AR=Squish 0 0 0",
       "AR=Squish 0 0 0"},
      {"an included line that a later one outweighs", "Include sub.cfg\r\nEchoArea AR c:\\a -$m5\r\nEchoArea BR c:\\b -$m7\r\n",
       "EchoArea AR c:\\a 1:1/1\r\n", {"all", "-w"}, "5 0 0", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -$m5 \r\nEchoarea BR c:\\b  -$m5 \r\n", "",
       "SQSET c:\\a 5 0 0\r\nSQSET c:\\a 5 0 0\r\nSQSET c:\\b 5 0 0\r\n", "", "AR=Squish 5 0 0 BR=Squish 7 0 0",
       "AR=Squish 5 0 0 BR=Squish 5 0 0"},
  };
  // The lines written are those of the canonical layout (--canonical); in
  // the line's own layout Squish reads the same after the run.
  for (auto& row : rows) {
    for (bool canonical : {true, false}) {
      SCOPED_TRACE(row.what + std::string(canonical ? ", canonical" : ", own layout"));
      fakefs fs;
      std::map<std::string, std::string> files = {{"squish.cfg", row.cfg}};
      if (!row.sub.empty()) files["sub.cfg"] = row.sub;
      for (auto& f : files) fs.put(f.first, f.second);
      std::vector<std::string> tags;
      for (size_t at = 0; (at = row.before.find('=', at)) != std::string::npos; ++at) {
        size_t from = row.before.rfind(' ', at);
        from = from == std::string::npos || from > at ? 0 : from + 1;
        tags.push_back(row.before.substr(from, at - from));
      }
      EXPECT_EQ(readingsof(files, tags), row.before);
      std::vector<std::string> args = {"squish.cfg"};
      args.insert(args.end(), row.args.begin(), row.args.end());
      if (canonical) args.push_back("--canonical");
      fakeconsole con(row.input);
      EXPECT_EQ(morvil(con, fs, args), row.status) << con.errors;
      EXPECT_EQ(con.errors, row.errors);
      bool copies = row.args.back() == "-a";
      std::map<std::string, std::string> after;
      for (auto& f : files) {
        std::string copy = f.first == "squish.cfg" ? "squish.zel" : "sub.zel";
        std::string now = copies ? (fs.has(copy) ? fs.get(copy) : f.second) : fs.get(f.first);
        std::string expected = f.first == "squish.cfg" ? row.newcfg : row.newsub;
        if (canonical) {
          EXPECT_EQ(now, expected.empty() ? f.second : expected) << f.first;
        }
        after[f.first] = now;
      }
      EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.bat);
      EXPECT_EQ(readingsof(after, tags), row.after);
    }
  }
}

// --list shows the area that only a piece of a long line declares, and
// reads a file included twice at each Include line.
TEST(Afterrun, ListShowsWhatSquishReads) {
  const std::string one = "EchoArea AR c:\\a -$m1";
  fakefs fs;
  fs.put("squish.cfg", "Include sub.cfg\r\n" + one + std::string(4095 - one.size(), ' ') +
                           "EchoArea NR c:\\n -$d7\r\nInclude sub.cfg\r\n");
  fs.put("sub.cfg", "EchoArea AR c:\\a -$s5 -f\r\n");
  std::map<std::string, std::string> files = {{"squish.cfg", fs.get("squish.cfg")}, {"sub.cfg", fs.get("sub.cfg")}};
  EXPECT_EQ(readingsof(files, {"AR", "NR"}), "AR=*.MSG 1 5 0 NR=Squish 0 0 7");
  fakeconsole con;
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "--list"}), exitok) << con.errors;
  EXPECT_EQ(con.out,
            "Tag  Type    Number  Keep  Days  Base               Number  Keep  Days  Messages  Bytes\n"
            "AR   *.MSG        -     -     -\n"
            "NR   Squish       0     0     7  no base\n"
            "\n2 areas, 1 Squish area, 0 bases found, 0 messages, 0 bytes\n"
            "\nNR: no base at " +
                basefile("c:\\n", ".") + "\n");
}

// NetArea, BadArea and DupeArea lines are areas of their kind in --list,
// and a tag on the command line may name one; all leaves them alone.
TEST(Afterrun, NetBadAndDupeAreasAreListedAndSetByTag) {
  const std::string cfg =
      "NetArea NETMAIL c:\\msg\\net -$m100\r\n"
      "BadArea BAD_MSGS c:\\msg\\bad -$\r\n"
      "DupeArea DUPES c:\\msg\\dupes -$d7\r\n"
      "EchoArea NETMAIL c:\\msg\\net -$s9\r\n";
  fakefs fs;
  fs.put("squish.cfg", cfg);
  fakeconsole list;
  EXPECT_EQ(morvil(list, fs, {"squish.cfg", "--list"}), exitok) << list.errors;
  EXPECT_EQ(list.out,
            "Tag       Type         Number  Keep  Days  Base               Number  Keep  Days  Messages  Bytes\n"
            "NETMAIL   Squish/Net      100     9     0  no base\n"
            "BAD_MSGS  Squish/Bad        0     0     0  no base\n"
            "DUPES     Squish/Dupe       0     0     7  no base\n"
            "\n3 areas, 3 Squish areas, 0 bases found, 0 messages, 0 bytes\n"
            "\nNETMAIL: no base at " +
                basefile("c:\\msg\\net", ".") + "\nBAD_MSGS: no base at " + basefile("c:\\msg\\bad", ".") +
                "\nDUPES: no base at " + basefile("c:\\msg\\dupes", ".") + "\n");
  const std::string net = "NetArea NETMAIL c:\\msg\\net -$m15 -$s9\r\n";
  const std::string bad = "BadArea BAD_MSGS c:\\msg\\bad -$ -$m15\r\n";
  const std::string dupes = "DupeArea DUPES c:\\msg\\dupes -$d7 -$m15\r\n";
  auto lineof = [&](int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = cfg.find('\n', at) + 1;
    return cfg.substr(at, cfg.find('\n', at) + 1 - at);
  };
  struct {
    const char* tag;
    std::string written, bat;
  } rows[] = {
      {"dupes", lineof(0) + lineof(1) + dupes + lineof(3), "SQSET c:\\msg\\dupes 15 0 7\r\n"},
      {"bad_msgs", lineof(0) + bad + lineof(2) + lineof(3), "SQSET c:\\msg\\bad 15 0 0\r\n"},
      {"netmail", net + lineof(1) + lineof(2) + "EchoArea NETMAIL c:\\msg\\net -$s9 -$m15\r\n",
       "SQSET c:\\msg\\net 15 9 0\r\nSQSET c:\\msg\\net 15 9 0\r\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.tag);
    fakefs fs;
    fs.put("squish.cfg", cfg);
    fakeconsole con("15\n\n\n");
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", row.tag, "-w"}), exitok) << con.errors;
    EXPECT_EQ(fs.get("squish.cfg"), row.written);
    EXPECT_EQ(fs.get("setsq.bat"), row.bat);
  }
  // all keeps to EchoArea lines: the NetArea line stands before the
  // rewritten line, whose limits Squish reads.
  fakefs all;
  all.put("squish.cfg", cfg);
  fakeconsole con("4 2 3");
  EXPECT_EQ(morvil(con, all, {"squish.cfg", "all", "-w"}), exitok) << con.errors;
  EXPECT_EQ(all.get("squish.cfg"), lineof(0) + lineof(1) + lineof(2) + "EchoArea NETMAIL c:\\msg\\net -$s2 -$m4 -$d3\r\n");
  EXPECT_EQ(all.get("setsq.bat"), "SQSET c:\\msg\\net 4 2 3\r\n");
}

}  // namespace
