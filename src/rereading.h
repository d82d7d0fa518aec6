// What Squish will read, once the run is done, of the tags defined on
// several lines: each of their lines in reading order, as it was read and
// as the run leaves it, so that a file whose new version changes no limit
// of its own may be left as it stands only when Squish, reading every file
// as the run leaves them, then reads every such tag as the run decided.
#ifndef MORVIL_REREADING_H
#define MORVIL_REREADING_H

#include <string>
#include <unordered_map>
#include <vector>

#include "tags.h"

class rereading {
 public:
  // One more line of tag (in lower case), in file: before as read, after
  // as the run writes it (the same when it is copied).
  void note(const std::string& tag, size_t file, const tagreading& before, const tagreading& after);
  // Of the files that left marks as left as they stand, those that must be
  // replaced all the same, so that Squish reads every tag as the run
  // decided.
  std::vector<size_t> needed(std::vector<bool> left) const;

 private:
  struct line {
    size_t file;
    tagreading before, after;
  };
  std::unordered_map<std::string, std::vector<line>> tags;
};

#endif
