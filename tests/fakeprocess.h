// A process layer for tests, in use while it exists. An interrupt arrives
// when the test calls interrupt(); while the run holds interrupts it waits
// for the outermost release, as a blocked signal does. Acted upon, it does
// what the system's handler does: the hooks run and the temporary files go
// (those registered, and the fake file system's own, which the real file
// system registers itself). Then it notes what the files hold and ends the
// process: every later call on the file system fails.
#ifndef MORVIL_FAKEPROCESS_H
#define MORVIL_FAKEPROCESS_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fakefs.h"
#include "process.h"

class fakeprocess : public processlayer {
 public:
  explicit fakeprocess(fakefs& fs) : fs(fs), previous(useprocess(this)) {}
  ~fakeprocess() override { useprocess(previous); }
  fakeprocess(const fakeprocess&) = delete;
  fakeprocess& operator=(const fakeprocess&) = delete;

  void catchinterrupts() override {}
  void atinterrupt(void (*hook)()) override {
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
  }
  void holdinterrupts() override { ++holds; }
  void releaseinterrupts() override {
    if (holds > 0 && --holds == 0 && pending) act();
  }
  void interruptnow() override { interrupt(); }
  void keeptemporary(const std::string& path) override { temporaries.push_back(path); }
  void forgettemporary(const std::string& path) override {
    auto at = std::find(temporaries.begin(), temporaries.end(), path);
    if (at != temporaries.end()) temporaries.erase(at);
  }

  // An interrupt arrives now.
  void interrupt() {
    if (ended || pending) return;
    deliveredat = fs.calls;
    pending = true;
    if (holds == 0) act();
  }

  // The file-system calls made when the interrupt arrived and when it was
  // acted upon.
  int deliveredat = 0, actedat = 0;
  bool ended = false;
  // Only the registered temporaries go, as the real system's names for
  // the files made without one are not known to it otherwise.
  bool registeredonly = false;
  std::map<std::string, std::string> left;  // what the files held when the process ended

 private:
  void act() {
    pending = false;
    actedat = fs.calls;
    for (auto hook : hooks) hook();
    for (const std::string& path : temporaries) fs.files.erase(fakefs::full(path));
    for (const std::string& path : fs.temporaries())
      if (!registeredonly) fs.files.erase(path);
    left = fs.contents();
    ended = fs.ended = true;
  }

  fakefs& fs;
  processlayer* previous;
  std::vector<void (*)()> hooks;
  std::vector<std::string> temporaries;
  int holds = 0;
  bool pending = false;
};

#endif
