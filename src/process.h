// The process around a run: its standard streams, and what happens when the
// operator or the system interrupts it (SIGINT, SIGTERM, SIGHUP, SIGQUIT on
// POSIX; Ctrl-C, Ctrl-Break and the console's closing on Windows). An
// interrupt runs every cleanup hook (the terminal's settings are put back,
// the run's temporary files removed) and then ends the process: by the same
// signal on POSIX, with the status of a Ctrl-C exit on Windows. The systems'
// implementations live in process-posix.cpp and process-win32.cpp.
#ifndef MORVIL_PROCESS_H
#define MORVIL_PROCESS_H

#include <string>
#include <vector>

// The words of the command line after the program's name, in UTF-8.
std::vector<std::string> programargs(int argc, char** argv);

// Opens any of the standard streams that is closed on the null device, so
// that no file the run opens can take its place.
void preparestreams();

// Installs the interrupt handlers. Safe to call more than once.
void catchinterrupts();
// A cleanup hook that an interrupt runs; it must be async-signal-safe.
void atinterrupt(void (*hook)());

// Holds interrupts off until the matching release; the calls nest. One that
// arrives meanwhile is acted on at the outermost release.
void holdinterrupts();
void releaseinterrupts();

// Acts on an interrupt now, as if SIGINT had arrived (Ctrl-C read as a key
// in raw mode). Does not return when the handlers are installed.
void interruptnow();

// Temporary files that an interrupt removes. The file system registers the
// files it creates and forgets them once they are renamed or removed.
void keeptemporary(const std::string& path);
void forgettemporary(const std::string& path);

#endif
