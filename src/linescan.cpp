#include "linescan.h"

#include <algorithm>
#include <charconv>
#include <cstring>

void linescan::feed(std::string_view piece) {
  length += piece.size();
  if (piece.size() >= 2) last[0] = piece[piece.size() - 2];
  else if (piece.size() == 1) last[0] = last[1];
  if (!piece.empty()) last[1] = piece.back();
  for (size_t i = 0; i < piece.size(); ++i) {
    if (done) return;
    if (inword && !cr && plainrun()) {
      // The rest of a word that matters no more, or of the tag, is passed
      // over up to the next character that may end it.
      size_t run = wordend(piece.data(), i, piece.size()) - i;
      if (words == 1) tag.append(piece.substr(i, std::min(run, tagkept - std::min(tagkept, tag.size()))));
      size += run;
      i += run;
      if (i == piece.size()) return;
    }
    char c = piece[i];
    if (cr) {
      cr = false;
      if (c == '\n') continue;
      take('\r');
    }
    if (c == '\r') {
      cr = true;
    } else if (c != '\n') {
      take(c);
    }
  }
}

// Whether the characters of the word being read matter no more, but for
// the one that ends it: past the keyword's length, in the tag, the path,
// or past the first four of a later word whose number is not read.
bool linescan::plainrun() const {
  return (words == 0 && size > 8) || words == 1 || words == 2 || (words >= 3 && size > 3 && !reading);
}

void linescan::finish() {
  if (cr) take('\r');
  cr = false;
  if (inword) endword();
  done = true;
  if (length > 0 && last[1] == '\n') length -= length > 1 && last[0] == '\r' ? 2 : 1;
}

bool linescan::fits(std::string& why) const { return withinlimits(length, words, why); }

// One character of the line's text, split into words as sqcfg splits them.
void linescan::take(char c) {
  if (done) return;
  if (c == ';' || c == '\0') {
    if (inword) endword();
    done = true;
    return;
  }
  if (separates(c, words, inword)) {
    if (inword) endword();
    return;
  }
  if (!inword) {
    inword = true;
    size = 0;
    matching = words == 0;
    reading = false;
    value = atolnumber();
  }
  if (size < 3) first[size] = c;
  if (words == 0) {
    matching = matching && size < 8 && lower(c) == "echoarea"[size];
  } else if (words == 1) {
    if (tag.size() < tagkept) tag += c;
  } else if (words >= 3) {
    // The number of -tN from its third character, that of a limit word
    // from its fourth, read as squishvalue() reads them.
    bool dashed = first[0] == '-' || first[0] == '/';
    if (size == 2) reading = dashed && lower(first[1]) == 't';
    if (size == 3 && !reading) {
      char letter = lower(first[2]);
      reading = dashed && first[1] == '$' && (letter == 'm' || letter == 's' || letter == 'd');
    }
    if (reading) value.take(c);
  }
  ++size;
}

void linescan::endword() {
  inword = false;
  if (words == 0) {
    keyword = matching && size == 8;
    done = !keyword;
  } else if (words >= 3) {
    // The word's kind from its first three characters, or for -tN from
    // its number.
    char text[16];
    size_t n = std::min<size_t>(size, 3);
    std::memcpy(text, first, n);
    uint32_t number = value.value();
    if (n >= 2 && (text[0] == '-' || text[0] == '/') && lower(text[1]) == 't')
      n = static_cast<size_t>(std::to_chars(text + 2, text + sizeof text, number).ptr - text);
    wordkind k = kindof(std::string_view(text, n), passthru);
    takeword(*this, k, number);
  }
  ++words;
}
