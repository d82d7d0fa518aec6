#include "quickedit.h"

#include <cstring>

quickedit::quickedit(const newlimits& to) : wanted(to) {
  // The new words of each set of limits without a word, in their order.
  for (unsigned set = 1; set < 8; ++set)
    for (int l = 0; l < 3; ++l)
      if (set >> l & 1) newwords[set] += to.word[l];
}

// Kept in the order of at; at one place in the order made: a value, then
// new words, then the gap.
void quickedit::add(size_t at, size_t drop, const char* text, size_t size) {
  size_t i = count++;
  for (; i > 0 && pieces[i - 1].at > at; --i) pieces[i] = pieces[i - 1];
  pieces[i] = {static_cast<uint32_t>(at), static_cast<uint32_t>(drop), text, static_cast<uint32_t>(size)};
  grows += static_cast<long>(size) - static_cast<long>(drop);
}

bool quickedit::plan(std::string_view text, const linewords& f) {
  line = text;
  count = 0;
  grows = 0;
  unsigned inserts = 0;
  for (int l = 0; l < 3; ++l) {
    if (wanted.value[l] == f.was[l]) continue;
    if (wanted.value[l] == 0) return false;
    if (f.lastof[l] == 0) inserts |= 1u << l;
  }
  // The words whose gap after them takes or gives what the edits there
  // change in length.
  struct change {
    size_t word;
    long grows;
  } changes[4];
  size_t nchanges = 0;
  auto gapafter = [&](size_t w, long by) {
    for (size_t c = 0; c < nchanges; ++c)
      if (changes[c].word == w) return void(changes[c].grows += by);
    changes[nchanges++] = {w, by};
  };
  for (int l = 0; l < 3; ++l) {
    size_t w = f.lastof[l];
    if (w == 0 || wanted.value[l] == f.was[l]) continue;
    size_t from = f.words[w].begin + 3, to = f.valueend[l];
    const std::string& digits = wanted.digits[l];
    add(from, to - from, digits.data(), digits.size());
    gapafter(w, static_cast<long>(digits.size()) - static_cast<long>(to - from));
  }
  if (inserts) {
    const std::string& added = newwords[inserts];
    add(f.words[f.anchor].end, 0, added.data(), added.size());
    gapafter(f.anchor, static_cast<long>(added.size()));
  }
  for (size_t c = 0; c < nchanges; ++c) {
    size_t w = changes[c].word;
    size_t begin = f.words[w].end, end = w + 1 < f.count ? f.words[w + 1].begin : f.cut;
    long width = static_cast<long>(end - begin), d = changes[c].grows;
    bool blanks = width >= 2;
    for (size_t i = begin; i < end && blanks; ++i) blanks = text[i] == ' ';
    if (!blanks || d == 0 || width - d < 1) continue;
    if (d > 0) add(begin, static_cast<size_t>(d), nullptr, 0);
    else add(begin, 0, nullptr, static_cast<size_t>(-d));
  }
  return true;
}

char* quickedit::write(char* to) const {
  size_t from = 0;
  for (size_t i = 0; i < count; ++i) {
    const piece& p = pieces[i];
    std::memcpy(to, line.data() + from, p.at - from);
    to += p.at - from;
    if (p.text) std::memcpy(to, p.text, p.size);
    else std::memset(to, ' ', p.size);
    to += p.size;
    from = p.at + p.drop;
  }
  std::memcpy(to, line.data() + from, line.size() - from);
  return to + line.size() - from;
}
