#include "placements.h"

#include "pubhelp.h"

void placements::reserve(size_t count) {
  inplace.reserve(count);
  unsynced.reserve(count);
}

void placements::placed(const std::string& folder, const std::string& name) {
  unsynced.emplace_back(folder, name);
  inplace.push_back(name);
}

std::string placements::sync(const std::string& folder) {
  std::string reason, names;
  bool ok = fs.syncfolder(folder, reason);
  size_t count = 0;
  for (auto at = unsynced.begin(); at != unsynced.end();) {
    if (at->first != folder) {
      ++at;
      continue;
    }
    names += (names.empty() ? "" : ", ") + at->second;
    ++count;
    at = unsynced.erase(at);
  }
  if (ok) return "";
  // The system's reason names the folder as it was given.
  if (reason.compare(0, folder.size() + 2, folder + ": ") == 0) reason.erase(0, folder.size() + 2);
  return names + (count == 1 ? " is" : " are") + " in place but may not survive a power loss (cannot sync " +
         (folder == "." ? std::string("the working folder") : folder) + ": " + reason + ")";
}

std::string placements::syncall() {
  std::string notes;
  while (!unsynced.empty()) notes = joined(notes, sync(unsynced.front().first));
  return notes;
}
