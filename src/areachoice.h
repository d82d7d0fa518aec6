// Which area lines the line pass handles and, where the operator is not
// asked, the limits they get: in the single-area mode only the named area,
// with the limits answered at its first line, in the group mode the areas
// whose tags match, each tag with the limits its first line got, and with
// a policy the areas a rule matches, by their last rule; only Squish bases
// in any mode. Also what the closing text says of the
// named area: how many lines define it, why it was left alone, and the
// tags that contain it.
#ifndef MORVIL_AREACHOICE_H
#define MORVIL_AREACHOICE_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings.h"
#include "sqcfg.h"
#include "tags.h"
#include "text.h"

class areachoice {
 public:
  explicit areachoice(const runsettings& r) : run(r), tag(lower(r.tag)) {}

  // Whether the area line of areatag, whose tag Squish reads as merged, is
  // left as it is: in the single-area mode every other area, in the group
  // mode every area that does not match, and any area that is not a Squish
  // base. Notes what the closing text says of it.
  bool leftalone(const std::string& areatag, const tagreading& merged);
  // A line of a handled area that Squish cannot read whole, which is left
  // as it is: noted when it is the named area.
  void unreadable(const std::string& areatag);
  // Whether the operator is asked the limits of a handled line: area by
  // area, and at the first line of the named area, unless they are given.
  bool asks() const { return !run.presetflag && (run.allflag == runmode::perarea || (single() && !found)); }
  // Sets the limits of a handled line that is not asked, r, whose tag
  // Squish reads as merged. An area whose own limits with those given (the
  // group's answers, --set or a policy) would leave Keep not at least 2
  // below Number keeps its own, and note() then says so.
  void setlimits(sqcfg& r, const tagreading& merged);
  // What setlimits() has to say of the line it set last; empty mostly.
  const std::string& note() const { return said; }
  // Notes that the handled line r got its limits.
  void took(const sqcfg& r);

  // The single-area mode, with no line of the named area handled.
  bool notfound() const { return single() && !found; }
  // The lines that define the named area, why it was left alone (empty
  // when it was not), and tags that contain it.
  int definitions() const { return defined; }
  const std::string& notsquish() const { return whynot; }
  const std::vector<std::string>& suggestions() const { return like; }

 private:
  bool single() const { return run.allflag == runmode::single; }
  const runsettings& run;
  std::string tag;  // lower case
  // The single-area mode: whether the named area was met, the limits
  // answered for it, and what the closing text says of it.
  bool found = false;
  uint32_t foundlimits[3] = {0, 0, 0};
  int defined = 0;
  std::string whynot;
  std::vector<std::string> like;
  // The group mode: the limits each tag (lower case) got at its first line,
  // which its other lines get too.
  std::map<std::string, std::array<uint32_t, 3>> grouplimits;
  std::string said;  // setlimits()'s note
};

#endif
