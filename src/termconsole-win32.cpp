#include "termconsole.h"

#include <windows.h>

#include "process.h"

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

bool isconsole(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

std::wstring wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string utf8(const wchar_t* text, int length) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
  return out;
}

// Writes text to h: as characters on a console, as bytes elsewhere.
bool writeout(HANDLE h, bool console, const std::string& text) {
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

std::string lasterror() {
  char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                           text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

bool modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_LWIN ||
         key == VK_RWIN || key == VK_NUMLOCK || key == VK_SCROLL || key == VK_APPS;
}

}  // namespace

struct termconsole::system {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  bool screen = isconsole(out);   // output is a console: screen control through its API
  bool keyboard = isconsole(in);  // input is a console
  bool errconsole = isconsole(err);
  bool ended = false;
  std::string outbuf, outerror;

  // Puts the console input in raw mode for one key or answer.
  bool raw() {
    if (!GetConsoleMode(in, &savedmode)) return false;
    catchinterrupts();
    atinterrupt(restoreconsole);
    rawin = in;
    rawon = true;
    SetConsoleMode(in, savedmode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
    return true;
  }
};

termconsole::termconsole() : sys(new system) {}

termconsole::~termconsole() {
  flush();
  restoreconsole();
}

const std::string& termconsole::outputerror() const { return sys->outerror; }

void termconsole::write(const std::string& text) {
  sys->outbuf += text;
  if (sys->screen || sys->outbuf.size() >= 1 << 16) flush();
}

void termconsole::report(const std::string& message) {
  flush();
  writeout(sys->err, sys->errconsole, message + "\n");
}

void termconsole::flush() {
  if (!sys->outbuf.empty() && !writeout(sys->out, sys->screen, sys->outbuf) && sys->outerror.empty())
    sys->outerror = lasterror();
  sys->outbuf.clear();
}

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

void termconsole::pause(int milliseconds) {
  if (sys->screen) Sleep(static_cast<DWORD>(milliseconds));
}

bool termconsole::fill() {
  if (sys->ended) return false;
  char raw[4096];
  DWORD n = 0;
  if (!ReadFile(sys->in, raw, sizeof raw, &n, nullptr) || n == 0) {
    // A console's end of input (Ctrl-Z) is for this read only.
    sys->ended = !sys->keyboard;
    return false;
  }
  inbuf.append(raw, n);
  return true;
}

bool termconsole::keyboardready() const { return !sys->ended && sys->keyboard && inpos >= inbuf.size(); }

bool termconsole::rawmode() { return sys->raw(); }

void termconsole::cookedmode() { restoreconsole(); }

void termconsole::inputended() { sys->ended = true; }

// Reads one key press from the console: its character, or extendedkey for
// a key without one (arrow and function keys); keys that only modify
// others are passed over.
int termconsole::key(std::string& bytes) {
  bytes.clear();
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(sys->in, &record, 1, &n) || n == 0) {
      sys->ended = true;
      return -1;
    }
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
    bytes = utf8(ch, length);
    return ch[0] < 128 ? ch[0] : static_cast<unsigned char>(bytes[0]);
  }
}
