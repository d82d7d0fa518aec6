#include "arealook.h"

#include <set>

#include "cfgfiles.h"
#include "dostext.h"
#include "linescan.h"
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
  auto each = [&](std::string_view line, lineplace where) {
    if (!r.seeset(line)) return;
    ++look.arealines;
    tagreading merged = tags.of(r, where);
    if (merged.squish() && r.fits(toolong)) ++look.offered;
    kind(r.areatag, merged);
  };
  // A line too long for Squish is no screen of the dialogue, but it is one
  // of its tag's lines.
  auto eachcut = [&](std::string_view head, dosreader& reader, lineplace where) {
    linescan scan;
    scan.feed(head);
    for (std::string_view piece; reader.more(piece);) scan.feed(piece);
    scan.finish();
    if (!scan.isarea()) return;
    ++look.arealines;
    kind(scan.tag, tags.of(scan, where));
  };
  return readlines(cfg, each, why, eachcut);
}

std::string bearings::next(bool said) {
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
  size_t last = words.rfind(", ");
  if (last != std::string::npos) words.replace(last, 2, " and ");
  return "matches " + words;
}
