// The checks that keep an edit made while -w runs from being lost: each
// file the publish replaces is checked to be as it was read before its
// backup is staged (and the staged backup with it, where that is a second
// name of the file), once more right before its swap, and, where the
// system swaps two names, on the file the swap took out of place, which is
// swapped back when it is not the file read. After the publish each backup
// that is a second name is checked to be the file read.
#ifndef MORVIL_SWAPCHECK_H
#define MORVIL_SWAPCHECK_H

#include <string>
#include <vector>

#include "checksum.h"
#include "fsys.h"

class configfiles;

class swapcheck {
 public:
  swapcheck(filesystem& fs, configfiles& cfg) : fs(fs), cfg(cfg) {}

  // Checks the files changed of cfg and stages their backups
  // (stagebackup()), in order. False with why set: notread tells that a
  // file was not as read (or could not be looked at), else a backup could
  // not be staged. notes receives what of the run's own could not be
  // removed.
  bool prepare(const std::vector<size_t>& changed, bool& notread, std::string& why, std::string& notes);
  // Renames the backup staged n-th into its place, to. False with why set.
  bool placebackup(size_t n, const std::string& to, std::string& why);
  // Puts the new version of file i, at temp, in the file's place, checked
  // as above; temp is cleared once it is in place. False with why set:
  // edited tells that the file changed. notes as above.
  bool swapin(size_t i, std::string& temp, bool& edited, std::string& why, std::string& notes);
  // After the publish of the files changed: false with why set when a
  // file was edited in place after its swap, the edit then being in its
  // backup; replaced names the files replaced, for that message.
  bool checkbackups(const std::vector<size_t>& changed, const std::string& replaced, std::string& why);
  // The name the n-th backup is staged under, until it is placed; whether
  // file i's backup is a second name of it, else the sum of the n-th copy.
  const std::string& stage(size_t n) const { return stages[n]; }
  bool linkedbackup(size_t i) const { return linked[i]; }
  const bytesum& stagesum(size_t n) const { return sums[n]; }
  // Removes the staged backups still there; says what could not be
  // removed.
  std::string discard();

 private:
  filesystem& fs;
  configfiles& cfg;
  std::vector<std::string> stages;  // the backups staged and not yet renamed (empty once they are)
  std::vector<bool> linked;         // for each file: its backup is a second name of it
  std::vector<bytesum> sums;        // for each backup staged as a copy: its checksum
};

#endif
