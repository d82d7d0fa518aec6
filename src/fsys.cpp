/*
 * Splits and joins paths as plain text without asking the file system, so links and ".." stay as
 * written.
 */
#include "fsys.h"

namespace {

size_t lastseparator(const std::string& path) { return path.find_last_of(folderseparators); }

}  // namespace

std::string folderof(const std::string& path) {
  size_t slash = lastseparator(path);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  // "C:\a" gives "C:\", since "C:" alone means that drive's current folder.
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // a drive's root
  return path.substr(0, slash);
}

std::string nameof(const std::string& path) {
  size_t slash = lastseparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string infolder(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  // A folder such as "/" gets no second separator.
  if (!folder.empty() && folder.find_last_of(folderseparators) == folder.size() - 1) return folder + name;
  return folder + folderseparators[0] + name;
}
