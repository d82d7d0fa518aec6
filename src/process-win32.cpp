#include "process.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "wintext.h"

namespace {

void (*hooks[4])() = {};
int hookcount = 0;

// The console's control handler runs on a thread of its own, so the list
// of temporary files and the holds are guarded, and a release wakes the
// handler that waits for it.
CRITICAL_SECTION guard;
CONDITION_VARIABLE released;
bool guardready = [] {
  InitializeCriticalSection(&guard);
  InitializeConditionVariable(&released);
  return true;
}();
std::vector<std::string> temporaries;
long holds = 0;
const char* volatile note = "Interrupted: nothing was changed.";

// Ends the run as an interrupt does: the hooks, the temporary files, then
// the exit status Windows gives a program ended by Ctrl-C.
[[noreturn]] void endrun() {
  EnterCriticalSection(&guard);
  for (int i = 0; i < hookcount; ++i) hooks[i]();
  for (const std::string& name : temporaries) DeleteFileW(wide(name).c_str());
  const char* text = note;
  DWORD n = 0;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  WriteFile(err, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
  WriteFile(err, "\n", 1, &n, nullptr);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// While the run publishes its files the interrupt waits for the end of it,
// however long that takes. Only a closed console window does not wait:
// Windows ends the process a few seconds after it, whatever the handler
// does.
BOOL WINAPI oncontrol(DWORD) {
  EnterCriticalSection(&guard);
  while (holds > 0) SleepConditionVariableCS(&released, &guard, INFINITE);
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

void interruptnote(const char* text) { note = text; }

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

void processlayer::holdinterrupts() {
  EnterCriticalSection(&guard);
  ++holds;
  LeaveCriticalSection(&guard);
}

void processlayer::releaseinterrupts() {
  EnterCriticalSection(&guard);
  if (holds > 0 && --holds == 0) WakeAllConditionVariable(&released);
  LeaveCriticalSection(&guard);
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
