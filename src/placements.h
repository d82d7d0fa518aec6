// What a publish has put in place: every name renamed into a folder, and
// the folders that have not been synced since, so that the publish can make
// its renames durable, each folder by one sync however it was named (the
// working folder is "." and the folder of a file of the configuration at
// once), and say which files are at risk when a folder cannot be synced,
// or which were in place when it stopped.
#ifndef MORVIL_PLACEMENTS_H
#define MORVIL_PLACEMENTS_H

#include <string>
#include <utility>
#include <vector>

#include "fsys.h"

class placements {
 public:
  explicit placements(filesystem& fs) : fs(fs) {}

  // Room for count names, so that noting them needs no memory.
  void reserve(size_t count);
  // Notes that name, as the operator knows it, was renamed into folder.
  void placed(const std::string& folder, const std::string& name);
  // Syncs every folder a name was renamed into since its last sync: empty,
  // or, for each folder that cannot be synced, which names renamed into
  // it are in place but may not survive a power loss, and why.
  std::string syncall();
  // Every name put in place, in order.
  const std::vector<std::string>& names() const { return inplace; }

 private:
  std::string sync(const std::string& folder);
  bool samefolder(const std::string& a, const std::string& b) const;

  filesystem& fs;
  std::string here;  // the working folder's real path, once needed (empty when it cannot be told)
  std::vector<std::pair<std::string, std::string>> unsynced;  // (folder, name), renamed since its folder's sync
  std::vector<std::string> inplace;
};

#endif
