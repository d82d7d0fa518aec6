// The SQSET lines of the tags that Squish merges from several area lines,
// as the line pass meets their lines one after the other: each tag's SQSET
// line gets what Squish reads for it, its lines before the one at hand as
// written and, area by area, those after it as they stand; a last line
// left as it stands may call for one more SQSET line.
#ifndef MORVIL_TAGBATCH_H
#define MORVIL_TAGBATCH_H

#include <string>
#include <unordered_map>

#include "apply.h"
#include "sqcfg.h"
#include "tags.h"

class tagbatch {
  // Each tag defined on several lines (lower case), as the pass goes: how
  // many of its lines it has met, what they set as written, the path of
  // its last line, which Squish uses, and its last SQSET line.
  struct tagsofar {
    int met = 0;
    limitwords written;
    std::string path;
    bool batched = false;
    setting batch = {};
  };

 public:
  // perarea: the run asks area by area, so that the lines after the one at
  // hand count as they stand.
  tagbatch(const areatags& t, bool byarea) : tags(t), perarea(byarea) {}

  // A line of such a tag that is handled: the tag's state, and what the
  // lines after it set as they stand. Null for a tag defined once.
  struct repeatline {
    tagsofar* tag = nullptr;
    const limitwords* later = nullptr;
  };
  // Counts one more handled line of areatag, whose tag Squish reads as
  // merged.
  repeatline meet(const std::string& areatag, const tagreading& merged);
  // For the line at, rewritten as out: sets r's limits and path to those
  // its SQSET line gets. Leaves r as it is for a tag defined once, and r's
  // limits for a line copied because what Squish reads for the tag stays
  // (stays) outside the area-by-area mode: every line of the tag stays
  // then, and r holds what Squish reads.
  void batchlimits(const repeatline& at, const std::string& out, sqcfg& r, bool stays = false);
  // The handled line at left as it stands, own being what it sets, of a
  // tag defined on as many lines as lines says: it counts as written. True
  // when it is the tag's last and the batch needs one more SQSET line for
  // the tag, which is then set in area; false for a tag defined once.
  bool stands(const repeatline& at, const limitwords& own, int lines, sqcfg& area);
  // The line at read once more, in a file that Squish reads again, own
  // being what it sets as written: true when the batch then needs one
  // more SQSET line for the tag, which is set in area.
  bool again(const repeatline& at, const limitwords& own, sqcfg& area);

 private:
  bool laststands(const tagsofar& tag, sqcfg& area) const;

  const areatags& tags;
  const bool perarea;
  std::unordered_map<std::string, tagsofar> sofar;
  sqcfg reread;  // a rewritten line read back
};

#endif
