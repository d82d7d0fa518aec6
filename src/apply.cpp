#include "apply.h"

#include <map>
#include <utility>

#include "console.h"
#include "limitrange.h"
#include "sqbase.h"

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

}  // namespace

applyresult applybases(console& con, filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                       std::string& applied) {
  std::vector<std::pair<std::string, setting>> bases;  // each .sqd file, as Squish opens it
  std::map<std::string, size_t> named;                 // where in bases
  for (const setting& area : areas) {
    std::string sqd = basefile(area.path, folder);
    auto at = named.emplace(sqd, bases.size());
    if (at.second) {
      bases.emplace_back(sqd, area);
    } else {
      bases[at.first->second].second = area;
    }
  }
  applyresult result;
  for (const auto& base : bases) {
    const setting& area = base.second;
    applied += area.tag + ": ";
    std::string said = unsafelimits(area);
    std::string sqd, why;
    baseheader was;
    basestate state = basestate::ok;
    if (said.empty()) {
      state = lookbase(fs, area.path, folder, sqd, was);
      if (state == basestate::missing) {
        // A new area's base is made by the tosser at its first message.
        ++result.notyet;
        applied += "no base yet (" + sqd + "); Squish makes it with the limits of squish.cfg\n";
        continue;
      }
      if (state == basestate::ok) state = setbase(fs, sqd, area.number, area.keep, area.days, was, why);
      if (state == basestate::ok) {
        ++result.set;
        applied += three(area.number, area.keep, area.days) + " (was " + three(was.number, was.keep, was.days) + ")\n";
        continue;
      }
      said = basestatenote(state, was);
      if (said.empty())
        said = basestatename(state) + (state == basestate::ioerror && !why.empty() ? " (" + why + ")" : "");
    }
    ++result.failed;
    applied += said + "\n";
    con.report("morvil: " + area.tag + ": the base was not set: " + said);
  }
  applied += "Bases set: " + std::to_string(result.set) + "\n";
  return result;
}
