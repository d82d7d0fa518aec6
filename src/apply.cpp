#include "apply.h"

#include <map>
#include <utility>

#include "basestep.h"
#include "console.h"

namespace {

void put(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int b = 0; b < size; ++b) bytes[at - limitsat + size_t(b)] = static_cast<char>(value >> (8 * b) & 0xff);
}

}  // namespace

std::vector<baseplan> planbases(filesystem& fs, const std::string& folder, const std::vector<setting>& areas) {
  std::vector<baseplan> bases;          // each .sqd file, or each path without one
  std::map<std::string, size_t> named;  // where in bases
  for (const setting& area : areas) {
    std::string sqd = findbase(fs, area.path, folder);
    auto at = named.emplace(sqd.empty() ? "\n" + area.path : sqd, bases.size());
    if (at.second) {
      bases.emplace_back();
      bases.back().sqd = sqd;
    }
    bases[at.first->second].area = area;
  }
  for (baseplan& b : bases) {
    if (b.sqd.empty()) continue;
    b.state = readbase(fs, b.sqd, b.was);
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

bool reportbases(console& con, const std::vector<baseplan>& bases, std::string& applied) {
  size_t set = 0;
  for (const baseplan& base : bases) {
    const setting& area = base.area;
    applied += area.tag + ": ";
    if (base.state == basestate::ok) {
      ++set;
      applied += std::to_string(area.number) + " " + std::to_string(area.keep) + " " + std::to_string(area.days) +
                 " (was " + std::to_string(base.was.number) + " " + std::to_string(base.was.keep) + " " +
                 std::to_string(base.was.days) + ")\n";
    } else {
      // A base found changed when it was to be set says so alone.
      std::string said = base.state == basestate::notsquish && !base.why.empty() ? base.why
                         : basestatename(base.state) +
                               (base.state == basestate::ioerror && !base.why.empty() ? " (" + base.why + ")" : "");
      applied += said + "\n";
      con.report("morvil: " + area.tag + ": the base was not set: " + said);
    }
  }
  applied += "Bases set: " + std::to_string(set) + "\n";
  return set == bases.size();
}
