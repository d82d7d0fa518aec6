#include "areachoice.h"

#include "limitrange.h"
#include "text.h"

namespace {

const size_t maxsuggestions = 5;

// equalnocase() matches at a position and would accept a longer tag, hence the sizes.
bool sametag(const std::string& tag, const std::string& lowered) {
  return tag.size() == lowered.size() && equalnocase(tag, 0, lowered);
}

}  // namespace

bool areachoice::leftalone(const std::string& areatag, const tagreading& merged) {
  bool named = single() && sametag(areatag, tag);
  if (single() && !named) {
    if (!tag.empty() && containsnocase(areatag, tag) && like.size() < maxsuggestions) like.push_back(areatag);
    return true;
  }
  if (run.allflag == runmode::group && !tagmatches(run.tag, areatag)) return true;
  if (run.allflag == runmode::policy && !run.policy.ruleof(areatag)) return true;
  if (!merged.squish()) {
    if (named && whynot.empty())
      whynot = (merged.passthru                     ? std::string("is a pass-through area")
                : merged.type == basetype::unknown ? std::string("is of a kind Morvil does not know")
                                                   : std::string("is a ") + basetypename(merged.type) + " area") +
               ", not a Squish message base";
    return true;
  }
  return false;
}

void areachoice::unreadable(const std::string& areatag) {
  if (single() && sametag(areatag, tag) && whynot.empty()) whynot = "has a line that Squish cannot read whole";
}

// In the group mode a tag defined on several lines is one area: every line
// gets what the first got, the limits the operator set and for the others
// what Squish reads for the tag. So do the areas of a policy, by their
// rule, and those of limits given by --set that keep some of their own.
// Where the area's own Keep or Number with those given would leave Keep
// not at least 2 below Number, the area keeps its own limits.
void areachoice::setlimits(sqcfg& r, const tagreading& merged) {
  said.clear();
  if (run.everylimit()) return r.univset(run.num, run.kep, run.dys);
  if (single() && found) return r.univset(foundlimits[0], foundlimits[1], foundlimits[2]);
  auto first = grouplimits.find(lower(r.areatag));
  if (first != grouplimits.end()) return r.univset(first->second[0], first->second[1], first->second[2]);
  const bool* sets = run.groupsets;
  const uint32_t given[3] = {run.num, run.kep, run.dys};
  const uint32_t* values = given;
  if (run.allflag == runmode::policy) {
    const limitrule* rule = run.policy.ruleof(r.areatag);
    sets = rule->sets, values = rule->values;
  }
  uint32_t number = sets[0] ? values[0] : merged.number, keep = sets[1] ? values[1] : merged.keep;
  if (keepbelownumber(number, keep) || (!sets[0] && !sets[1])) {
    r.univset(number, keep, sets[2] ? values[2] : merged.days);
  } else {
    said = r.areatag + ": " + keepnumbernote(number, keep) + "; the limits are left as they were";
    r.univset(merged.number, merged.keep, merged.days);
  }
  grouplimits[lower(r.areatag)] = {r.number, r.keep, r.days};
}

void areachoice::took(const sqcfg& r) {
  if (!single()) return;
  if (!found) foundlimits[0] = r.number, foundlimits[1] = r.keep, foundlimits[2] = r.days;
  found = true;
  ++defined;
}
