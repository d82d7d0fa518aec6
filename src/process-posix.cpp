#include "process.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

const int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void (*hooks[4])() = {};
int hookcount = 0;

// Changed only while interrupts are held, so the handler never sees them
// half changed.
std::vector<std::string> temporaries;

int holds = 0;
sigset_t previousmask;

const char* volatile note = "Interrupted: nothing was changed.";

// Holds interrupts off for the life of the object.
struct held {
  processlayer& layer;
  explicit held(processlayer& p) : layer(p) { layer.holdinterrupts(); }
  ~held() { layer.releaseinterrupts(); }
};

void removetemporaries() {
  for (const std::string& name : temporaries) ::unlink(name.c_str());
}

void saynote() {
  const char* text = note;
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(2, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
  if (::write(2, "\n", 1) < 0) return;
}

void onsignal(int sig) {
  for (int i = 0; i < hookcount; ++i) hooks[i]();
  removetemporaries();
  saynote();
  std::signal(sig, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, sig);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  std::raise(sig);
}

}  // namespace

std::vector<std::string> programargs(int argc, char** argv) { return {argv + 1, argv + argc}; }

void preparestreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
}

void interruptnote(const char* text) { note = text; }

void processlayer::catchinterrupts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A closed pipe on standard output is reported as a failed write, not
  // taken as a reason to end the run half way.
  std::signal(SIGPIPE, SIG_IGN);
  for (int sig : caught) {
    // A signal the process was started to ignore (nohup's SIGHUP) stays
    // ignored: whoever started it asked for that.
    struct sigaction was;
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = onsignal;
    sigemptyset(&act.sa_mask);
    for (int other : caught) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}

void processlayer::atinterrupt(void (*hook)()) {
  holdinterrupts();
  if (std::find(hooks, hooks + hookcount, hook) == hooks + hookcount && hookcount < 4)
    hooks[hookcount++] = hook;
  releaseinterrupts();
}

void processlayer::holdinterrupts() {
  if (holds++ > 0) return;
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig : caught) sigaddset(&mask, sig);
  sigprocmask(SIG_BLOCK, &mask, &previousmask);
}

void processlayer::releaseinterrupts() {
  if (holds == 0 || --holds > 0) return;
  sigprocmask(SIG_SETMASK, &previousmask, nullptr);
}

void processlayer::interruptnow() { std::raise(SIGINT); }

// The hold is released also when the list cannot grow (out of memory).
void processlayer::keeptemporary(const std::string& path) {
  held hold(*this);
  temporaries.push_back(path);
}

void processlayer::forgettemporary(const std::string& path) {
  held hold(*this);
  auto at = std::find(temporaries.begin(), temporaries.end(), path);
  if (at != temporaries.end()) temporaries.erase(at);
}
