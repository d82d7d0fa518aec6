/*
 * Each rename is noted in two lists, one kept for good and one only until its folder's sync.
 * syncall() passes the folder of the first unsynced entry to sync(), which drops that folder's
 * entries, until none remain.
 */
#include "placements.h"

#include "fshelp.h"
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
    if (!samefolder(at->first, folder)) {
      ++at;
      continue;
    }
    names += (names.empty() ? "" : ", ") + at->second;
    ++count;
    // Dropped even when the sync failed, or the loop in syncall() would never end.
    at = unsynced.erase(at);
  }
  if (ok) return "";
  // The system's reason names the folder as it was given.
  if (reason.compare(0, folder.size() + 2, folder + ": ") == 0) reason.erase(0, folder.size() + 2);
  return names + (count == 1 ? " is" : " are") + " in place but may not survive a power loss (cannot sync " +
         (folder == "." ? std::string("the working folder") : folder) + ": " + reason + ")";
}

bool placements::samefolder(const std::string& a, const std::string& b) const {
  // With here "/w", "." matches "/w"; with here empty, only equal names match.
  return a == b || (!here.empty() && (a == "." ? here : a) == (b == "." ? here : b));
}

std::string placements::syncall() {
  std::string notes;
  bool elsewhere = false, inhere = false;
  for (const auto& at : unsynced) (at.first == "." ? inhere : elsewhere) = true;
  std::string why;
  // Only a mix of "." and other names needs the real path; without it, one folder may be synced
  // twice.
  if (inhere && elsewhere && here.empty() && !fs.resolve(".", here, why)) here.clear();
  // A copy of the folder's name: sync() erases the entry it is taken from.
  while (!unsynced.empty()) notes = joined(notes, sync(std::string(unsynced.front().first)));
  return notes;
}
