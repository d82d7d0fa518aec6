#include "quickedit.h"

#include <cstring>
#include <utility>

quickedit::quickedit(const newlimits& to) : wanted(to) {
  // The new words of each set of limits without a word, in their order.
  for (unsigned set = 1; set < 8; ++set)
    for (int l = 0; l < 3; ++l)
      if (set >> l & 1) newwords[set] += to.word[l];
}

void quickedit::add(size_t at, size_t drop, const char* text, size_t size) {
  pieces[count++] = {static_cast<uint32_t>(at), static_cast<uint32_t>(drop), text, static_cast<uint32_t>(size)};
  grows += static_cast<long>(size) - static_cast<long>(drop);
}

// The gap after word takes or gives what the edits at the word changed in
// length, when it is of blanks only, two at least, and keeps one.
void quickedit::gap(const linewords& f, size_t word, long d) {
  size_t begin = f.words[word].end, end = word + 1 < f.count ? f.words[word + 1].begin : f.cut;
  long width = static_cast<long>(end - begin);
  if (d == 0 || width < 2 || width - d < 1) return;
  for (size_t i = begin; i < end; ++i)
    if (line[i] != ' ') return;
  if (d > 0) add(begin, static_cast<size_t>(d), nullptr, 0);
  else add(begin, 0, nullptr, static_cast<size_t>(-d));
}

bool quickedit::plan(std::string_view text, const linewords& f) {
  line = text;
  count = 0;
  grows = 0;
  unsigned inserts = 0;
  int changed[3], nchanged = 0;
  for (int l = 0; l < 3; ++l) {
    if (wanted.value[l] == f.was[l]) continue;
    if (wanted.value[l] == 0) return false;
    if (f.lastof[l] == 0) inserts |= 1u << l;
    else changed[nchanged++] = l;
  }
  // The values in the order of their words; new words go after the
  // anchor, which no changed word follows.
  for (int i = 1; i < nchanged; ++i)
    for (int j = i; j > 0 && f.lastof[changed[j]] < f.lastof[changed[j - 1]]; --j) std::swap(changed[j], changed[j - 1]);
  long pending = 0;
  for (int i = 0; i < nchanged; ++i) {
    int l = changed[i];
    size_t w = f.lastof[l], from = f.words[w].begin + 3, to = f.valueend[l];
    const std::string& digits = wanted.digits[l];
    add(from, to - from, digits.data(), digits.size());
    pending += static_cast<long>(digits.size()) - static_cast<long>(to - from);
    if (inserts && w == f.anchor) break;
    gap(f, w, pending);
    pending = 0;
  }
  if (inserts) {
    const std::string& added = newwords[inserts];
    add(f.words[f.anchor].end, 0, added.data(), added.size());
    gap(f, f.anchor, pending + static_cast<long>(added.size()));
  }
  return true;
}

char* quickedit::write(char* to) const {
  size_t from = 0;
  for (size_t i = 0; i < count; ++i) {
    const piece& p = pieces[i];
    to = put(to, line.data() + from, p.at - from);
    if (p.text) {
      to = put(to, p.text, p.size);
    } else {
      std::memset(to, ' ', p.size);
      to += p.size;
    }
    from = p.at + p.drop;
  }
  return put(to, line.data() + from, line.size() - from);
}
