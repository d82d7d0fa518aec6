/*
 * Works out, before anything is set, how many messages new limits will take from the message
 * bases, and words the result for --diff or for the dialogue. Areas are first reduced to distinct
 * bases by file identity, so that two areas sharing a base do not count it twice. Each base is
 * then walked by lookatbase() under the new limits, and its proposed outlook either becomes a line
 * of its own or is added to a removaltotals. Only walks that are whole give counts. The group and
 * universal summary gathers its areas itself by reading the configuration, while the other
 * functions are handed theirs.
 */
#include "removals.h"

#include <map>
#include <set>

#include "cfgfiles.h"
#include "fshelp.h"
#include "sqbase.h"
#include "sqcfg.h"
#include "text.h"
#include "walk.h"

namespace {

std::string triple(const baselimits& l) {
  return std::to_string(l.number) + " " + std::to_string(l.keep) + " " + std::to_string(l.days);
}

std::string unsent(uint64_t n) { return " (" + grouped(n) + " unsent)"; }

// The base at sqd as one key whatever path names it (two paths, a link):
// its file's identity, or the path when it cannot be read.
std::pair<uint64_t, uint64_t> baseidentity(filesystem& fs, const std::string& sqd,
                                           std::map<std::string, uint64_t>& unknown) {
  fileinfo info;
  if (statusof(fs, sqd, info)) return {info.volume, info.index};
  // Keys of their own, below every identity the system gives.
  return {0, unknown.emplace(sqd, unknown.size()).first->second};
}

}  // namespace

std::string grouped(uint64_t n) {
  // A comma goes before a digit when the digits still to come are a multiple of three: in 1234
  // that is at i = 1, with three left. The test i > 0 keeps 123 from starting with one.
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void removaltotals::add(const outlook& o) {
  ++bases;
  toss += o.toss;
  tossunsent += o.tossunsent;
  pack += o.pack;
  packunsent += o.packunsent;
}

std::string removallines(filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                         std::time_t now) {
  // Each base once, at the first area that names it, with the limits the
  // last one gives it, as running the batch leaves it.
  std::vector<std::pair<std::string, setting>> bases;
  std::map<std::pair<uint64_t, uint64_t>, size_t> named;
  // Must outlive the loop: it gives the same unreadable path the same key each time, and different
  // paths different keys.
  std::map<std::string, uint64_t> unknown;
  for (const setting& area : areas) {
    std::string sqd = findbase(fs, area.path, folder);
    if (sqd.empty()) continue;
    // The map holds the base's place in bases, so a later area naming the same base overwrites the
    // setting there while the line keeps its first position.
    auto at = named.emplace(baseidentity(fs, sqd, unknown), bases.size());
    if (at.second) bases.emplace_back(sqd, area);
    else bases[at.first->second].second = area;
  }
  std::string lines;
  removaltotals total;
  for (const auto& base : bases) {
    const setting& area = base.second;
    baselimits fresh{area.number, area.keep, area.days};
    // The limits go in twice: the fifth argument is what fills look.proposed, which the counts
    // below are read from.
    baselook look = lookatbase(fs, base.first, fresh, now, &fresh);
    if (look.walk.state != basestate::ok && look.walk.state != basestate::inuse) continue;
    // The header already holds these limits, so the base gets no line and stays out of the total.
    if (look.header == fresh) continue;
    std::string head = "morvil: " + area.tag + ": " + triple(fresh) + " (now " + triple(look.header) + "): ";
    // The limits do change here, but a partial walk would give too low a count; the base is named
    // with its state and left out of the total.
    if (!look.whole()) {
      lines += head + base.first + " is " + look.state() + ", not counted\n";
      continue;
    }
    const outlook& o = look.proposed;
    total.add(o);
    lines += head + "the next toss removes " + grouped(o.toss) + " of " + grouped(look.walk.chained) + " messages" +
             unsent(o.tossunsent) + ", the next pack " + grouped(o.pack) + unsent(o.packunsent) + "\n";
  }
  // Empty only when no area led to a base. When bases were found but none changes, the total is
  // still written, with zeros.
  if (bases.empty()) return "";
  return lines + "morvil: the new limits remove " + grouped(total.toss) + " messages at the next toss" +
         unsent(total.tossunsent) + " and " + grouped(total.pack) + " at the next pack" + unsent(total.packunsent) +
         " in " + grouped(total.bases) + (total.bases == 1 ? " base\n" : " bases\n");
}

std::string tossline(const baselook& look) {
  if (!look.whole() || look.proposed.toss == 0) return "";
  return "    The next toss removes " + grouped(look.proposed.toss) + " of " + grouped(look.walk.chained) +
         " messages" + unsent(look.proposed.tossunsent) + "\n";
}

std::string holdsline(filesystem& fs, const std::string& folder, const std::string& areapath,
                      const baselimits& current, std::time_t now) {
  std::string sqd = findbase(fs, areapath, folder);
  if (sqd.empty()) return "";
  // Without a fifth argument only look.now is wanted: what the next toss removes under the limits
  // already in force.
  baselook look = lookatbase(fs, sqd, current, now);
  if (!look.whole()) return "";
  return "    The base holds " + grouped(look.walk.chained) + " messages; the next toss removes " +
         grouped(look.now.toss) + unsent(look.now.tossunsent) + "\n";
}

std::string newlimitsline(filesystem& fs, const std::string& folder, const std::string& areapath,
                          const baselimits& fresh, std::time_t now) {
  std::string sqd = findbase(fs, areapath, folder);
  return sqd.empty() ? "" : tossline(lookatbase(fs, sqd, fresh, now, &fresh));
}

// Works in three passes: it collects the matching areas with the limits they would get, drops
// repeated tags, then looks at each distinct base. The line is set only on success; on failure
// only why is.
bool summaryline(filesystem& fs, configfiles& cfg, areatags& tags, const runsettings& run, std::time_t now,
                 std::string& line, std::string& why) {
  bool group = run.allflag == runmode::group;
  const uint32_t given[3] = {run.num, run.kep, run.dys};
  std::vector<setting> areas;
  sqcfg r;
  // The areas the run gives limits: EchoArea lines read whole, never a
  // piece of a long line.
  auto each = [&](std::string_view text, lineplace where, bool piece) {
    if (!r.seeset(text)) return;
    // Called ahead of the filters below, so that tags meets every line seeset() accepts, including
    // pieces and areas outside the group.
    tagreading area = tags.of(r, where);
    if (piece || r.kind != areakind::echo) return;
    if (!area.squish() || (group && !tagmatches(run.tag, r.areatag))) return;
    // A group keeps each area's own value of a limit it does not set.
    const uint32_t own[3] = {area.number, area.keep, area.days};
    uint32_t l[3];
    // In a group run with --set 500,,30 an area whose own limits are 200, 20 and 10 comes out as
    // 500, 20 and 30. Outside a group the given values are taken as they are.
    for (int i = 0; i < 3; ++i) l[i] = !group || run.groupsets[i] ? given[i] : own[i];
    areas.push_back({r.areatag, r.areapath, l[0], l[1], l[2]});
  };
  if (!readlines(cfg, each, why)) return false;
  // A tag defined on several lines is one area, its base counted once.
  std::map<std::string, size_t> tagsmet;
  // The first line of a tag is the one kept, compared without regard to case, and the reading
  // order is preserved.
  std::vector<setting> once;
  for (const setting& a : areas)
    if (tagsmet.emplace(lower(a.tag), once.size()).second) once.push_back(a);
  removaltotals total;
  std::set<std::pair<uint64_t, uint64_t>> bases;
  std::map<std::string, uint64_t> unknown;
  for (const setting& a : once) {
    std::string sqd = findbase(fs, a.path, folderof(cfg.files[0].path));
    // Paths are taken from the folder of the main configuration, files[0], even for an area
    // defined in an included file. A base reached again is skipped, so it counts under the first
    // area that led to it.
    if (sqd.empty() || !bases.insert(baseidentity(fs, sqd, unknown)).second) continue;
    baselimits fresh{a.number, a.keep, a.days};
    baselook look = lookatbase(fs, sqd, fresh, now, &fresh);
    // Counts only bases that lose something, unlike removallines(), which counts each whole base
    // whose limits change.
    if (look.whole() && (look.proposed.toss > 0 || look.proposed.pack > 0)) total.add(look.proposed);
  }
  const char* names[3] = {"Number", "Keep", "Days"};
  std::string limitsgiven;
  // Gives for example "Number 500, Keep their own, Days 30".
  for (int i = 0; i < 3; ++i)
    limitsgiven += std::string(i ? ", " : "") + names[i] + " " +
                   (!group || run.groupsets[i] ? std::to_string(given[i]) : std::string("their own"));
  // The area count includes areas whose base was not found; the base count does not.
  line = "    " + grouped(once.size()) + (once.size() == 1 ? " area gets " : " areas get ") + limitsgiven +
         "; in " + grouped(total.bases) + (total.bases == 1 ? " base" : " bases") + "\n    the next toss removes " +
         grouped(total.toss) + " messages" + unsent(total.tossunsent) + ", the next pack " + grouped(total.pack) +
         unsent(total.packunsent) + "\n";
  return true;
}
