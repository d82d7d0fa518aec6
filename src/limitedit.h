// New limits written into an area line in the line's own layout: only the
// limit words change, and every other byte stays where it is. Shared by
// sqcfg (any line) and fastline (the common line of the universal mode).
//
// A limit that keeps the value Squish reads is left alone. A new value
// goes into the last word that sets the limit, its spelling kept; a limit
// without a word gets " -$m500" after the last limit word, else after the
// last flag before the first link, else after the path (Number, Keep,
// Days in that order); a limit set to 0 loses every word that sets it,
// each with one gap. A bare -$ takes the place of the last word removed
// where the line would lose its Squish type, or where a word that begins
// with a backspace would follow the path. A line that grows or shrinks
// takes the difference from, or gives it to, the gap after the edit when
// that gap is of blanks only, two at least, and keeps one.
//
// Call: add() every word of the line before the cut (keyword, tag and path
// first), then plan(); then length() and write() give the new line.
#ifndef MORVIL_LIMITEDIT_H
#define MORVIL_LIMITEDIT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The limits a line is to get (Number, Keep, Days; 0 for none), with their
// decimal text made once.
struct newlimits {
  newlimits(uint32_t number, uint32_t keep, uint32_t days);
  uint32_t value[3];
  std::string digits[3];
  std::string word[3];  // " -$m500" and the like, for a limit without a word
};

class limitedit {
 public:
  void clear() { words.clear(); }
  void add(size_t begin, size_t end) { words.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(end)}); }

  // Plans the edit of line, whose words were added, cut being where Squish
  // stops reading (the first ';' or NUL, or the end of the text). The
  // limits the line gives go to was. The plan points into line and to
  // until it is written. False when the line has fewer than
  // three words or cannot keep its Squish type (no edit is planned then).
  bool plan(std::string_view line, size_t cut, const newlimits& to);

  uint32_t was[3] = {0, 0, 0};
  // After plan(): the new line's length and words, and whether it differs.
  size_t length() const { return line.size() + static_cast<size_t>(grow); }
  size_t wordcount() const { return count; }
  bool changes() const { return !splices.empty(); }
  // Writes the new line at to; returns its end.
  char* write(char* to) const;
  void write(std::string& out) const;

 private:
  enum class state : uint8_t { kept, changed, removed, bare };
  struct word {
    uint32_t begin, end;
    int kind = 0;
    state now = state::kept;
  };
  // Bytes drop from at on are replaced by size bytes of text, or by size
  // blanks when text is null.
  struct splice {
    size_t at, drop;
    const char* text;
    size_t size;
  };
  void marklimits(const newlimits& to);
  bool keeptype();
  size_t anchor() const;
  size_t nextgap(size_t i) const;
  size_t runend(size_t a) const;
  bool keepspathgap(size_t a) const;
  void place(const newlimits& to);
  void edit(size_t at, size_t drop, const char* text, size_t size);

  std::vector<word> words;
  std::vector<splice> splices;
  std::vector<long> delta;    // for each gap: what the edits before it add
  std::vector<bool> dropped;  // for each gap: removed with a word
  std::string_view line;
  size_t cut = 0;
  size_t anchorword = 2;  // where the new words go
  unsigned insert = 0;  // bit L: limit L gets a new word
  long grow = 0;
  size_t count = 0;
};

#endif
