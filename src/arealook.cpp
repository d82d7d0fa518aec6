/*
 * Goes through the configuration's lines once, with tags merged beforehand, and sorts them into
 * counts. The counts are added to look without clearing it, so the caller passes a fresh one. Its
 * offered total suits bearings, which numbers the screens, and its kinds go to matchedkinds(),
 * which puts them in words.
 */
#include "arealook.h"

#include <set>

#include "cfgfiles.h"
#include "settings.h"
#include "sqcfg.h"
#include "tags.h"
#include "text.h"
#include "walk.h"

namespace {

std::string counted(int n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool lookareas(configfiles& cfg, areatags& tags, const std::string& pattern, arealook& look, std::string& why) {
  sqcfg r;
  std::set<std::string> matched;  // lower case
  std::string toolong;
  auto kind = [&](const std::string& tag, const tagreading& merged) {
    // The insert stands last, so only matching tags enter the set, and a tag on several lines
    // counts once.
    if (pattern.empty() || !tagmatches(pattern, tag) || !matched.insert(lower(tag)).second) return;
    if (merged.passthru) {
      ++look.passthru;
    } else if (merged.type == basetype::squish) {
      ++look.squish;
    } else if (merged.type == basetype::msg) {
      ++look.msg;
    } else {
      ++look.other;
    }
  };
  // The dialogue offers an EchoArea line that Squish reads whole, once,
  // where its file is first read; the other lines count in their tags.
  auto each = [&](std::string_view line, lineplace where, bool piece) {
    if (!r.seeset(line)) return;
    ++look.arealines;
    tagreading merged = tags.of(r, where);
    if (merged.squish() && r.kind == areakind::echo && !piece && where.visit == 0 && r.fits(toolong)) ++look.offered;
    if (r.kind == areakind::echo) kind(r.areatag, merged);
  };
  return readlines(cfg, each, why);
}

std::string bearings::next(bool said) {
  // Counted before the return, so that a later screen that is announced still has its right
  // number.
  ++shown;
  if (!said || offered == 0) return "";
  return "Area " + std::to_string(shown) + " of " + std::to_string(offered);
}

std::string matchedkinds(const arealook& look) {
  std::string words;
  auto part = [&](int n, const std::string& one, const std::string& many) {
    if (n == 0) return;
    words += (words.empty() ? "" : ", ") + counted(n, one, many);
  };
  part(look.msg, "*.MSG area", "*.MSG areas");
  part(look.passthru, "pass-through area", "pass-through areas");
  part(look.other, "area of another kind", "areas of another kind");
  // Only the last comma becomes "and", as in "2 *.MSG areas, 1 pass-through area and 3 areas of
  // another kind"; a single part has no comma and stays as it is.
  size_t last = words.rfind(", ");
  if (last != std::string::npos) words.replace(last, 2, " and ");
  return "matches " + words;
}
