// The console on POSIX standard input and output. On a terminal it clears
// the screen, draws in place and reads single keys and answers in raw mode,
// always restoring the terminal's settings afterwards, also when a signal
// ends the program while it waits. Ctrl-C read in raw mode interrupts the
// run as SIGINT would. Output to anything but a terminal that
// understands control sequences (a file, a pipe, TERM dumb or unset) is the
// plain text alone, and the pause is skipped there.
#ifndef MORVIL_TERMCONSOLE_H
#define MORVIL_TERMCONSOLE_H

#include "console.h"

class termconsole : public console {
 public:
  termconsole(int infd = 0, int outfd = 1);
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
  const std::string& outputerror() const { return outerror; }

 protected:
  bool fill() override;

 private:
  static constexpr int ctrlc = 3, ctrld = 4;
  bool rawmode();
  int readrawkey(std::string* bytes = nullptr);

  int in, out;
  bool screen;    // output is a terminal that takes control sequences
  bool immediate; // output is a terminal: every write reaches it at once
  bool keyboard;  // input is a terminal
  bool ended = false;
  std::string outbuf, outerror;
};

#endif
