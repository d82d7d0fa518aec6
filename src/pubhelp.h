// Small helpers the publishing rooms share: how they word what they report
// (two notes as one, a file of the run's own that could not be removed, a
// temporary file that may have no name yet), and the permission bits of a
// file being published.
#ifndef MORVIL_PUBHELP_H
#define MORVIL_PUBHELP_H

#include <string>

#include "fsys.h"

// Two notes as one.
inline std::string joined(const std::string& first, const std::string& second) {
  return first.empty() ? second : second.empty() ? first : first + "; " + second;
}

// Removes path, a file of the run's own, and adds to notes when it cannot.
inline void removeown(filesystem& fs, const std::string& path, std::string& notes) {
  std::string why;
  if (!fs.remove(path, why)) notes = joined(notes, "cannot remove " + why);
}

// How messages name a temporary file in folder: by its name, or where it
// has none yet by its folder.
inline std::string tempnote(const std::string& temp, const std::string& folder) {
  if (!temp.empty()) return temp;
  return folder == "." ? std::string("a temporary file in the working folder") : "a temporary file in " + folder;
}

// Gives the open file h the permission bits mode, leaving its owner. False
// with why set.
inline bool copymode(filesystem& fs, filesystem::handle h, uint32_t mode, std::string& why) {
  fileinfo own;
  if (!fs.status(h, own, why)) return false;
  own.mode = mode;
  return fs.copyattributes(h, own, why);
}

#endif
