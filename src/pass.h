// The pass over the configuration: its files line by line in the order
// Squish reads them, each Include line followed where it stands. Every
// area line that names a Squish base gets its new limits (asked, universal,
// those of the named area, or those asked once for a group of areas) and a
// SQSET line in the batch; every other line is copied as it is. Also the
// walk that counts the area lines.
#ifndef MORVIL_PASS_H
#define MORVIL_PASS_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings.h"
#include "sqcfg.h"
#include "swirly.h"

class configfiles;
class console;
class dosreader;
class filesystem;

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

// Reads file i of cfg and the files it includes, in the order Squish reads
// them, opening the included ones into cfg as they are met; counts the
// area lines (one more than the lines that contain "echoarea" in any case
// and do not begin with ';') and hands each line to each, or, without it,
// turns the spinner. False with why set when a file cannot be read or an
// include is refused.
class configwalk {
 public:
  configwalk(console& con, configfiles& cfg, std::function<void(std::string_view)> each = nullptr);
  bool file(size_t i, std::string& why);
  int counter = 1;
  areatags* tags = nullptr;  // when set, every area line's tag is seen by it

 private:
  console& con;
  configfiles& cfg;
  std::function<void(std::string_view)> each;
  swirly whoosh;
  std::vector<size_t> chain;  // the files being read, the main one first
};

// Counts the area lines of the configuration by a configwalk over its main
// file, the spinner turning, into areact. When tags is given, it also
// finds the tags defined on more lines than one and merges their lines.
// False with why set as there.
bool countarea(console& con, configfiles& cfg, int& areact, std::string& why, areatags* tags = nullptr);

// Reads the configuration again from its main file, in the order Squish
// reads it, each included file once, and hands each line but the Include
// lines to each. A line too long to hold goes to eachcut with its start
// and the reader of its rest, when eachcut is given, and is passed over
// otherwise. False with why set when a file cannot be read.
bool readlines(configfiles& cfg, const std::function<void(std::string_view)>& each, std::string& why,
               const std::function<void(std::string_view, dosreader&)>& eachcut = nullptr);

// The second look of areatags over the configuration, once a configwalk
// with tags has read it: the lines of the tags kept are merged. False with
// why set as there.
bool mergetags(configfiles& cfg, areatags& tags, std::string& why);

// countarea() with tags, and the tags of the areas the group mode handles
// that match pattern, in reading order: Squish areas by the reading of all
// the lines of their tag, with a line Squish reads whole. Each tag comes
// once however many lines define it. False with why set as there.
bool countgroup(console& con, configfiles& cfg, const std::string& pattern, int& areact, areatags& tags,
                std::vector<std::string>& group, std::string& why);

// The pass over the configuration in the mode of run, with its publishing
// and closing text, or with --diff the diff of what it would publish (see
// preview.h); tags holds the reading of every tag, as countarea() merged
// it. Returns the exit status.
int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, const areatags& tags);

#endif
