// Fuzz target for the area-line parser and the rewritten line. For every
// line it checks that the parser's base type is the one a reading of its
// own gives; for every Squish area line: no crash or sanitizer report,
// exactly one line out with the same line end, every word that is not a
// limit kept in order with the text from the cut, the base type kept by
// the type rule, and rewriting the rewritten line gives it back unchanged;
// in the line's own layout only the limit words change, a line whose
// limits stay is written as it stands, and the gaps between the other
// words stay. For every line, the fast path of the universal mode gives
// the bytes the general way gives, in both layouts.
// Lines may hold any byte, NUL and backspace included. And whole
// configurations made of such lines, some of 4,090 to 4,200 characters,
// some with backspaces between their links, of a few tags declared by
// EchoArea, NetArea and DupeArea lines: the universal mode's run leaves
// every long line and every line of another keyword as it stands, keeps
// every area's base type, and the last SQSET line of an area is what a
// model of Squish's reader reads after the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "sqcfg.h"
#include "squishmodel.h"
#include "twoways.h"

namespace {

void require(bool ok, const char* what, const std::string& line) {
  if (ok) return;
  std::string shown;
  for (unsigned char c : line) {
    char code[8];
    std::snprintf(code, sizeof code, c < 32 || c > 126 ? "\\x%02x" : "%c", c);
    shown += code;
  }
  std::fprintf(stderr, "fuzz_sqcfg: %s for line [%s]\n", what, shown.c_str());
  std::abort();
}

struct split {
  std::vector<std::string> flags;  // every word after the path
  std::vector<std::string> words;  // the same, limit words left out
  std::string comment;             // from the first ';' or NUL on, line end left out
  std::string lineend;
};

bool islimitword(const std::string& w) {
  if (w.size() < 3 || (w[0] != '-' && w[0] != '/') || w[1] != '$') return false;
  char c = w[2] >= 'A' && w[2] <= 'Z' ? static_cast<char>(w[2] - 'A' + 'a') : w[2];
  return c == 'm' || c == 's' || c == 'd';
}

// Splits a line by its own simple reading, kept apart from the parser's:
// the line end off, the comment from the first ';' or NUL, the keyword,
// tag and path at spaces, TABs and backspaces, then the words after them
// at spaces and TABs only.
split words(const std::string& line) {
  split s;
  std::string body = line;
  if (!body.empty() && body.back() == '\n') {
    body.pop_back();
    s.lineend = "\n";
    if (!body.empty() && body.back() == '\r') body.pop_back(), s.lineend = "\r\n";
  }
  size_t cut = std::min(body.find(';'), body.find('\0'));
  if (cut != std::string::npos) s.comment = body.substr(cut), body.resize(cut);
  std::string word;
  int field = 0;
  body += ' ';
  for (char c : body) {
    bool gap = c == ' ' || c == '\t' || (c == '\b' && (field < 3 || word.empty()) && field <= 3);
    if (!gap) {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    if (field >= 3) s.flags.push_back(word);
    if (field >= 3 && !islimitword(word)) s.words.push_back(word);
    ++field;
    word.clear();
  }
  return s;
}

// The base type by Squish's rule, from the words after the path: two bits,
// 1 *.MSG and 2 Squish, -f setting 1, any -$ setting 2, -tN becoming the
// 16-bit number N as atoi reads it.
basetype ruletype(const split& s) {
  unsigned type = 1;
  for (const std::string& w : s.flags) {
    if (w.size() < 2 || (w[0] != '-' && w[0] != '/')) continue;
    char c = w[1] >= 'A' && w[1] <= 'Z' ? static_cast<char>(w[1] - 'A' + 'a') : w[1];
    if (c == 'f') type = (type | 1u) & ~2u;
    if (c == '$') type = (type | 2u) & ~1u;
    if (c != 't') continue;
    size_t i = 2;
    while (i < w.size() && std::strchr(" \t\n\v\f\r", w[i]) && w[i]) ++i;
    bool minus = i < w.size() && w[i] == '-';
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
    unsigned n = 0;
    for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) n = (n * 10u + static_cast<unsigned>(w[i] - '0')) & 0xffffu;
    type = (minus ? 0u - n : n) & 0xffffu;
  }
  if ((type & 3u) == 0) type |= 1u;
  return (type & 3u) == 2 ? basetype::squish : (type & 3u) == 3 ? basetype::unknown : basetype::msg;
}

// The words of the rewritten line are the original's in order, with at
// most two bare -$ added: one where the type needs it, one before a word
// that begins with a backspace.
bool samewords(const std::vector<std::string>& in, const std::vector<std::string>& out) {
  size_t i = 0, added = 0;
  for (const std::string& w : out) {
    if (i < in.size() && w == in[i]) {
      ++i;
    } else if (w == "-$") {
      ++added;
    } else {
      return false;
    }
  }
  return i == in.size() && added <= 2;
}

// Checks the line written for the record, as read or with new limits.
void checkwritten(const sqcfg& first, const std::string& line) {
  std::string out, why, whynot;
  bool fits = first.arealine(out, why);
  require(fits == withinlimits(out, whynot) && why == whynot, "line limits misjudged", line);
  size_t nl = out.find('\n');
  bool lineend = !line.empty() && line.back() == '\n';
  require(lineend ? nl == out.size() - 1 : nl == std::string::npos, "not exactly one line", line);
  std::string bat = first.sqsetline();
  require(bat.find('\n') == bat.size() - 1, "batch line not one line", line);

  split in = words(line), back = words(out);
  require(samewords(in.words, back.words), "words lost or moved", line);
  require(in.comment == back.comment, "comment changed", line);
  require(in.lineend == back.lineend, "line end changed", line);
  require(typeofline(out) == basetype::squish, "base type changed", line);
  require(ruletype(back) == ruletype(in), "base type changed by the type rule", line);

  sqcfg second;
  require(second.seeset(out), "rewritten line not an area line", line);
  require(second.arealine() == out, "not idempotent", line);
  require(second.areatag == first.areatag && second.areapath == first.areapath, "tag or path changed",
          line);
  require(second.number == first.number && second.keep == first.keep && second.days == first.days,
          "limits changed", line);
}

// A line cut into its text up to the end of the path, the gaps and words
// after it (gap i before word i) and the rest from the cut, by the same
// simple reading as words().
struct layout {
  std::string head, rest;
  std::vector<std::string> gaps, words;
};

layout layoutof(const std::string& line) {
  layout l;
  size_t end = line.size();
  if (end > 0 && line[end - 1] == '\n') --end;
  if (end > 0 && line[end - 1] == '\r' && end < line.size()) --end;
  size_t cut = std::min({line.find(';'), line.find('\0'), end});
  size_t i = 0;
  for (int field = 0; field < 3; ++field) {
    while (i < cut && (line[i] == ' ' || line[i] == '\t' || line[i] == '\b')) ++i;
    while (i < cut && line[i] != ' ' && line[i] != '\t' && line[i] != '\b') ++i;
  }
  l.head = line.substr(0, i);
  while (i < cut) {
    size_t gap = i;
    // A backspace is part of the gap only before the first word after the
    // path.
    while (i < cut && (line[i] == ' ' || line[i] == '\t' || (line[i] == '\b' && l.words.empty()))) ++i;
    l.gaps.push_back(line.substr(gap, i - gap));
    if (i == cut) break;
    size_t word = i;
    while (i < cut && line[i] != ' ' && line[i] != '\t') ++i;
    l.words.push_back(line.substr(word, i - word));
  }
  if (l.gaps.size() == l.words.size()) l.gaps.push_back("");
  l.rest = line.substr(cut);
  return l;
}

// The line written in its own layout with the limits n, k, d: only limit
// words change (a bare -$ may take the place of one), every other word
// and the gap between two such words that stood side by side stays, and
// so do the text up to the path and from the cut.
void checkkept(const std::string& line, uint32_t n, uint32_t k, uint32_t d) {
  sqcfg r;
  require(r.seeset(line), "not an area line", line);
  uint32_t own[3] = {r.number, r.keep, r.days};
  r.univset(n, k, d);
  std::string out, why, whynot;
  bool fits = r.keptline(line, out, why);
  require(fits == withinlimits(out, whynot) && why == whynot, "line limits misjudged in the own layout", line);
  if (own[0] == n && own[1] == k && own[2] == d) require(out == line, "a line whose limits stay changed", line);
  layout in = layoutof(line), back = layoutof(out);
  require(in.head == back.head, "the text up to the path changed", line);
  bool crguard = back.rest == in.rest && out.size() == line.size() + 1;
  require(in.rest == back.rest || crguard, "the text from the cut changed", line);
  split sin = words(line), sout = words(out);
  require(samewords(sin.words, sout.words), "words lost or moved in the own layout", line);
  require(typeofline(out) == basetype::squish, "base type lost in the own layout", line);
  // Each word that is no limit in its place among the words written, with
  // only limit words and -$ put before it; and two such words that stood
  // side by side, side by side again: with the same gap between them.
  std::vector<size_t> at(in.words.size(), 0);
  size_t j = 0;
  for (size_t i = 0; i < in.words.size(); ++i) {
    if (islimitword(in.words[i])) continue;
    while (j < back.words.size() && back.words[j] != in.words[i]) {
      require(islimitword(back.words[j]) || back.words[j] == "-$", "a word put between two", line);
      ++j;
    }
    require(j < back.words.size(), "a word lost", line);
    at[i] = j++;
  }
  for (size_t i = 0; i + 1 < in.words.size(); ++i)
    if (!islimitword(in.words[i]) && !islimitword(in.words[i + 1]) && at[i + 1] == at[i] + 1)
      require(back.gaps[at[i + 1]] == in.gaps[i + 1], "a gap between kept words changed", line);
  sqcfg second;
  require(second.seeset(out), "the line written is no area line", line);
  if (!fits) return;
  require(second.number == n && second.keep == k && second.days == d, "the line written reads other limits", line);
  require(second.areatag == r.areatag && second.areapath == r.areapath, "tag or path changed", line);
  std::string again;
  require(second.keptline(out, again, why) && again == out, "the own layout not kept on a second run", line);
}

// The two ways of the universal mode against each other.
void checkways(const std::string& line) {
  static const uint32_t limits[][3] = {{500, 10, 60}, {0, 7, 0}, {4294967294u, 4294967294u, 65534}};
  for (bool canonical : {false, true}) {
    for (const auto& l : limits) {
      fastline::verdict taken;
      const char* differs = waysdiffer(line, l[0], l[1], l[2], taken, canonical);
      require(differs == nullptr, differs ? differs : "", line);
    }
  }
}

void check(const std::string& line) {
  checkways(line);
  sqcfg r;
  if (!r.seeset(line)) return;
  require(r.type == typeofline(line), "two readings of the type differ", line);
  require(r.type == ruletype(words(line)), "the type rule reads another type", line);
  // Only Squish areas are ever rewritten.
  if (r.type != basetype::squish) return;
  checkwritten(r, line);
  r.univset(0, 0, 0);
  checkwritten(r, line);
  r.univset(1, 4294967294u, 3);
  checkwritten(r, line);
  const uint32_t sets[][3] = {{0, 0, 0}, {1, 4294967294u, 3}, {500, 0, 30}, {7, 7, 0}};
  for (const auto& l : sets) checkkept(line, l[0], l[1], l[2]);
  checkkept(line, r.number, r.keep, r.days);
}

// One line of a configuration from a piece of the input: its first byte
// chooses the keyword, the tag, a long padding and backspaces between the
// links; the rest is the text after the path.
std::string configline(const std::string& chunk) {
  unsigned char control = chunk.empty() ? 0 : static_cast<unsigned char>(chunk[0]);
  static const char* keywords[] = {"EchoArea", "NetArea", "DupeArea", "EchoArea"};
  std::string tag = control & 4 ? "TB" : "TA";
  std::string line = std::string(keywords[control & 3]) + " " + tag + " c:\\" + folded(tag) + " ";
  std::string rest = chunk.size() > 1 ? chunk.substr(1) : "";
  if (control & 8)
    for (char& c : rest)
      if (c == ' ') c = '\b';
  line += rest + " 1:1/1\b2:2/2 3:3/3";
  if (control & 16) {
    // Up to 4,200 characters, where the next piece may declare an area.
    size_t length = 4090 + (control >> 5) * 16;
    std::string tail = control & 2 ? "EchoArea TB c:\\tb -$d7" : " -f";
    if (line.size() + tail.size() < length) line += std::string(length - line.size() - tail.size(), ' ');
    line += tail;
  }
  return line + "\r\n";
}

// The last SQSET line of setsq.bat for path, "N K D", or empty.
std::string lastset(const std::string& bat, const std::string& path) {
  std::string head = "SQSET " + path + " ", last;
  for (size_t at = 0; (at = bat.find(head, at)) != std::string::npos; at += head.size())
    if (at == 0 || bat[at - 1] == '\n') last = bat.substr(at + head.size(), bat.find('\r', at) - at - head.size());
  return last;
}

void checkconfig(const std::string& input) {
  std::string cfg;
  for (size_t at = 0, n = 0; at <= input.size() && n < 6; ++n) {
    size_t end = std::min(input.size(), input.find('\n', at));
    std::string chunk = input.substr(at, end - at);
    chunk.erase(std::remove(chunk.begin(), chunk.end(), '\x1a'), chunk.end());
    cfg += configline(chunk);
    at = end + 1;
  }
  fakefs fs;
  fs.put("squish.cfg", cfg);
  fakeconsole con("19 8 7");
  require(morvil(con, fs, {"squish.cfg", "all", "-a"}) == exitok, "the run failed", cfg.substr(0, 300));
  std::string out = fs.has("squish.zel") ? fs.get("squish.zel") : cfg;
  std::string bat = fs.has("setsq.bat") ? fs.get("setsq.bat") : "";
  // Line by line: a long line and a line of another keyword stand.
  for (size_t a = 0, b = 0; a < cfg.size() || b < out.size();) {
    size_t ea = cfg.find('\n', a), eb = out.find('\n', b);
    require(ea != std::string::npos && eb != std::string::npos, "lines lost or added", cfg.substr(0, 300));
    std::string before = cfg.substr(a, ea + 1 - a), after = out.substr(b, eb + 1 - b);
    a = ea + 1, b = eb + 1;
    if (before == after) continue;
    require(before.size() <= 4097 && folded(before.substr(0, 8)) == "echoarea", "a line that stands was rewritten",
            before.substr(0, 300));
    std::string why;
    require(withinlimits(after, why), "a rewritten line Squish cannot read whole", after.substr(0, 300));
  }
  const std::map<std::string, std::string> read = {{"squish.cfg", cfg}}, written = {{"squish.cfg", out}};
  squishreader was(read), now(written);
  require(was.read("squish.cfg") && now.read("squish.cfg"), "the model cannot read it", cfg.substr(0, 300));
  for (const auto& area : was.areas) {
    std::string before = squishreader::text(area.second), after = now.of(area.first);
    require(before.substr(0, before.find(' ')) == after.substr(0, after.find(' ')), "a base type changed",
            cfg.substr(0, 300));
    std::string set = lastset(bat, "c:\\" + area.first);
    if (!set.empty()) {
      require("Squish " + set == after, "the last SQSET line is not what Squish reads", cfg.substr(0, 300));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One line as the configuration reader hands it over: up to its line
  // end, and never past an end-of-file mark.
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(std::min(line.size(), line.find('\x1a')));
  size_t nl = line.find('\n');
  if (nl != std::string::npos) line.resize(nl + 1);
  check(line);
  check("EchoArea " + line);
  checkconfig(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
