// The console on the process's standard input and output. On a terminal it
// clears the screen, draws in place and reads single keys and answers in
// raw mode, always restoring the terminal's settings afterwards, also when
// an interrupt ends the program while it waits; Ctrl-C read in raw mode
// interrupts the run. Output to anything but a terminal that shows screen
// control (a file, a pipe, TERM dumb or unset on POSIX) is the plain text
// alone, and the pause is skipped there. Redirected input is plain bytes:
// a key is the next byte. The POSIX and Windows twins live in
// termconsole-posix.cpp and termconsole-win32.cpp.
#ifndef MORVIL_TERMCONSOLE_H
#define MORVIL_TERMCONSOLE_H

#include <memory>

#include "console.h"

class termconsole : public console {
 public:
  termconsole();
  ~termconsole() override;

  void write(const std::string& text) override;
  void report(const std::string& message) override;
  void flush() override;
  void clearscreen() override;
  void drawinplace(char c) override;
  void pause(int milliseconds) override;
  int readkey() override;
  answer readanswer(std::string& line) override;
  // Why writing to standard output failed, or empty.
  const std::string& outputerror() const;

 protected:
  bool fill() override;
  int key(std::string& bytes) override;
  void interrupted() override;

 private:
  // The platform's part: whether input is a keyboard with nothing left
  // buffered or ended, raw mode on and off, and the end of input noted.
  bool keyboardready() const;
  bool rawmode();
  void cookedmode();
  void inputended();

  struct system;  // the platform's own handles and settings
  std::unique_ptr<system> sys;
};

#endif
