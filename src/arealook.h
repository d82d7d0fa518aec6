// What a run says of the configuration's areas besides their limits, from
// one reading of its lines after the count (readlines(), the tags merged):
// how many area lines it has, how many screens the dialogue shows area by
// area, and, for a pattern that matches no Squish area, what it did match.
#ifndef MORVIL_AREALOOK_H
#define MORVIL_AREALOOK_H

#include <string>

class areatags;
class configfiles;

struct arealook {
  int arealines = 0;  // lines Squish reads as area lines, of any kind
  // The areas the dialogue offers one by one: each line of a Squish base
  // that Squish reads whole, a tag defined on several lines at each.
  int offered = 0;
  // With a pattern: the areas (each tag once) whose tags match it, by kind.
  int squish = 0, msg = 0, passthru = 0, other = 0;
};

// Reads the configuration's lines again, tags as the count merged them,
// into look; pattern, when not empty, is matched against every tag. False
// with why set when a file cannot be read.
bool lookareas(configfiles& cfg, areatags& tags, const std::string& pattern, arealook& look, std::string& why);

// Which area of how many the dialogue shows, area by area: "Area 12 of
// 109". offered 0: not counted, and nothing is said.
class bearings {
 public:
  explicit bearings(int offered) : offered(offered) {}
  // The next screen's words; empty when not said (said false: not on a
  // terminal), the screen counted all the same.
  std::string next(bool said);

 private:
  int offered, shown = 0;
};

// The words for the areas of a pattern that holds no Squish base, as in
// "matches 2 *.MSG areas and 1 pass-through area".
std::string matchedkinds(const arealook& look);

#endif
