/*
 * Works in two passes: the first folds the areas into one entry per base, in the order of first
 * naming, and the second tries each entry's base and writes its result line. No base is set before
 * the folding is done, so a repeated base goes straight to its last limits.
 */
#include "apply.h"

#include <map>
#include <utility>

#include "console.h"
#include "sqbase.h"

bool applybases(console& con, filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                std::string& applied) {
  std::vector<std::pair<std::string, setting>> bases;  // each .sqd file, or each path without one
  std::map<std::string, size_t> named;                 // where in bases
  for (const setting& area : areas) {
    std::string sqd = findbase(fs, area.path, folder);
    // A path without an .sqd file gets a leading newline, to keep its key apart from the file
    // names.
    auto at = named.emplace(sqd.empty() ? "\n" + area.path : sqd, bases.size());
    if (at.second) {
      bases.emplace_back(sqd, area);
    } else {
      bases[at.first->second].second = area;
    }
  }
  int set = 0;
  for (const auto& base : bases) {
    const std::string& sqd = base.first;
    const setting& area = base.second;
    std::string why;
    baseheader was;
    basestate state = sqd.empty() ? basestate::missing : setbase(fs, sqd, area.number, area.keep, area.days, was, why);
    applied += area.tag + ": ";
    if (state == basestate::ok) {
      ++set;
      applied += std::to_string(area.number) + " " + std::to_string(area.keep) + " " + std::to_string(area.days) +
                 " (was " + std::to_string(was.number) + " " + std::to_string(was.keep) + " " +
                 std::to_string(was.days) + ")\n";
    } else {
      std::string said = basestatename(state) + (state == basestate::ioerror && !why.empty() ? " (" + why + ")" : "");
      applied += said + "\n";
      con.report("morvil: " + area.tag + ": the base was not set: " + said);
    }
  }
  applied += "Bases set: " + std::to_string(set) + "\n";
  // Missing bases count in size(), so a single one makes the result false.
  return set == static_cast<int>(bases.size());
}
