/*
 * Checks unidiff in two ways: against exact expected text for chosen cases, and by applying its
 * output to the old text, which must give the new one. applydiff splits the old text and the diff
 * with linesof, walks the old lines once, and refuses a hunk that does not fit rather than
 * searching for its place. The random test has no expected text for a diff, so there the proof is
 * applydiff alone.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "diff.h"

using namespace std::string_literals;

namespace {

// Lines "1\n" to "n\n", with line k (from 1) as changed[k] where given.
std::string numbered(int n, const std::vector<std::pair<int, std::string>>& changed = {}) {
  std::string text;
  for (int k = 1; k <= n; ++k) {
    std::string line = std::to_string(k) + "\n";
    for (auto& c : changed)
      if (c.first == k) line = c.second;
    text += line;
  }
  return text;
}

std::vector<std::string> linesof(const std::string& text) {
  std::vector<std::string> lines;
  // Each line keeps its line feed, and nothing else ends one: "a\r\nb" gives "a\r\n" and "b". An
  // empty text gives no lines.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// Applies a unified diff of one file as patch does, strictly: every context
// and removed line must be the one the hunk's position says, and each
// hunk's counts must be its lines. False with why set otherwise.
bool applydiff(const std::string& before, const std::string& diff, std::string& result, std::string& why) {
  std::vector<std::string> old = linesof(before), d = linesof(diff);
  result.clear();
  if (d.size() < 2 || d[0].compare(0, 4, "--- ") != 0 || d[1].compare(0, 4, "+++ ") != 0) {
    why = "no header";
    return false;
  }
  size_t pos = 0;  // in old
  for (size_t i = 2; i < d.size();) {
    // A count left out of the header means 1, so @@ -1 +1 @@ leaves oc and nc as set here.
    unsigned long os = 0, oc = 1, ns = 0, nc = 1;
    char a[2], b[2];
    // The second conversion matches only a comma, so got is 2 when a count follows and 1 when the
    // start stands alone.
    int got = sscanf(d[i].c_str(), "@@ -%lu%1[,]", &os, a);
    if (got < 1) return why = "not a hunk: " + d[i], false;
    size_t plus = d[i].find(" +");
    if (got == 2) sscanf(d[i].c_str(), "@@ -%lu,%lu", &os, &oc);
    if (sscanf(d[i].c_str() + plus, " +%lu%1[,]", &ns, b) == 2) sscanf(d[i].c_str() + plus, " +%lu,%lu", &ns, &nc);
    // With a count of 0 the start names the line before the hunk, else the hunk's own first line:
    // -0,0 gives 0 and -8,7 gives 7, the number of old lines that come before the hunk.
    size_t first = oc == 0 ? os : os - 1;
    // A start of 0 with a count other than 0 wraps round to a huge first and is refused here too.
    if (first < pos || first > old.size()) return why = "hunk out of order: " + d[i], false;
    while (pos < first) result += old[pos++];
    unsigned long seenold = 0, seennew = 0;
    // Text lines carry a mark in front, so an @ in the first place can only be the next hunk's
    // header.
    for (++i; i < d.size() && d[i][0] != '@'; ++i) {
      std::string text = d[i].substr(1);
      // The diff ends this line with a line feed that the file's own last line lacks; it comes off
      // before the comparison, or an old "b" would not match "b\n".
      if (i + 1 < d.size() && d[i + 1] == "\\ No newline at end of file\n") text.pop_back();
      char mark = d[i][0];
      if (mark == '\\') continue;
      if (mark == ' ' || mark == '-') {
        if (pos >= old.size() || old[pos] != text) return why = "mismatch at old line " + std::to_string(pos + 1), false;
        ++pos, ++seenold;
      }
      if (mark == ' ' || mark == '+') result += text, ++seennew;
      if (mark != ' ' && mark != '-' && mark != '+') return why = "bad line: " + d[i], false;
    }
    if (seenold != oc || seennew != nc) return why = "counts differ from the hunk's lines", false;
  }
  while (pos < old.size()) result += old[pos++];
  return true;
}

}  // namespace

TEST(Diff, HunksPairLinesWithThreeLinesOfContext) {
  struct {
    const char* what;
    std::string before, after, name, diff;
  } rows[] = {
      {"no change", numbered(5), numbered(5), "squish.cfg", ""},
      {"both empty", "", "", "squish.cfg", ""},
      {"one line in the middle", numbered(10), numbered(10, {{5, "five\n"}}), "squish.cfg",
       "--- squish.cfg\n+++ squish.cfg\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"the first line, context after only", numbered(5), numbered(5, {{1, "one\n"}}), "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n"},
      {"a hunk of one line", "x\n", "y\n", "a.cfg", "--- a.cfg\n+++ a.cfg\n@@ -1 +1 @@\n-x\n+y\n"},
      {"six lines apart: one hunk", numbered(20), numbered(20, {{3, "c\n"}, {10, "j\n"}}), "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,13 +1,13 @@\n 1\n 2\n-3\n+c\n 4\n 5\n 6\n 7\n 8\n 9\n-10\n+j\n 11\n 12\n 13\n"},
      {"seven lines apart: two hunks", numbered(20), numbered(20, {{3, "c\n"}, {11, "k\n"}}), "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+c\n 4\n 5\n 6\n"
       "@@ -8,7 +8,7 @@\n 8\n 9\n 10\n-11\n+k\n 12\n 13\n 14\n"},
      {"neighbours: the removed lines, then the added ones", numbered(4), numbered(4, {{2, "b\n"}, {3, "c\n"}}),
       "a.cfg", "--- a.cfg\n+++ a.cfg\n@@ -1,4 +1,4 @@\n 1\n-2\n-3\n+b\n+c\n 4\n"},
      {"CR LF and NUL kept as they are", "a\r\nb\0x\r\n"s, "a\r\nB\0x\r\n"s, "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,2 +1,2 @@\n a\r\n-b\0x\r\n+B\0x\r\n"s},
      {"a changed last line without a line end", "a\nb", "a\nB", "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n"},
      {"an unchanged last line without a line end", "a\nb\nc", "A\nb\nc", "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n\\ No newline at end of file\n"},
      {"lines after the end-of-file mark are context", "a\n\x1a" "b\nc\n", "A\n\x1a" "b\nc\n", "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,3 +1,3 @@\n-a\n+A\n \x1a" "b\n c\n"},
      {"a line end added", "a", "a\n", "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n"},
      {"lines removed at the end", "a\nb\nc\n", "a\n", "a.cfg",
       "--- a.cfg\n+++ a.cfg\n@@ -1,3 +1 @@\n a\n-b\n-c\n"},
      {"into an empty file", "a\n", "", "a.cfg", "--- a.cfg\n+++ a.cfg\n@@ -1 +0,0 @@\n-a\n"},
      {"from an empty file", "", "a\n", "a.cfg", "--- a.cfg\n+++ a.cfg\n@@ -0,0 +1 @@\n+a\n"},
      {"a name with a blank and a backslash is quoted", "a\n", "b\n", "my dir\\a.cfg",
       "--- \"my dir\\\\a.cfg\"\n+++ \"my dir\\\\a.cfg\"\n@@ -1 +1 @@\n-a\n+b\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::string diff = unidiff(row.name, row.before, row.after);
    EXPECT_EQ(diff, row.diff);
    // No change gives no header, which applydiff would refuse.
    if (diff.empty()) continue;
    std::string result, why;
    EXPECT_TRUE(applydiff(row.before, diff, result, why)) << why;
    EXPECT_EQ(result, row.after);
  }
}

TEST(Diff, EveryDiffOfRandomTextsAppliesToTheNewText) {
  std::mt19937 random(19);
  // With so few distinct lines, repeats are common and equal lines turn up in places that do not
  // belong together; the bare CR in the last piece must not end a line.
  const char* pieces[] = {"a\n", "b\r\n", "EchoArea X c:\\x -$m5\r\n", "\x1a\n", "\n", "c\rd\n"};
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    std::string before, after;
    int lines = static_cast<int>(random() % 30);
    for (int k = 0; k < lines; ++k) {
      std::string line = pieces[random() % 6];
      before += line;
      // Mostly the same lines, a few changed, now and then some more or
      // fewer at the end.
      if (random() % 4 == 0) line = pieces[random() % 6];
      // Only the last two lines can be left out, each one time in eight.
      if (k < lines - 2 || random() % 8 != 0) after += line;
    }
    if (random() % 5 == 0) after += "extra\n";
    // Takes the final line feed away; where the last line was an empty one, the whole line goes.
    if (random() % 4 == 0 && !before.empty()) before.pop_back();
    if (random() % 4 == 0 && !after.empty()) after.pop_back();
    std::string diff = unidiff("f", before, after), result, why;
    if (before == after) {
      EXPECT_EQ(diff, "");
      continue;
    }
    ASSERT_TRUE(applydiff(before, diff, result, why)) << why << "\n" << diff;
    ASSERT_EQ(result, after) << diff;
  }
}
