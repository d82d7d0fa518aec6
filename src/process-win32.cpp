#include "process.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "wintext.h"

namespace {

void (*hooks[4])() = {};
int hookcount = 0;

// The console's control handler runs on a thread of its own, so the list
// of temporary files and the holds are guarded.
CRITICAL_SECTION guard;
bool guardready = [] {
  InitializeCriticalSection(&guard);
  return true;
}();
std::vector<std::string> temporaries;
volatile LONG holds = 0;

// Ends the run as an interrupt does: the hooks, the temporary files, then
// the exit status Windows gives a program ended by Ctrl-C.
[[noreturn]] void endrun() {
  EnterCriticalSection(&guard);
  for (int i = 0; i < hookcount; ++i) hooks[i]();
  for (const std::string& name : temporaries) DeleteFileW(wide(name).c_str());
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

BOOL WINAPI oncontrol(DWORD) {
  // While the run publishes its files the interrupt waits, as long as
  // Windows lets it (a closed console window gives a few seconds).
  for (int waited = 0; holds > 0 && waited < 4000; waited += 10) Sleep(10);
  endrun();
}

}  // namespace

std::vector<std::string> programargs(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; words && i < count; ++i) args.push_back(narrow(words[i]));
  if (words) LocalFree(words);
  return args;
}

void preparestreams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : streams) {
    HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    HANDLE null = CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
  }
}

void processlayer::catchinterrupts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(oncontrol, TRUE);
}

void processlayer::atinterrupt(void (*hook)()) {
  EnterCriticalSection(&guard);
  if (std::find(hooks, hooks + hookcount, hook) == hooks + hookcount && hookcount < 4) hooks[hookcount++] = hook;
  LeaveCriticalSection(&guard);
}

void processlayer::holdinterrupts() { InterlockedIncrement(&holds); }

void processlayer::releaseinterrupts() {
  if (holds > 0) InterlockedDecrement(&holds);
}

void processlayer::interruptnow() { endrun(); }

void processlayer::keeptemporary(const std::string& path) {
  EnterCriticalSection(&guard);
  temporaries.push_back(path);
  LeaveCriticalSection(&guard);
}

void processlayer::forgettemporary(const std::string& path) {
  EnterCriticalSection(&guard);
  auto at = std::find(temporaries.begin(), temporaries.end(), path);
  if (at != temporaries.end()) temporaries.erase(at);
  LeaveCriticalSection(&guard);
}
