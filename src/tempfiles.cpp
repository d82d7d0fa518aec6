#include "tempfiles.h"

#include "process.h"

namespace {

// Holds interrupts off for the life of the object.
struct interruptshold {
  interruptshold() { holdinterrupts(); }
  ~interruptshold() { releaseinterrupts(); }
};

}  // namespace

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
