#include "tempfiles.h"

#include "process.h"
#include "text.h"

namespace {

// Holds interrupts off for the life of the object.
struct interruptshold {
  interruptshold() { holdinterrupts(); }
  ~interruptshold() { releaseinterrupts(); }
};

std::string& mark() {
  static std::string m = ".morvil-";
  return m;
}

}  // namespace

namespace {

std::string hexof(uint64_t value, int digits) {
  const char hex[] = "0123456789abcdef";
  std::string out;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[value >> shift & 15];
  return out;
}

// Windows' names are the same in any case.
std::string folded(std::string name) {
  bool casefold = std::string(folderseparators).find('\\') != std::string::npos;
  return casefold ? lower(name) : name;
}

}  // namespace

std::string markof(filesystem& fs, const std::string& mainpath) {
  // The folder's identity is the same by every path that reaches it (a
  // bind mount, a linked folder) and no rename of the file in it changes
  // it; with the file's name it tells the configuration from every other.
  fileinfo folder;
  std::string why;
  if (fs.status(folderof(mainpath), folder, why) && folder.directory) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (char c : folded(nameof(mainpath))) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return ".morvil-" + hexof(folder.volume, 16) + hexof(folder.index, 16) + hexof(h, 16) + "-";
  }
  // A folder that cannot be looked at: its path stands for it.
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : folded(mainpath)) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return ".morvil-" + hexof(h, 8) + "-";
}

void marktemporaries(filesystem& fs, const std::string& mainpath) { mark() = markof(fs, mainpath); }

const std::string& tempmark() { return mark(); }

void tempfiles::registername(const std::string& name) {
  try {
    keeptemporary(name);
  } catch (...) {
    std::string why;
    fs.remove(name, why);
    throw;
  }
}

// A name is registered in the same held stretch in which it comes to be,
// so that an interrupt finds either no name or a registered one.
filesystem::handle tempfiles::createtemp(const std::string& folder, std::string& name, std::string& err) {
  interruptshold held;
  handle h = fs.createtemp(folder, name, err);
  if (h != nohandle && !name.empty()) registername(name);
  return h;
}

bool tempfiles::nametemp(handle h, const std::string& folder, std::string& name, std::string& err) {
  interruptshold held;
  bool unnamed = name.empty();
  if (!fs.nametemp(h, folder, name, err)) return false;
  if (unnamed) registername(name);
  return true;
}

// The hold also covers any placeholder name the system creates and removes
// to find a unique name for the link.
bool tempfiles::link(const std::string& from, const std::string& folder, std::string& name, std::string& err) {
  interruptshold held;
  bool ok = fs.link(from, folder, name, err);
  if (ok) registername(name);
  return ok;
}

bool tempfiles::rename(const std::string& from, const std::string& to, std::string& err) {
  if (!fs.rename(from, to, err)) return false;
  forgettemporary(from);
  return true;
}

bool tempfiles::remove(const std::string& path, std::string& err) {
  if (!fs.remove(path, err)) return false;
  forgettemporary(path);
  return true;
}

// After a swap the name from holds the file that was at to, a temporary
// file still.
bool tempfiles::exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) {
  if (!fs.exchange(from, to, swapped, err)) return false;
  if (!swapped) forgettemporary(from);
  return true;
}
