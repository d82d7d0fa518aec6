#include "apply.h"

#include <map>
#include <utility>

#include "basestep.h"
#include "console.h"
#include "limitrange.h"

namespace {

// Why Squish cannot be given the limits of area: a limit outside what its
// code handles, or Keep not far enough below Number. Empty when it can.
std::string unsafelimits(const setting& area) {
  const limitfield fields[3] = {limitfield::number, limitfield::keep, limitfield::days};
  const uint32_t values[3] = {area.number, area.keep, area.days};
  for (int f = 0; f < 3; ++f) {
    std::string why = limitrefusal(fields[f], values[f]);
    if (!why.empty()) return std::string(limitname(fields[f])) + " " + std::to_string(values[f]) + " refused: " + why;
  }
  return keepbelownumber(area.number, area.keep) ? "" : keepnumbernote(area.number, area.keep);
}

std::string three(uint32_t number, uint32_t keep, uint32_t days) {
  return std::to_string(number) + " " + std::to_string(keep) + " " + std::to_string(days);
}

void put(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int b = 0; b < size; ++b) bytes[at - limitsat + size_t(b)] = static_cast<char>(value >> (8 * b) & 0xff);
}

}  // namespace

std::vector<baseplan> planbases(filesystem& fs, const std::string& folder, const std::vector<setting>& areas) {
  std::vector<baseplan> bases;          // each .sqd file, as Squish opens it
  std::map<std::string, size_t> named;  // where in bases
  for (const setting& area : areas) {
    auto at = named.emplace(basefile(area.path, folder), bases.size());
    if (at.second) bases.emplace_back();
    bases[at.first->second].area = area;
  }
  for (baseplan& b : bases) {
    b.refused = unsafelimits(b.area);
    if (!b.refused.empty()) continue;
    b.state = lookbase(fs, b.area.path, folder, b.sqd, b.was);
    if (b.state != basestate::ok) continue;
    if (!readlimits(fs, b.sqd, b.old, b.why)) {
      b.state = basestate::ioerror;
      continue;
    }
    b.fresh = b.old;
    put(b.fresh, 12, b.area.keep, 4);
    put(b.fresh, 124, b.area.number, 4);
    put(b.fresh, 128, b.area.days, 2);
    b.planned = true;
  }
  return bases;
}

applyresult reportbases(console& con, const std::vector<baseplan>& bases, std::string& applied) {
  applyresult result;
  for (const baseplan& base : bases) {
    const setting& area = base.area;
    applied += area.tag + ": ";
    std::string said = base.refused;
    if (said.empty()) {
      if (base.state == basestate::missing) {
        // A new area's base is made by the tosser at its first message.
        ++result.notyet;
        applied += "no base yet (" + base.sqd + "); Squish makes it with the limits of squish.cfg\n";
        continue;
      }
      if (base.state == basestate::ok) {
        ++result.set;
        applied += three(area.number, area.keep, area.days) + " (was " +
                   three(base.was.number, base.was.keep, base.was.days) + ")\n";
        continue;
      }
      said = basestatenote(base.state, base.was);
      // A base found changed when it was to be set says so alone.
      if (said.empty() && base.state == basestate::notsquish && !base.why.empty()) said = base.why;
      if (said.empty())
        said = basestatename(base.state) +
               (base.state == basestate::ioerror && !base.why.empty() ? " (" + base.why + ")" : "");
    }
    ++result.failed;
    applied += said + "\n";
    con.report("morvil: " + area.tag + ": the base was not set: " + said);
  }
  applied += "Bases set: " + std::to_string(result.set) + "\n";
  return result;
}
