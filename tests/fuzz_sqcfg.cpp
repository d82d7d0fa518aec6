// Fuzz target for the area-line parser and the rewritten line. For every
// Squish area line it checks: no crash or sanitizer report, exactly one
// line out with the same line end, every word that is not a limit kept in
// order with the comment, the base type kept, and rewriting the rewritten
// line gives it back unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sqcfg.h"

namespace {

void require(bool ok, const char* what, const std::string& line) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_sqcfg: %s for line [%s]\n", what, line.c_str());
  std::abort();
}

struct split {
  std::vector<std::string> words;  // after the path, limit words left out
  std::string comment;             // from the first ';' on, line end left out
  std::string lineend;
};

bool islimitword(const std::string& w) {
  if (w.size() < 3 || (w[0] != '-' && w[0] != '/') || w[1] != '$') return false;
  char c = w[2] >= 'A' && w[2] <= 'Z' ? static_cast<char>(w[2] - 'A' + 'a') : w[2];
  return c == 'm' || c == 's' || c == 'd';
}

// Splits a line by its own simple reading, kept apart from the parser's:
// the line end off, the comment from the first ';', words at spaces and
// TABs, the keyword, tag and path first.
split words(const std::string& line) {
  split s;
  std::string body = line;
  if (!body.empty() && body.back() == '\n') {
    body.pop_back();
    s.lineend = "\n";
    if (!body.empty() && body.back() == '\r') body.pop_back(), s.lineend = "\r\n";
  }
  size_t semi = body.find(';');
  if (semi != std::string::npos) s.comment = body.substr(semi), body.resize(semi);
  std::string word;
  int field = 0;
  body += ' ';
  for (char c : body) {
    if (c != ' ' && c != '\t') {
      word += c;
      continue;
    }
    if (word.empty()) continue;
    if (field >= 3 && !islimitword(word)) s.words.push_back(word);
    ++field;
    word.clear();
  }
  return s;
}

// The words of the rewritten line are the original's, with at most one
// bare -$ added.
bool samewords(const std::vector<std::string>& in, const std::vector<std::string>& out) {
  if (in == out) return true;
  if (out.size() != in.size() + 1) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != "-$") continue;
    std::vector<std::string> less = out;
    less.erase(less.begin() + static_cast<long>(i));
    if (less == in) return true;
  }
  return false;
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

  sqcfg second;
  require(second.seeset(out), "rewritten line not an area line", line);
  require(second.arealine() == out, "not idempotent", line);
  require(second.areatag == first.areatag && second.areapath == first.areapath, "tag or path changed",
          line);
  require(second.number == first.number && second.keep == first.keep && second.days == first.days,
          "limits changed", line);
}

void check(const std::string& line) {
  sqcfg r;
  if (!r.seeset(line)) return;
  require(r.type == typeofline(line), "two readings of the type differ", line);
  // Only Squish areas are ever rewritten.
  if (r.type != basetype::squish) return;
  checkwritten(r, line);
  r.univset(0, 0, 0);
  checkwritten(r, line);
  r.univset(1, 4294967294u, 3);
  checkwritten(r, line);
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
  return 0;
}
