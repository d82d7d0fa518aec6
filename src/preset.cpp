/*
 * Reads a policy's rules and words the run's status line; loadpolicy() must fill the rules before
 * keepruled() asks ruleof() about each tag, since a policy without rules empties the group.
 */
#include "preset.h"

#include <algorithm>

#include "fshelp.h"
#include "limitrange.h"

bool loadpolicy(filesystem& fs, limitpolicy& policy, std::string& why) {
  filesystem::handle h = fs.openread(policy.path, why);
  if (h == filesystem::nohandle) return false;
  // One byte past the largest size tells a file that is too large.
  std::string text(maxpolicysize + 1, '\0');
  size_t size = 0;
  long got = 0;
  // A read may bring fewer bytes than asked, so the loop runs until 0, a failure or a full buffer;
  // got keeps which.
  while (size < text.size() && (got = fs.read(h, &text[size], text.size() - size, why)) > 0)
    size += static_cast<size_t>(got);
  closefile(fs, h);
  if (got < 0) return why = policy.path + ": " + why, false;
  if (size > maxpolicysize)
    return why = policy.path + ": larger than " + std::to_string(maxpolicysize) + " bytes; not a policy file", false;
  // Cuts the unread zero bytes, which readpolicy() would otherwise parse as text.
  text.resize(size);
  return readpolicy(text, policy.path, policy, why);
}

std::string presetpattern(const runsettings& run) {
  return run.allflag == runmode::group || run.allflag == runmode::single ? run.tag : "*";
}

void keepruled(const limitpolicy& policy, std::vector<std::string>& group) {
  // A rule of three '-' still matches, so its tags stay.
  group.erase(std::remove_if(group.begin(), group.end(),
                             [&](const std::string& tag) { return !policy.ruleof(tag); }),
              group.end());
}

std::string presetline(const runsettings& run, size_t areas) {
  std::string line = "\n\nSetting " + std::to_string(areas) + (areas == 1 ? " area" : " areas");
  if (run.allflag == runmode::policy) return line + " by the rules of " + run.policy.path + ".....";
  if (!run.groupsets[0] && !run.groupsets[1] && !run.groupsets[2]) return line + ": every limit as each area has it.....";
  const uint32_t values[3] = {run.num, run.kep, run.dys};
  const limitfield fields[3] = {limitfield::number, limitfield::keep, limitfield::days};
  for (int f = 0; f < 3; ++f) {
    line += std::string(f == 0 ? ": " : ", ") + limitname(fields[f]);
    // Whether the limit is set comes first, as 0 means removal only then: 500 set, Keep unset, 0
    // set gives "Number 500, Keep as each area has it, Days removed".
    line += !run.groupsets[f] ? " as each area has it" : values[f] == 0 ? " removed" : " " + std::to_string(values[f]);
  }
  return line + ".....";
}
