#include "limitedit.h"

#include <charconv>
#include <cstring>

#include "sqwords.h"

namespace {

const char bare[] = "-$";

wordkind limitkind(int limit) {
  return limit == 0 ? wordkind::number : limit == 1 ? wordkind::keep : wordkind::days;
}

// Which limit (0 Number, 1 Keep, 2 Days) a limit word's kind sets.
int limitof(int kind) {
  return kind == static_cast<int>(wordkind::number) ? 0 : kind == static_cast<int>(wordkind::keep) ? 1 : 2;
}

// The value's bytes at the start of text as atol reads them: white space,
// a sign and the digits.
size_t valuelength(std::string_view text) {
  atolnumber n;
  size_t i = 0;
  while (i < text.size() && n.take(text[i])) ++i;
  return i;
}

}  // namespace

newlimits::newlimits(uint32_t number, uint32_t keep, uint32_t days) : value{number, keep, days} {
  const char letters[] = "msd";
  for (int l = 0; l < 3; ++l) {
    char text[16];
    auto done = std::to_chars(text, text + sizeof text, value[l]);
    digits[l].assign(text, done.ptr);
    word[l] = std::string(" -$") + letters[l] + digits[l];
  }
}

bool limitedit::plan(std::string_view text, size_t cutat, const newlimits& to) {
  line = text;
  cut = cutat;
  splices.clear();
  grow = 0;
  insert = 0;
  was[0] = was[1] = was[2] = 0;
  count = words.size();
  if (words.size() < 3) return false;
  marklimits(to);
  if (!keeptype()) return false;
  place(to);
  return true;
}

// The kinds of the words, what the line gives, and what becomes of each
// limit word.
void limitedit::marklimits(const newlimits& to) {
  size_t last[3] = {0, 0, 0};
  bool passthru = false;
  for (size_t i = 3; i < words.size(); ++i) {
    word& w = words[i];
    w.now = state::kept;
    wordkind k = kindof(line.substr(w.begin, w.end - w.begin), passthru);
    w.kind = static_cast<int>(k);
    for (int l = 0; l < 3; ++l)
      if (k == limitkind(l)) last[l] = i;
  }
  for (int l = 0; l < 3; ++l) {
    if (last[l] == 0) continue;
    const word& w = words[last[l]];
    uint32_t value = squishvalue(line.substr(w.begin + 3, w.end - w.begin - 3));
    was[l] = l == 2 ? static_cast<uint16_t>(value) : value;
  }
  for (int l = 0; l < 3; ++l) {
    uint32_t wanted = to.value[l];
    if (wanted == was[l]) continue;
    if (wanted != 0 && last[l] != 0) {
      words[last[l]].now = state::changed;
    } else if (wanted != 0) {
      insert |= 1u << l;
    } else {
      for (size_t i = 3; i < words.size(); ++i)
        if (words[i].kind == static_cast<int>(limitkind(l))) words[i].now = state::removed;
    }
  }
}

// Where the new words go: after the last limit word that stays, else
// after the last flag that stays before the first link, else after the
// path (2).
size_t limitedit::anchor() const {
  for (size_t i = words.size(); i-- > 3;)
    if (islimit(static_cast<wordkind>(words[i].kind)) && words[i].now != state::removed &&
        words[i].now != state::bare)
      return i;
  size_t flag = 2;
  for (size_t i = 3; i < words.size(); ++i) {
    if (words[i].now == state::removed) continue;
    char c = line[words[i].begin];
    if (c != '-' && c != '/') break;
    flag = i;
  }
  return flag;
}

// Bare -$ marks where the removals call for them: before a word that
// begins with a backspace and would follow the path, and in place of the
// last word removed when the line would no longer read as a Squish base.
bool limitedit::keeptype() {
  size_t i = 3;
  while (i < words.size() && words[i].now == state::removed) ++i;
  if (i > 3 && i < words.size() && line[words[i].begin] == '\b') words[i - 1].now = state::bare;
  anchorword = anchor();
  wordkind type = wordkind::msg;
  if (insert && anchorword == 2) type = wordkind::squish;
  size_t lastremoved = 0;
  for (size_t j = 3; j < words.size(); ++j) {
    const word& w = words[j];
    if (w.now == state::removed) lastremoved = j;
    wordkind k = w.now == state::bare ? wordkind::squish : static_cast<wordkind>(w.kind);
    if (w.now != state::removed && settype(k)) type = islimit(k) ? wordkind::squish : k;
    if (insert && j == anchorword) type = wordkind::squish;
  }
  if (type == wordkind::squish) return true;
  if (lastremoved == 0) return false;
  words[lastremoved].now = state::bare;
  return true;
}

// Whether the run of removed words from a goes with the gaps after its
// words: a run right after the path that a word follows.
bool limitedit::keepspathgap(size_t a) const {
  return a == 3 && words[3].now == state::removed && runend(3) + 1 < words.size();
}

// The last word of the run of removed words from a.
size_t limitedit::runend(size_t a) const {
  while (a + 1 < words.size() && words[a + 1].now == state::removed) ++a;
  return a;
}

// Gap i stands before word i; gap n (the number of words) after the last
// word, up to the cut. The first gap after word i that stays.
size_t limitedit::nextgap(size_t i) const {
  size_t j = i + 1;
  while (j < dropped.size() && dropped[j]) ++j;
  return j;
}

void limitedit::edit(size_t at, size_t drop, const char* text, size_t size) {
  splices.push_back({at, drop, text, size});
  grow += static_cast<long>(size) - static_cast<long>(drop);
}

void limitedit::place(const newlimits& to) {
  const size_t n = words.size();
  auto gapbegin = [&](size_t j) { return static_cast<size_t>(words[j - 1].end); };
  auto gapend = [&](size_t j) { return j < n ? static_cast<size_t>(words[j].begin) : cut; };
  auto wordsize = [&](size_t i) { return static_cast<long>(words[i].end - words[i].begin); };
  // A removed run from the first word after the path goes with the gaps
  // after its words, the gap after the path staying, when a word follows
  // it; any other with the gaps before them.
  dropped.assign(n + 1, false);
  delta.assign(n + 2, 0);
  size_t removed = 0;
  for (size_t a = 3; a < n; ++a) {
    if (words[a].now != state::removed) continue;
    size_t b = runend(a);
    removed += b - a + 1;
    bool after = keepspathgap(a);
    for (size_t j = after ? 4 : a; j <= (after ? b + 1 : b); ++j) dropped[j] = true;
    a = b;
  }
  for (size_t a = 3; a < n; ++a) {
    if (words[a].now != state::removed) continue;
    size_t b = runend(a);
    if (keepspathgap(a)) delta[3] -= static_cast<long>(words[b + 1].begin - words[3].begin);
    else delta[nextgap(b)] -= static_cast<long>(words[b].end - gapbegin(a));
    a = b;
  }
  long inserted = 0;
  for (int l = 0; l < 3; ++l)
    if (insert >> l & 1) inserted += static_cast<long>(to.word[l].size());
  // A backspace in the gap after the path would join what follows it to
  // a word put right after the path: the new words go after that gap then,
  // each with a blank after it.
  bool pathgap = false;
  if (insert && anchorword == 2 && !dropped[3])
    for (size_t c = gapbegin(3); c < gapend(3); ++c) pathgap = pathgap || line[c] == '\b';
  if (insert && !pathgap) delta[nextgap(anchorword)] += inserted;
  for (size_t i = 3; i < n; ++i) {
    long size = wordsize(i);
    if (words[i].now == state::bare) delta[nextgap(i)] += 2 - size;
    if (words[i].now != state::changed) continue;
    int l = limitof(words[i].kind);
    size_t old = valuelength(line.substr(words[i].begin + 3, words[i].end - words[i].begin - 3));
    delta[nextgap(i)] += static_cast<long>(to.digits[l].size()) - static_cast<long>(old);
  }

  auto putnew = [&](size_t where, bool blankafter) {
    for (int l = 0; l < 3; ++l) {
      if (!(insert >> l & 1)) continue;
      const std::string& w = to.word[l];
      if (blankafter) edit(where, 0, w.data() + 1, w.size() - 1), edit(where, 0, nullptr, 1);
      else edit(where, 0, w.data(), w.size());
    }
  };
  for (size_t j = 3; j <= n; ++j) {
    // Gap j, then word j.
    if (j == 3 && insert && anchorword == 2 && !pathgap) putnew(gapbegin(3), false);
    size_t gb = gapbegin(j), ge = gapend(j);
    if (j < n && words[j].now == state::removed && words[j - 1].now != state::removed && !keepspathgap(j))
      edit(gb, words[runend(j)].end - gb, nullptr, 0);
    if (!dropped[j] && delta[j] != 0) {
      size_t width = ge - gb;
      bool blanks = width >= 2;
      for (size_t c = gb; c < ge && blanks; ++c) blanks = line[c] == ' ';
      long d = delta[j];
      if (blanks && d > 0 && static_cast<long>(width) - d >= 1) edit(gb, static_cast<size_t>(d), nullptr, 0);
      if (blanks && d < 0) edit(gb, 0, nullptr, static_cast<size_t>(-d));
    }
    if (j == 3 && insert && anchorword == 2 && pathgap) putnew(ge, true);
    if (j == n) break;
    const word& w = words[j];
    if (j == 3 && keepspathgap(j)) edit(w.begin, words[runend(j) + 1].begin - w.begin, nullptr, 0);
    if (w.now == state::bare) edit(w.begin, w.end - w.begin, bare, 2);
    if (w.now == state::changed) {
      int l = limitof(w.kind);
      size_t old = valuelength(line.substr(w.begin + 3, w.end - w.begin - 3));
      edit(w.begin + 3, old, to.digits[l].data(), to.digits[l].size());
    }
    if (insert && j == anchorword) putnew(w.end, false);
  }
  count = n - removed + static_cast<size_t>(__builtin_popcount(insert));
}

char* limitedit::write(char* to) const {
  size_t from = 0;
  for (const splice& s : splices) {
    std::memcpy(to, line.data() + from, s.at - from);
    to += s.at - from;
    if (s.text) std::memcpy(to, s.text, s.size);
    else std::memset(to, ' ', s.size);
    to += s.size;
    from = s.at + s.drop;
  }
  std::memcpy(to, line.data() + from, line.size() - from);
  return to + line.size() - from;
}

void limitedit::write(std::string& out) const {
  out.resize(length());
  write(&out[0]);
}
