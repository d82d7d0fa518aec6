#include "termconsole.h"

#include <windows.h>

#include "process.h"
#include "wintext.h"

namespace {

// The console input's mode while a key or an answer is read raw, for the
// interrupt to put back.
HANDLE rawin = INVALID_HANDLE_VALUE;
DWORD savedmode = 0;
volatile bool rawon = false;

void restoreconsole() {
  if (rawon) SetConsoleMode(rawin, savedmode);
  rawon = false;
}

// Whether the last text written to standard output ended in the middle of
// a line, such as a prompt: an interrupt ends that line, so that what it
// says stands on a line of its own.
HANDLE outhandle = INVALID_HANDLE_VALUE;
volatile bool midline = false;

void oninterrupt() {
  restoreconsole();
  DWORD n = 0;
  if (midline && outhandle != INVALID_HANDLE_VALUE && WriteFile(outhandle, "\n", 1, &n, nullptr)) midline = false;
}

bool isconsole(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

// Writes text to h: as characters on a console, as bytes elsewhere.
bool writeto(HANDLE h, bool console, const std::string& text) {
  if (console) {
    std::wstring w = wide(text);
    DWORD n = 0;
    return w.empty() || WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD n = 0;
    if (!WriteFile(h, p, static_cast<DWORD>(left), &n, nullptr) || n == 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// A timer that wakes within the millisecond rather than at the clock's next
// tick (15.6 ms); older systems refuse the flag.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x2
#endif

bool modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_LWIN ||
         key == VK_RWIN || key == VK_NUMLOCK || key == VK_SCROLL || key == VK_APPS;
}

}  // namespace

struct termconsole::system {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  bool screen = isconsole(out);  // output is a console: screen control through its API
  bool errconsole = isconsole(err);
  HANDLE timer = nullptr;  // the pause's, made at the first pause
  bool timertried = false;
};

termconsole::termconsole() : sys(new system) {
  immediate = sys->screen;
  keyboard = isconsole(sys->in);
  outhandle = sys->out;
  atinterrupt(oninterrupt);
}

termconsole::~termconsole() {
  flush();
  restoreconsole();
  if (sys->timer) CloseHandle(sys->timer);
}

bool termconsole::writeout(const std::string& text, std::string& reason) {
  if (writeto(sys->out, sys->screen, text)) return midline = !text.empty() && text.back() != '\n', true;
  reason = systemerror(GetLastError());
  return false;
}

void termconsole::writeerror(const std::string& text) { writeto(sys->err, sys->errconsole, text); }

void termconsole::clearscreen() {
  if (!sys->screen) return;
  flush();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(sys->out, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), n;
  COORD origin = {0, 0};
  FillConsoleOutputCharacterW(sys->out, L' ', cells, origin, &n);
  FillConsoleOutputAttribute(sys->out, info.wAttributes, cells, origin, &n);
  SetConsoleCursorPosition(sys->out, origin);
}

void termconsole::drawinplace(char c) {
  if (!sys->screen) return;
  flush();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(sys->out, &info)) return;
  wchar_t w = static_cast<wchar_t>(static_cast<unsigned char>(c));
  DWORD n;
  WriteConsoleW(sys->out, &w, 1, &n, nullptr);
  SetConsoleCursorPosition(sys->out, info.dwCursorPosition);
}

bool termconsole::animated() const { return sys->screen; }

// Sleep() would last a whole clock tick however short the pause: a
// high-resolution timer waits the milliseconds asked, and where the system
// has none the performance counter is watched, the processor given up
// meanwhile.
void termconsole::pause(int milliseconds) {
  if (!sys->screen || milliseconds <= 0) return;
  if (!sys->timertried) {
    sys->timertried = true;
    sys->timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  }
  LARGE_INTEGER due;
  due.QuadPart = -10000LL * milliseconds;  // relative, in units of 100 ns
  if (sys->timer && SetWaitableTimer(sys->timer, &due, 0, nullptr, nullptr, FALSE) &&
      WaitForSingleObject(sys->timer, INFINITE) == WAIT_OBJECT_0)
    return;
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  do {
    SwitchToThread();
    QueryPerformanceCounter(&now);
  } while ((now.QuadPart - start.QuadPart) * 1000 < frequency.QuadPart * milliseconds);
}

bool termconsole::readmore(std::string& into) {
  char raw[4096];
  DWORD n = 0;
  if (!ReadFile(sys->in, raw, sizeof raw, &n, nullptr) || n == 0) return false;
  into.append(raw, n);
  return true;
}

// Puts the console input in raw mode for one key or answer.
bool termconsole::rawmode() {
  if (!GetConsoleMode(sys->in, &savedmode)) return false;
  catchinterrupts();
  atinterrupt(oninterrupt);
  rawin = sys->in;
  rawon = true;
  SetConsoleMode(sys->in, savedmode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
  return true;
}

void termconsole::cookedmode() { restoreconsole(); }

// Reads one key press from the console: its character, or extendedkey for
// a key without one (arrow and function keys); keys that only modify
// others are passed over.
int termconsole::rawkey(std::string& bytes) {
  bytes.clear();
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(sys->in, &record, 1, &n) || n == 0) return -1;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    // Some consoles give these keys no character of their own.
    if (k.wVirtualKeyCode == VK_ESCAPE) return escape;
    if (k.wVirtualKeyCode == VK_RETURN) return '\r';
    if (k.wVirtualKeyCode == VK_BACK) return 8;
    wchar_t ch[2] = {k.uChar.UnicodeChar, 0};
    if (ch[0] == 0) {
      if (modifier(k.wVirtualKeyCode)) continue;
      return extendedkey;
    }
    int length = 1;
    if (ch[0] >= 0xd800 && ch[0] < 0xdc00) {
      // The second half of a character beyond the first 65,536.
      INPUT_RECORD low;
      if (ReadConsoleInputW(sys->in, &low, 1, &n) && n == 1 && low.EventType == KEY_EVENT)
        ch[1] = low.Event.KeyEvent.uChar.UnicodeChar, length = 2;
    }
    bytes = narrow(std::wstring(ch, static_cast<size_t>(length)));
    return ch[0] < 128 ? ch[0] : static_cast<unsigned char>(bytes[0]);
  }
}
