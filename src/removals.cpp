#include "removals.h"

#include <map>

#include "sqbase.h"

namespace {

std::string triple(const baselimits& l) {
  return std::to_string(l.number) + " " + std::to_string(l.keep) + " " + std::to_string(l.days);
}

std::string unsent(uint64_t n) { return " (" + grouped(n) + " unsent)"; }

}  // namespace

std::string grouped(uint64_t n) {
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
  std::map<std::string, size_t> named;
  for (const setting& area : areas) {
    std::string sqd = findbase(fs, area.path, folder);
    if (sqd.empty()) continue;
    auto at = named.emplace(sqd, bases.size());
    if (at.second) bases.emplace_back(sqd, area);
    else bases[at.first->second].second = area;
  }
  std::string lines;
  removaltotals total;
  for (const auto& base : bases) {
    const setting& area = base.second;
    baselimits fresh{area.number, area.keep, area.days};
    baselook look = lookatbase(fs, base.first, fresh, now, &fresh);
    if (look.walk.state != basestate::ok && look.walk.state != basestate::inuse) continue;
    if (look.header == fresh) continue;
    std::string head = "morvil: " + area.tag + ": " + triple(fresh) + " (now " + triple(look.header) + "): ";
    if (!look.whole()) {
      lines += head + base.first + " is " + look.state() + ", not counted\n";
      continue;
    }
    const outlook& o = look.proposed;
    total.add(o);
    lines += head + "the next toss removes " + grouped(o.toss) + " of " + grouped(look.walk.chained) + " messages" +
             unsent(o.tossunsent) + ", the next pack " + grouped(o.pack) + unsent(o.packunsent) + "\n";
  }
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
