#include "baselook.h"

#include <optional>

namespace {

// A base without its index is made afresh, empty, by the next toss: every
// message in it goes.
void lostattoss(outlook& out, const baselook& look) {
  out.toss = look.walk.chained;
  out.tossunsent = look.unsent;
}

}  // namespace

std::string baselook::state() const {
  if (walk.state != basestate::ok) return basestatename(walk.state);
  if (!walk.broken.empty()) return "broken";
  if (!walk.index) return "no index";
  if (walk.shortindex()) return "short index";
  if (!walk.refusal().empty()) return "refused";
  return "whole";
}

baselook lookatbase(filesystem& fs, const std::string& sqd, const baselimits& configured, std::time_t now,
                    const baselimits* newlimits) {
  baselook look;
  std::optional<forecast> current, fresh;
  auto start = [&](const walkheader& h) {
    look.header = {h.number, h.keep, h.days};
    current.emplace(tosslimits(configured, look.header), look.header, h.messages, packcutoff(h.days, now));
    // Set as setsq.bat or --apply sets them, the new limits are the
    // header's, and the tosser's.
    if (newlimits)
      fresh.emplace(tosslimits(*newlimits, *newlimits), *newlimits, h.messages, packcutoff(newlimits->days, now));
  };
  look.walk = walkbase(
      fs, sqd,
      [&](const walkedmessage& m) {
        current->see(m);
        if (fresh) fresh->see(m);
        look.unsent += unsentlocal(m.attributes);
      },
      start);
  if (current) look.now = current->result();
  if (fresh) look.proposed = fresh->result();
  if (look.whole() && !look.walk.index) {
    lostattoss(look.now, look);
    lostattoss(look.proposed, look);
  }
  return look;
}
