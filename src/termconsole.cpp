#include "termconsole.h"

#include "process.h"

// What both systems share: keys and answers are read raw on a keyboard,
// as plain input otherwise, and the terminal is put back in every case.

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

console::answer termconsole::readanswer(std::string& line) {
  if (!keyboardready()) return console::readanswer(line);
  flush();
  if (!rawmode()) return console::readanswer(line);
  answer result = editanswer(line);
  cookedmode();
  if (result == gotend) inputended();
  return result;
}

void termconsole::interrupted() {
  cookedmode();
  flush();
  interruptnow();
}
