#include "swapcheck.h"

#include "cfgfiles.h"
#include "keep.h"
#include "fshelp.h"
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
    // The same file as just checked, whose bytes the check after the
    // publish compares again.
    if (link && !cfg.unchanged(i, why, stages.back(), nullptr, false)) return false;
  }
  return true;
}

bool swapcheck::placebackup(size_t n, const std::string& to, std::string& why) {
  if (!fs.rename(stages[n], to, why)) return false;
  // A backup that was already a second name of the file: the rename of one
  // name of a file onto another does nothing, and the staged name stays.
  fileinfo staged, placed;
  if (statusof(fs, stages[n], staged) && statusof(fs, to, placed) && staged.samefile(placed) &&
      !fs.remove(stages[n], why))
    return false;
  stages[n].clear();
  return true;
}

bool swapcheck::swapin(size_t i, std::string& temp, bool& edited, std::string& why, std::string& notes) {
  const std::string& target = cfg.files[i].target;
  // Where the backup is a second name of the file read, an edit in place
  // goes on into it, whose bytes checkbackups() compares; here the file's
  // identity, size and time serve. A copied backup has no such check
  // after, so the bytes are compared here.
  bool bytes = !linked[i];
  if (!cfg.unchanged(i, why, "", &edited, bytes)) return false;
  bool swapped = false;
  if (!fs.exchange(temp, target, swapped, why)) return false;
  if (swapped) {
    std::string reason;
    if (!cfg.unchanged(i, why, temp, &edited, bytes)) {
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
    bool differs = false;
    if (linked[i] && !cfg.unchanged(i, reason, cfg.files[i].target + ".bak", &differs)) {
      why = differs ? reason + ", and the edit is in " + cfg.files[i].bak + "; " + replaced + " was replaced"
                    : "cannot check that " + cfg.files[i].bak + " is the file read (" + reason + "); " + replaced +
                          " was replaced";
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
