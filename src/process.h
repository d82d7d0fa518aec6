// The process around a run: its standard streams, and what happens when the
// operator or the system interrupts it (SIGINT, SIGTERM, SIGHUP, SIGQUIT on
// POSIX; Ctrl-C, Ctrl-Break and the console's closing on Windows). An
// interrupt runs every cleanup hook (the terminal's settings are put back,
// the run's temporary files removed) and then ends the process: by the same
// signal on POSIX, with the status of a Ctrl-C exit on Windows. The systems'
// implementations live in process-posix.cpp and process-win32.cpp.
// The interrupt functions forward to a replaceable layer, so that a test can
// deliver an interrupt at a chosen moment.
#ifndef MORVIL_PROCESS_H
#define MORVIL_PROCESS_H

#include <string>
#include <vector>

// The words of the command line after the program's name, in UTF-8.
std::vector<std::string> programargs(int argc, char** argv);

// Opens any of the standard streams that is closed on the null device, so
// that no file the run opens can take its place.
void preparestreams();

// What the interrupt functions below do, each under the same name: the
// system's own, which process-posix.cpp and process-win32.cpp define. A
// test derives its own layer from it and puts that in use.
class processlayer {
 public:
  virtual ~processlayer() = default;
  virtual void catchinterrupts();
  virtual void atinterrupt(void (*hook)());
  virtual void holdinterrupts();
  virtual void releaseinterrupts();
  virtual void interruptnow();
  virtual void keeptemporary(const std::string& path);
  virtual void forgettemporary(const std::string& path);
};

inline processlayer*& replacedprocess() {
  static processlayer* layer = nullptr;
  return layer;
}
// The layer in use.
inline processlayer& currentprocess() {
  static processlayer system;
  processlayer* layer = replacedprocess();
  return layer ? *layer : system;
}
// Puts layer in use (the system's for nullptr) and returns the one it
// replaces, nullptr for the system's. Not while interrupts are held.
inline processlayer* useprocess(processlayer* layer) {
  processlayer* was = replacedprocess();
  replacedprocess() = layer;
  return was;
}

// Installs the interrupt handlers. Safe to call more than once.
inline void catchinterrupts() { currentprocess().catchinterrupts(); }
// A cleanup hook that an interrupt runs; it must be async-signal-safe.
inline void atinterrupt(void (*hook)()) { currentprocess().atinterrupt(hook); }

// Holds interrupts off until the matching release; the calls nest. One that
// arrives meanwhile is acted on at the outermost release.
inline void holdinterrupts() { currentprocess().holdinterrupts(); }
inline void releaseinterrupts() { currentprocess().releaseinterrupts(); }

// Acts on an interrupt now, as if SIGINT had arrived (Ctrl-C read as a key
// in raw mode). Does not return when the handlers are installed.
inline void interruptnow() { currentprocess().interruptnow(); }

// What an interrupt says on standard error once it has cleaned up, on a
// line of its own: "Interrupted: nothing was changed." until the run sets
// another. text must stay valid for the whole run (a literal).
void interruptnote(const char* text);

// Temporary files that an interrupt removes. The tempfiles layer over the
// file system registers the files it creates and forgets them once they
// are renamed or removed.
inline void keeptemporary(const std::string& path) { currentprocess().keeptemporary(path); }
inline void forgettemporary(const std::string& path) { currentprocess().forgettemporary(path); }

#endif
