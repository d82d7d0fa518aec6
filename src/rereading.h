// What Squish will read, once the run is done, of the tags defined on
// several lines: each of their lines in reading order, as it was read and
// as the run leaves it, a file that Squish reads again at a second Include
// line met again there. A file whose new version changes no limit of its
// own may be left as it stands only when Squish, reading every file as the
// run leaves them, then reads every such tag as the run decided.
#ifndef MORVIL_REREADING_H
#define MORVIL_REREADING_H

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sqcfg.h"
#include "tags.h"

class configfiles;

// The reading of one line alone.
tagreading readingof(const sqcfg& r);

class rereading {
 public:
  explicit rereading(areatags& t) : tags(t) {}

  // Notes the line r at where, of a tag whose lines Squish reads as
  // merged: before as read, after as the run writes it (the same when it
  // is copied); met: the pass counted it among its tag's handled lines.
  void note(const sqcfg& r, lineplace where, const tagreading& merged, const tagreading& before,
            const tagreading& after, bool met);
  // The same for a line copied as it stands, when it is an area line.
  void copied(std::string_view line, lineplace where);

  // What replay() hands each line that the pass counted where its file
  // was first read: the line as read, its tag's merged reading and what
  // the run wrote for it. False stops the replay.
  using countagain = std::function<bool(const sqcfg& r, const tagreading& merged, const tagreading& written)>;
  // Reads file of cfg once more where another Include line names it, and
  // the files it includes, visits counting the readings of each: its lines
  // are noted again, as the run wrote them where they were first read,
  // and those the pass counted go to again. False with why set.
  bool replay(configfiles& cfg, size_t file, std::vector<unsigned>& visits, const countagain& again,
              std::string& why);

  // Of the files that left marks as left as they stand, those that must be
  // replaced all the same, so that Squish reads every tag as the run
  // decided.
  std::vector<size_t> needed(std::vector<bool> left) const;

 private:
  struct line {
    size_t file;
    tagreading before, after;
  };
  struct written {
    tagreading after;
    bool met;
  };
  areatags& tags;
  std::unordered_map<std::string, std::vector<line>> lines;  // by tag in lower case
  // The lines noted where their file was first read, by file and offset.
  std::map<std::pair<size_t, uint64_t>, written> firstread;
  sqcfg r;  // a line read again
};

#endif
