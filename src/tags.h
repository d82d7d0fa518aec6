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
  // Those of a line read by sqcfg.
  static limitwords of(const sqcfg& r) { return {r.given, r.number, r.keep, r.days}; }
};

// What Squish makes of the lines that define one tag, which it merges into
// one area in reading order: each limit comes from the last line with a
// word for it, the base type from the last line with a word that sets it
// (each line's flags act on the type the lines before it left), the path
// from the last line, and the area is pass-through when any line says so.
struct tagreading : limitwords {
  int lines = 0;
  unsigned kinds = 0;  // bit k: a line of areakind k declares it
  basetype type = basetype::msg;
  bool typed = false;  // some line has a word that sets the type
  bool passthru = false;
  // The last line's path, which Squish uses.
  std::string path;
  // Merges one more line.
  void add(const sqcfg& r) {
    ++lines;
    kinds |= 1u << static_cast<int>(r.kind);
    if (r.typed) type = r.type, typed = true;
    passthru = passthru || r.passthru;
    limitwords::add(of(r));
    path = r.areapath;
  }
  // Merges the lines of later, which come after these.
  void addlater(const tagreading& later);
  bool squish() const { return !passthru && type == basetype::squish; }
  // Whether Squish reads other as it reads this: the same type, the same
  // pass-through and the same limits.
  bool readsas(const tagreading& other) const {
    return type == other.type && passthru == other.passthru && number == other.number && keep == other.keep &&
           days == other.days;
  }
};

// Where a line begins: the file, by its index among the configuration's
// files, and the offset in it; and which reading of the file it is met in
// (0 the first), as Squish reads a file again at each Include line that
// names it.
struct lineplace {
  size_t file = 0;
  uint64_t offset = 0;
  unsigned visit = 0;
  bool operator==(const lineplace& other) const {
    return file == other.file && offset == other.offset && visit == other.visit;
  }
};

// The tags defined on more lines than one, compared as Squish compares
// them (A to Z in any case), each with its reading, found in the one look
// over the configuration that counts its areas. Every tag is noted in a
// filter of bounded size, so that memory stays flat however many areas
// there are. A tag the filter may have noted before is kept by name, and
// from then on each of its lines is merged into its reading. Every line of
// a tag but its first is so merged; the first is then either one of those
// (the filter mistook it) or the one line before them, which the passes
// that follow meet first, in reading order, and merge in front. For a tag
// defined more than once it also keeps, line by line, what the lines after
// each one set.
class areatags {
 public:
  // A filter of at most 2^filterlog bits; the default holds a million
  // tags with few mistakes.
  explicit areatags(int filterlog = 23);
  // Before the look's first tag: sizes the filter for a configuration of
  // about this many bytes, a bit for every two bytes (at least 2^20 bits),
  // so that a small one gets a small filter. Once a tag is noted the size
  // stays.
  void expect(uint64_t bytes);

  // The look: notes the tag of the area line at where. True when the tag
  // is kept: the line's reading is then to be handed to add().
  bool see(std::string_view tag, lineplace where);
  // The same, with the hash fetch() gave for these bytes.
  bool see(std::string_view tag, lineplace where, uint64_t hash);
  // Fetches the part of the filter that see() will look at for tag, so
  // that it is at hand by then, and gives the tag's hash for see().
  uint64_t fetch(std::string_view tag);
  void add(const sqcfg& r);
  // Ends the look.
  void settle();

  // Whether the look kept tag; false when no other line surely defines it.
  bool kept(std::string_view tag) const;
  // The reading of r's tag, for r's line at where, as a pass in reading
  // order meets it: the merged one, or that of r's line alone. A pass
  // that asks about a tag asks at each of its lines.
  tagreading of(const sqcfg& r, lineplace where);
  // For a tag (in lower case) defined on several lines, the limits that
  // its lines after line k (0 for the first, in reading order) set, merged;
  // null for a tag defined once. Needs of() at its first line.
  const limitwords* after(const std::string& tag, int k) const;

 private:
  // A tag kept: the line it was kept at, the lines from there on merged,
  // and, once a pass has met its first line, whether that is one more line
  // before them, and all its lines merged.
  struct keptag {
    lineplace first;
    tagreading seen;
    enum class lead { unknown, none, before } front = lead::unknown;
    tagreading merged;
  };
  void merge(const sqcfg& r);

  uint64_t* blockof(uint64_t hash);

  uint64_t mostbits, filterbits;  // the filter's size at most, and as it is
  std::vector<uint64_t> filter;  // bits, set for each tag seen
  std::unordered_map<std::string, keptag> tags;  // by tag in lower case
  std::vector<uint64_t> keptbits;  // a smaller filter of the tags kept
  decltype(tags)::iterator current;  // the tag see() kept last
  // For each tag seen on more than one line, line by line from its first
  // line seen: what the line sets until settle(), and from then on what
  // the lines after it set.
  std::unordered_map<std::string, std::vector<limitwords>> later;
  limitwords nothing;  // what the lines after a tag's last line set
};

#endif
