/*
 * Guards a publish against concurrent edits by comparing files before, during and after their
 * replacement. prepare() must come first: it fills stages and sums by position in changed, but
 * linked by file index. placebackup() and discard() share stages, where an empty name leaves
 * nothing to remove.
 */
#include "swapcheck.h"

#include "cfgfiles.h"
#include "keep.h"
#include "pubhelp.h"

bool swapcheck::prepare(const std::vector<size_t>& changed, bool& notread, std::string& why, std::string& notes) {
  notread = true;
  for (size_t i : changed)
    if (!cfg.unchanged(i, why)) return false;
  // The backups are made under temporary names first, so that a failure
  // leaves every earlier backup as it was.
  // Each is known to discard() from the moment it has a name.
  linked.assign(cfg.files.size(), false);
  stages.clear();
  stages.reserve(changed.size());
  sums.assign(changed.size(), bytesum());
  for (size_t i : changed) {
    stages.emplace_back();
    bool link = false;
    std::string reason;
    if (!stagebackup(fs, cfg.files[i], stages.back(), link, sums[stages.size() - 1], reason, notes)) {
      notread = false;
      why = "cannot keep a backup of " + cfg.files[i].path + " (" + reason + "); nothing was changed";
      return false;
    }
    linked[i] = link;
    // notread is still true here, so a mismatch counts as a changed file, not a failed backup.
    if (link && !cfg.unchanged(i, why, stages.back())) return false;
  }
  return true;
}

bool swapcheck::placebackup(size_t n, const std::string& to, std::string& why) {
  if (!fs.rename(stages[n], to, why)) return false;
  // The slot stays, emptied, so that discard() skips the placed backup and later positions still
  // match.
  stages[n].clear();
  return true;
}

bool swapcheck::swapin(size_t i, std::string& temp, bool& edited, std::string& why, std::string& notes) {
  const std::string& target = cfg.files[i].target;
  if (!cfg.unchanged(i, why, "", &edited)) return false;
  bool swapped = false;
  if (!fs.exchange(temp, target, swapped, why)) return false;
  if (swapped) {
    std::string reason;
    // After a swap temp names the file that was at target, so an edit made since the first check
    // shows here.
    if (!cfg.unchanged(i, why, temp, &edited)) {
      if (!fs.exchange(temp, target, swapped, reason)) why += "; " + reason;
      return false;
    }
    removeown(fs, temp, notes);
  }
  temp.clear();
  return true;
}

bool swapcheck::checkbackups(const std::vector<size_t>& changed, const std::string& replaced, std::string& why) {
  for (size_t i : changed) {
    std::string reason;
    // A second name shows writes made late to the replaced file; a separate copy does not.
    if (linked[i] && !cfg.unchanged(i, reason, cfg.files[i].target + ".bak")) {
      why = reason + ", and the edit is in " + cfg.files[i].bak + "; " + replaced + " was replaced";
      return false;
    }
  }
  return true;
}

std::string swapcheck::discard() {
  std::string notes;
  for (const std::string& stage : stages)
    if (!stage.empty()) removeown(fs, stage, notes);
  stages.clear();
  return notes;
}
