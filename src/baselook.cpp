#include "baselook.h"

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
  // The header is read before the walk, for the limits the rules need;
  // the walk reads it again and says whether it changed meanwhile.
  baseheader first;
  if (readbase(fs, sqd, first) != basestate::ok) {
    look.walk = walkbase(fs, sqd, nullptr);
    return look;
  }
  look.header = {first.number, first.keep, first.days};
  uint32_t count = first.messages;
  forecast current(tosslimits(configured, look.header), look.header, count, packcutoff(look.header.days, now));
  // After the toss the header holds what the tosser wrote into it.
  baselimits after = newlimits ? tosslimits(*newlimits, look.header) : baselimits{};
  forecast fresh(after, after, count, packcutoff(after.days, now));
  look.walk = walkbase(fs, sqd, [&](const walkedmessage& m) {
    current.see(m);
    if (newlimits) fresh.see(m);
    look.unsent += unsentlocal(m.attributes);
  });
  look.now = current.result();
  if (newlimits) look.proposed = fresh.result();
  if (look.walk.state == basestate::ok && look.walk.header.messages != count) look.walk.state = basestate::inuse;
  if (look.whole() && !look.walk.index) {
    lostattoss(look.now, look);
    lostattoss(look.proposed, look);
  }
  return look;
}
