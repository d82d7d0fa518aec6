// The console on the process's standard input and output. On a terminal it
// clears the screen, draws in place and reads single keys and answers in
// raw mode, always restoring the terminal's settings afterwards, also when
// an interrupt ends the program while it waits; Ctrl-C read in raw mode
// interrupts the run. Output to anything but a terminal that shows screen
// control (a file, a pipe, TERM dumb or unset on POSIX) is the plain text
// alone, and the pause is skipped there. Redirected input is plain bytes:
// a key is the next byte. What both systems share lives in termconsole.cpp,
// each system's primitives in termconsole-posix.cpp and termconsole-win32.cpp.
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
  bool animated() const override;
  bool interactive() const override { return keyboard; }
  void pause(int milliseconds) override;
  int readkey() override;
  using console::readanswer;
  answer readanswer(std::string& line, int values) override;
  std::string takeoutputerror() override;

 protected:
  bool fill() override;
  int key(std::string& bytes) override;
  void interrupted() override;

 private:
  // What both systems share (termconsole.cpp): output buffered until a
  // flush, or written at once to a terminal; input read raw on a keyboard
  // with nothing left buffered, and the end of input remembered.
  bool keyboardready() const;
  bool immediate = false;  // output is a terminal: every write reaches it at once
  bool keyboard = false;   // input is a terminal
  bool ended = false;      // input has ended for good
  std::string outbuf, outerror;

  // The platform's primitives (termconsole-posix.cpp, termconsole-win32.cpp).
  // Writes all of text to standard output; false with the system's reason.
  bool writeout(const std::string& text, std::string& reason);
  // Writes text to standard error, whatever becomes of it.
  void writeerror(const std::string& text);
  // Appends what input arrives next to into; false at its end or on an error.
  bool readmore(std::string& into);
  // Raw mode on for one key or answer (false when the input cannot have
  // it), and the input's own settings back.
  bool rawmode();
  void cookedmode();
  // One key read whole in raw mode, as key() gives it; -1 when input ends.
  int rawkey(std::string& bytes);

  struct system;  // the platform's own handles and settings
  std::unique_ptr<system> sys;
};

#endif
