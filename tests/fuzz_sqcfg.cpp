// Fuzz target for the area-line parser and the rewritten line. For every
// line it checks: no crash or sanitizer report, exactly one line out, every
// word that is not a limit kept in order with the comment, and rewriting
// the rewritten line gives it back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dostext.h"
#include "sqcfg.h"

namespace {

void require(bool ok, const char* what, const std::string& line) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_sqcfg: %s for line [%s]\n", what, line.c_str());
  std::abort();
}

struct split {
  std::vector<std::string> words;  // after the path, limit words left out
  std::string comment;
};

// Splits a line by its own simple reading, kept apart from the parser's:
// keyword, tag and path first, then words at spaces and TABs, double quotes
// grouping, ';' outside quotes starting the comment.
split words(const std::string& line) {
  std::string body = line;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  split s;
  std::string word;
  int field = 0;  // keyword, tag and path come first
  bool quoted = false, incomment = false;
  auto finish = [&] {
    if (word.empty()) return;
    bool limit = word.size() >= 3 && word[0] == '-' && word[1] == '$' &&
                 (word[2] == 'm' || word[2] == 's' || word[2] == 'd');
    if (field >= 3 && !limit) s.words.push_back(word);
    ++field;
    word.clear();
  };
  for (char c : body) {
    if (incomment) {
      s.comment += c;
    } else if (field >= 3 && !quoted && c == ';') {
      finish();
      incomment = true;
      s.comment += c;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      finish();
    } else {
      if (c == '"' && field >= 3) quoted = !quoted;
      word += c;
    }
  }
  // A quote left open does not take in the blanks at the end of the line.
  while (quoted && !word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
  finish();
  return s;
}

// Checks the line written for the record, as read or with new limits.
void checkwritten(const sqcfg& first, const std::string& line) {
  std::string out = first.arealine();
  size_t nl = out.find('\n');
  bool lineend = !line.empty() && line.back() == '\n';
  require(lineend ? nl == out.size() - 1 : nl == std::string::npos, "not exactly one line", line);
  std::string bat = first.sqsetline();
  require(bat.find('\n') == bat.size() - 1, "batch line not one line", line);

  split in = words(line), back = words(out);
  require(in.words == back.words, "words lost or moved", line);
  require(in.comment == back.comment, "comment changed", line);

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
  checkwritten(r, line);
  r.univset(0, 0, 0);
  checkwritten(r, line);
  r.univset(1, -2, 3);
  checkwritten(r, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  // One line as the configuration reader hands it over.
  std::string line = dosdecode(raw);
  size_t nl = line.find('\n');
  if (nl != std::string::npos) line.resize(nl + 1);
  check(line);
  check("EchoArea " + line);
  return 0;
}
