#include "termconsole.h"

#include "process.h"

// What both systems share: output is buffered but for a terminal, keys and
// answers are read raw on a keyboard and as plain input otherwise, and the
// terminal is put back in every case.

std::string termconsole::takeoutputerror() {
  flush();
  std::string error;
  error.swap(outerror);
  return error;
}

void termconsole::write(const std::string& text) {
  outbuf += text;
  if (immediate || outbuf.size() >= 1 << 16) flush();
}

void termconsole::report(const std::string& message) {
  flush();
  writeerror(message + "\n");
}

void termconsole::flush() {
  std::string reason;
  if (!outbuf.empty() && !writeout(outbuf, reason) && outerror.empty()) outerror = reason;
  outbuf.clear();
}

bool termconsole::fill() {
  if (ended) return false;
  if (readmore(inbuf)) return true;
  // A keyboard's end of input (Ctrl-D, Ctrl-Z on Windows) is for this read
  // only.
  ended = !keyboard;
  return false;
}

bool termconsole::keyboardready() const { return !ended && keyboard && inpos >= inbuf.size(); }

int termconsole::key(std::string& bytes) {
  int c = rawkey(bytes);
  if (c < 0) ended = true;
  return c;
}

int termconsole::readkey() {
  if (!keyboardready()) return console::readkey();
  flush();
  if (!rawmode()) return console::readkey();
  std::string bytes;
  int c = key(bytes);
  cookedmode();
  if (c == ctrlc) interrupted();
  return c < 0 ? escape : c;
}

console::answer termconsole::readanswer(std::string& line, int values) {
  if (!keyboardready()) return console::readanswer(line, values);
  flush();
  if (!rawmode()) return console::readanswer(line, values);
  answer result = editanswer(line, values);
  cookedmode();
  if (result == gotend) ended = true;
  return result;
}

void termconsole::interrupted() {
  cookedmode();
  flush();
  interruptnow();
}
