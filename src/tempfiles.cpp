#include "tempfiles.h"

#include "process.h"

namespace {

// Holds interrupts off for the life of the object.
struct interruptshold {
  interruptshold() { holdinterrupts(); }
  ~interruptshold() { releaseinterrupts(); }
};

}  // namespace

// The file is registered in the same held stretch in which it comes to be,
// so that an interrupt finds either no file or a registered one.
filesystem::handle tempfiles::createtemp(const std::string& folder, std::string& name, std::string& err) {
  interruptshold held;
  handle h = fs.createtemp(folder, name, err);
  if (h != nohandle) keeptemporary(name);
  return h;
}

// The hold also covers any placeholder name the system creates and removes
// to find a unique name for the link.
bool tempfiles::link(const std::string& from, const std::string& folder, std::string& name, std::string& err) {
  interruptshold held;
  bool ok = fs.link(from, folder, name, err);
  if (ok) keeptemporary(name);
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
