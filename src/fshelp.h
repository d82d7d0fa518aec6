// File-system calls whose failure the caller has nothing to say about: the
// clean-up after a failure already reported, and a look at a name where
// "cannot tell" and "no" lead to the same step.
#ifndef MORVIL_FSHELP_H
#define MORVIL_FSHELP_H

#include <string>

#include "fsys.h"

// Removes path, if it can.
inline void discardfile(filesystem& fs, const std::string& path) {
  std::string why;
  fs.remove(path, why);
}

// Closes h, if it can.
inline void closefile(filesystem& fs, filesystem::handle h) {
  std::string why;
  fs.close(h, why);
}

// Flushes h to the disk, if it can.
inline void syncfile(filesystem& fs, filesystem::handle h) {
  std::string why;
  fs.sync(h, why);
}

// What path is; false when it cannot be told, for whatever reason.
inline bool statusof(filesystem& fs, const std::string& path, fileinfo& info) {
  std::string why;
  return fs.status(path, info, why);
}

// Gives from a second, temporary name in folder, if the system allows one.
inline bool trylink(filesystem& fs, const std::string& from, const std::string& folder, std::string& name) {
  std::string why;
  return fs.link(from, folder, name, why);
}

#endif
