// The two ways of the pass's rewrite for a run that gives every area the
// same limits, held against each other: fastline's, and sqcfg's as the pass
// takes it. Shared by the unit test and the fuzz target.
#ifndef MORVIL_TWOWAYS_H
#define MORVIL_TWOWAYS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fastline.h"
#include "sqcfg.h"

// Compares the ways on line with the limits n, k, d, in the line's own
// layout or with canonical in the fixed one: nullptr when they give the
// same bytes, else what differs. taken receives fastline's verdict.
inline const char* waysdiffer(std::string_view line, uint32_t n, uint32_t k, uint32_t d, fastline::verdict& taken,
                              bool canonical = false) {
  fastline fast(n, k, d, canonical);
  taken = fast.see(line);
  if (taken == fastline::verdict::general) return nullptr;
  // The general way copies a line that is no EchoArea line (the universal
  // mode leaves the other area keywords alone) or not a Squish area, and
  // reports one that breaks Squish's limits.
  sqcfg r;
  bool copied = !r.seeset(line) || r.kind != areakind::echo || r.passthru || r.type != basetype::squish;
  if (taken == fastline::verdict::copied) return copied ? nullptr : "copied, but sqcfg rewrites it or reports it";
  if (copied) return "rewritten, but sqcfg copies it";
  std::array<uint32_t, 3> was = {r.number, r.keep, r.days};
  if (fast.was != was) return "the line's own limits differ";
  std::string area, why;
  r.univset(n, k, d);
  // As the pass writes it: a line whose limits stay as it stands.
  bool same = was == std::array<uint32_t, 3>{n, k, d};
  bool fits = canonical ? r.arealine(area, why) : same ? (area.assign(line), true) : r.keptline(line, area, why);
  if (!r.fits(why) || !fits) return "rewritten, but sqcfg reports it";
  std::string fastarea(fast.arealength(), '\0'), fastbatch(fast.setlength(), '\0');
  if (fast.arealine(&fastarea[0]) != fastarea.data() + fastarea.size()) return "area line not of its length";
  if (fast.sqsetline(&fastbatch[0]) != fastbatch.data() + fastbatch.size()) return "SQSET line not of its length";
  if (fastarea != area) return "area lines differ";
  if (fastbatch != r.sqsetline()) return "SQSET lines differ";
  if (fast.tag != r.areatag || fast.path != r.areapath) return "tag or path differs";
  return nullptr;
}

#endif
