// What Squish makes of an echo area whose tag is defined on several lines:
// the limits a line sets (limitwords), the reading of all the lines of one
// tag merged in reading order (tagreading), and the two looks over the
// configuration that find the repeated tags and merge them (areatags).
#ifndef MORVIL_TAGS_H
#define MORVIL_TAGS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sqcfg.h"

// The limits that a line, or lines read in order, set: which have a word
// (1 Number, 2 Keep, 4 Days), each from the last line with a word for it,
// and their values, 0 where none has one.
struct limitwords {
  unsigned given = 0;
  uint32_t number = 0, keep = 0, days = 0;
  void add(const limitwords& later);  // later's words win where it has them
  // Those of a line read whole (sqcfg) or in pieces (linescan).
  template <typename reading>
  static limitwords of(const reading& r) {
    return {r.given, r.number, r.keep, r.days};
  }
};

// What Squish makes of the lines that define one tag, which it merges into
// one area in reading order: each limit comes from the last line with a
// word for it, the base type from the last line with a word that sets it
// (each line's flags act on the type the lines before it left), and the
// area is pass-through when any line says so.
struct tagreading : limitwords {
  int lines = 0;
  basetype type = basetype::msg;
  bool passthru = false;
  // Merges one more line, read whole (sqcfg) or in pieces (linescan).
  template <typename reading>
  void add(const reading& r) {
    ++lines;
    if (r.typed) type = r.type;
    passthru = passthru || r.passthru;
    limitwords::add(of(r));
  }
  bool squish() const { return !passthru && type == basetype::squish; }
};

// The tags defined on more lines than one, compared as Squish compares
// them (A to Z in any case), each with its reading. A first look notes
// every tag in a filter of fixed size, so that memory stays flat however
// many areas there are; a tag that may have been noted before is kept by
// name, and a second look merges the lines of those tags. For a tag that
// is defined more than once it also keeps, line by line, what the lines
// after each one set.
class areatags {
 public:
  // The first look: notes the tag of one area line.
  void see(std::string_view tag);
  // Whether a second look is needed: some tag may be defined twice.
  bool repeats() const { return !tags.empty(); }
  // The second look: merges an area line into its tag's reading when the
  // first look kept the tag; r is room to take the line apart.
  void add(std::string_view line, sqcfg& r);
  void add(const linescan& scan);  // the same, for a line read in pieces
  // Ends the second look.
  void settle();
  // The reading of r's tag: the merged one, or that of r's line alone.
  tagreading of(const sqcfg& r) const;
  tagreading of(const linescan& scan) const;
  // For a tag (in lower case) defined on several lines, the limits that
  // its lines after line k (0 for the first, in reading order) set, merged;
  // null for a tag defined once. Needs settle().
  const limitwords* after(const std::string& tag, int k) const;
  // Whether the first look kept tag; false when no other line surely
  // defines it.
  bool kept(std::string_view tag) const;

 private:
  // The second look at one more line of a kept tag, whose own limits are
  // own, before it is merged into the tag's reading merged.
  void note(const std::string& key, const tagreading& merged, const limitwords& own);
  std::vector<uint64_t> filter;  // bits, set for each tag seen
  std::unordered_map<std::string, tagreading> tags;  // by tag in lower case
  std::vector<uint64_t> keptbits;  // a smaller filter of the tags kept
  // For each tag defined more than once, line by line: what the line sets
  // until settle(), and from then on what the lines after it set.
  std::unordered_map<std::string, std::vector<limitwords>> later;
};

#endif
