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

namespace {

using namespace std::string_literals;

std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

uint32_t atolof(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool minus = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  uint32_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(text[i] - '0');
  return minus ? 0u - n : n;
}

// One area as Squish builds it from its lines: the type's two bits (1
// *.MSG, 2 Squish), pass-through, Number, Keep and Days.
struct model {
  unsigned type = 1;
  bool passthru = false;
  uint32_t limits[3] = {0, 0, 0};
};

// Squish's reader in brief: a file in text mode (CR LF a line end), read in
// pieces of at most 4,095 characters, each cut at its first ';' or LF and
// at a NUL, its words parted at blanks, TABs, LFs and backspaces. An area
// line of any of the four keywords goes on from what the tag's lines
// before it left, its flags from its fourth word on parted at blanks and
// TABs; an Include line reads its file there, every time.
class squishreader {
 public:
  explicit squishreader(const std::map<std::string, std::string>& f) : files(f) {}

  void read(const std::string& name, int depth = 0) {
    ASSERT_LT(depth, 8) << name;
    auto found = files.find(name);
    ASSERT_NE(found, files.end()) << name;
    std::string text;
    for (size_t i = 0; i < found->second.size(); ++i)
      if (!(found->second[i] == '\r' && i + 1 < found->second.size() && found->second[i + 1] == '\n'))
        text += found->second[i];
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min({text.size(), at + 4095, text.find('\n', at) + 1});
      std::string piece = text.substr(at, end - at);
      at = end;
      piece = piece.substr(0, piece.find_first_of(";\n"));
      piece = piece.substr(0, piece.find('\0'));
      std::vector<std::string> args;
      std::vector<size_t> starts;
      for (size_t i = 0; i < piece.size();) {
        size_t begin = piece.find_first_not_of(" \t\n\b", i);
        if (begin == std::string::npos) break;
        size_t stop = std::min(piece.size(), piece.find_first_of(" \t\n\b", begin));
        args.push_back(piece.substr(begin, stop - begin));
        starts.push_back(begin);
        i = stop;
      }
      if (args.size() >= 2 && folded(args[0]) == "include") read(args[1], depth + 1);
      std::string keyword = args.empty() ? "" : folded(args[0]);
      if (args.size() < 3 || (keyword != "echoarea" && keyword != "netarea" && keyword != "badarea" &&
                              keyword != "dupearea"))
        continue;
      model& m = areas[folded(args[1])];
      std::string flags = args.size() > 3 ? piece.substr(starts[3]) + " " : "";
      std::string word;
      for (char c : flags) {
        if (c != ' ' && c != '\t') {
          word += c;
          continue;
        }
        if (!word.empty()) take(m, word);
        word.clear();
      }
      if ((m.type & 3u) == 0) m.type |= 1u;
    }
  }

  // "Squish N K D", "*.MSG ...", "unknown ..." or "pass-through ...", or
  // "none" for a tag it never met.
  std::string of(const std::string& tag) const {
    auto found = areas.find(folded(tag));
    if (found == areas.end()) return "none";
    const model& m = found->second;
    const char* type = m.passthru ? "pass-through" : (m.type & 3u) == 2 ? "Squish" : (m.type & 3u) == 1 ? "*.MSG" : "unknown";
    return std::string(type) + " " + std::to_string(m.limits[0]) + " " + std::to_string(m.limits[1]) + " " +
           std::to_string(m.limits[2] & 0xffffu);
  }

 private:
  static void take(model& m, const std::string& f) {
    if (f[0] == '#') m.passthru = true;
    if ((f[0] != '-' && f[0] != '/') || f.size() < 2) return;
    char c = folded(f.substr(1, 1))[0];
    if (c == '0') m.passthru = true;
    if (c == 'f') m.type = (m.type | 1u) & ~2u;
    if (c == 't') m.type = atolof(f.substr(2)) & 0xffffu;
    if (c != '$') return;
    m.type = (m.type | 2u) & ~1u;
    if (f.size() < 3) return;
    std::string which = "msd";
    size_t k = which.find(folded(f.substr(2, 1))[0]);
    if (k != std::string::npos) m.limits[k] = atolof(f.substr(3));
  }

  const std::map<std::string, std::string>& files;
  std::map<std::string, model> areas;
};

// The tags' readings, "TAG=reading" each, joined by blanks, of the
// configuration in files.
std::string readingsof(const std::map<std::string, std::string>& files, const std::vector<std::string>& tags) {
  squishreader squish(files);
  squish.read("squish.cfg");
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
      {"pieces, all", pieces, "", {"all", "-a"}, "9 8 7", exitok, withb("  -$m9  -$s8  -$d7 "),
       "", "SQSET c:\\b 9 8 7\r\n", longsaid, "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 5 0 0",
       "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 9 8 7"},
      {"pieces, area by area", pieces, "", {"-a"}, "1\n2\n3\n\033", exitok, withb("  -$m1  -$s2  -$d3 "), "",
       "SQSET c:\\b 1 2 3\r\n", longsaid, "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 5 0 0",
       "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 1 2 3"},
      {"pieces, the tag of a piece", pieces, "", {"nr", "-w"}, "1\n2\n3\n", exitnotfound, "", "", "", longsaid,
       "NR=Squish 0 0 7", "NR=Squish 0 0 7"},
      {"pieces, a group", pieces, "", {"??", "-w"}, "1\n\n\n", exitok, withb("  -$m1 "),
       "", "SQSET c:\\b 1 0 0\r\n", longsaid, "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 5 0 0",
       "AR=*.MSG 0 0 0 NR=Squish 0 0 7 BR=Squish 1 0 0"},
      // A NetArea line of the tag makes it pass-through; a DupeArea line's
      // limit is Squish's and stands after the rewritten line.
      {"a NetArea line, all", "EchoArea AR c:\\a -$m5 1:1/1\r\nNetArea AR c:\\a -0\r\n", "", {"all", "-w"},
       "9 8 7", exitok, "", "", "", "", "AR=pass-through 5 0 0", "AR=pass-through 5 0 0"},
      {"a DupeArea line, all", dupe, "", {"all", "-w"}, "9 8 7", exitok,
       "Echoarea AR c:\\a  -$m9  -$s8  -$d7 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n", "",
       "SQSET c:\\a 9 8 7\r\nSQSET c:\\a 5 8 7\r\n", "", "AR=Squish 5 0 0", "AR=Squish 5 8 7"},
      {"a DupeArea line, area by area", dupe, "", {"-a"}, "1\n\n\n\033", exitok,
       "Echoarea AR c:\\a  -$m1 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n", "", "SQSET c:\\a 5 0 0\r\n", "",
       "AR=Squish 5 0 0", "AR=Squish 5 0 0"},
      {"a DupeArea line, by tag", dupe, "", {"ar", "-w"}, "9\n8\n7\n", exitok,
       "Echoarea AR c:\\a  -$m9  -$s8  -$d7 1:1/1\r\nDupearea AR c:\\a  -$m9  -$s8  -$d7 \r\n", "",
       "SQSET c:\\a 9 8 7\r\nSQSET c:\\a 9 8 7\r\n", "", "AR=Squish 5 0 0", "AR=Squish 9 8 7"},
      {"a DupeArea line, a group", dupe, "", {"A*", "-a"}, "9\n8\n7\n", exitok,
       "Echoarea AR c:\\a  -$m9  -$s8  -$d7 1:1/1\r\nDupeArea AR c:\\a -$m5\r\n", "",
       "SQSET c:\\a 9 8 7\r\nSQSET c:\\a 5 8 7\r\n", "", "AR=Squish 5 0 0", "AR=Squish 5 8 7"},
      // A file included twice is read at each Include line.
      {"included twice, all", twice, "EchoArea AR c:\\a -$m5 1:1/2\r\n", {"all", "-w"}, "9 8 7", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -f -$m9  -$s8  -$d7 1:1/1\r\nInclude sub.cfg\r\n",
       "Echoarea AR c:\\a  -$m9  -$s8  -$d7 1:1/2\r\n", "SQSET c:\\a 9 8 7\r\nSQSET c:\\a 9 8 7\r\n", "",
       "AR=Squish 5 0 0", "AR=Squish 9 8 7"},
      {"included twice, the -f last, all", "Include sub.cfg\r\nEchoArea AR c:\\a -$m5 1:1/1\r\nInclude sub.cfg\r\n",
       "EchoArea AR c:\\a -f 1:1/2\r\n", {"all", "-w"}, "9 8 7", exitok, "", "", "", "", "AR=*.MSG 5 0 0",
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
      // Words parted by backspaces count.
      {"128 words to Squish", joined, "", {"all", "-a"}, "9 8 7", exitok, "", "", "",
       "morvil: AR: the line is more than 127 words; left unchanged\n", "AR=Squish 5 0 0", "AR=Squish 5 0 0"},
      {"126 words and two more", full, "", {"all", "-a"}, "9 8 7", exitok, "", "", "",
       "morvil: AR: the rewritten line would be more than 127 words; left unchanged\n", "AR=Squish 5 0 0",
       "AR=Squish 5 0 0"},
      // A file left as it stands is one whose old lines Squish reads as the
      // run decided.
      {"a limit the main file removes, in an included file", idle, "EchoArea AR c:\\a -$d821 1:1/2\r\n",
       {"all", "-w"}, "0 0 0", exitok, "Include sub.cfg\r\nEchoarea AR c:\\a  -$ 1:1/3\r\nEchoarea BR c:\\b  -$ 1:1/4\r\n",
       "Echoarea AR c:\\a  -$ 1:1/2\r\n", "SQSET c:\\a 0 0 0\r\nSQSET c:\\a 0 0 0\r\nSQSET c:\\b 0 0 0\r\n", "",
       "AR=Squish 0 0 0 BR=Squish 5 0 0", "AR=Squish 0 0 0 BR=Squish 0 0 0"},
      {"an included line that a later one outweighs", "Include sub.cfg\r\nEchoArea AR c:\\a -$m5\r\nEchoArea BR c:\\b -$m7\r\n",
       "EchoArea AR c:\\a 1:1/1\r\n", {"all", "-w"}, "5 0 0", exitok,
       "Include sub.cfg\r\nEchoarea AR c:\\a  -$m5 \r\nEchoarea BR c:\\b  -$m5 \r\n", "",
       "SQSET c:\\a 5 0 0\r\nSQSET c:\\a 5 0 0\r\nSQSET c:\\b 5 0 0\r\n", "", "AR=Squish 5 0 0 BR=Squish 7 0 0",
       "AR=Squish 5 0 0 BR=Squish 5 0 0"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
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
    fakeconsole con(row.input);
    EXPECT_EQ(morvil(con, fs, args), row.status) << con.errors;
    EXPECT_EQ(con.errors, row.errors);
    bool copies = row.args.back() == "-a";
    std::map<std::string, std::string> after;
    for (auto& f : files) {
      std::string copy = f.first == "squish.cfg" ? "squish.zel" : "sub.zel";
      std::string now = copies ? (fs.has(copy) ? fs.get(copy) : f.second) : fs.get(f.first);
      std::string expected = f.first == "squish.cfg" ? row.newcfg : row.newsub;
      EXPECT_EQ(now, expected.empty() ? f.second : expected) << f.first;
      after[f.first] = now;
    }
    EXPECT_EQ(fs.has("setsq.bat") ? fs.get("setsq.bat") : "", row.bat);
    EXPECT_EQ(readingsof(after, tags), row.after);
  }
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
            "Tag       Type               Number  Keep  Days  Base     Number  Keep  Days  Messages  Bytes\n"
            "NETMAIL   Squish (NetArea)      100     9     0  no base\n"
            "BAD_MSGS  Squish (BadArea)        0     0     0  no base\n"
            "DUPES     Squish (DupeArea)       0     0     7  no base\n"
            "\n3 areas, 3 Squish areas, 0 bases found, 0 messages, 0 bytes\n");
  const std::string net = "Netarea NETMAIL c:\\msg\\net  -$m5  -$s9 \r\n";
  const std::string bad = "Badarea BAD_MSGS c:\\msg\\bad  -$ -$m5 \r\n";
  const std::string dupes = "Dupearea DUPES c:\\msg\\dupes  -$m5  -$d7 \r\n";
  auto lineof = [&](int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = cfg.find('\n', at) + 1;
    return cfg.substr(at, cfg.find('\n', at) + 1 - at);
  };
  struct {
    const char* tag;
    std::string written, bat;
  } rows[] = {
      {"dupes", lineof(0) + lineof(1) + dupes + lineof(3), "SQSET c:\\msg\\dupes 5 0 7\r\n"},
      {"bad_msgs", lineof(0) + bad + lineof(2) + lineof(3), "SQSET c:\\msg\\bad 5 0 0\r\n"},
      {"netmail", net + lineof(1) + lineof(2) + "Echoarea NETMAIL c:\\msg\\net  -$m5  -$s9 \r\n",
       "SQSET c:\\msg\\net 5 9 0\r\nSQSET c:\\msg\\net 5 9 0\r\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.tag);
    fakefs fs;
    fs.put("squish.cfg", cfg);
    fakeconsole con("5\n\n\n");
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", row.tag, "-w"}), exitok) << con.errors;
    EXPECT_EQ(fs.get("squish.cfg"), row.written);
    EXPECT_EQ(fs.get("setsq.bat"), row.bat);
  }
  // all keeps to EchoArea lines: the NetArea line stands before the
  // rewritten line, whose limits Squish reads.
  fakefs all;
  all.put("squish.cfg", cfg);
  fakeconsole con("1 2 3");
  EXPECT_EQ(morvil(con, all, {"squish.cfg", "all", "-w"}), exitok) << con.errors;
  EXPECT_EQ(all.get("squish.cfg"), lineof(0) + lineof(1) + lineof(2) + "Echoarea NETMAIL c:\\msg\\net  -$m1  -$s2  -$d3 \r\n");
  EXPECT_EQ(all.get("setsq.bat"), "SQSET c:\\msg\\net 1 2 3\r\n");
}

}  // namespace
