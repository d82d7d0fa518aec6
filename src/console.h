// The operator's console: text out, answers and keys in. The program talks
// to the console only through this class, so that everything but the
// terminal itself (termconsole) can be driven by a scripted console in tests.
//
// Input is a byte stream that the base class buffers; subclasses supply more
// bytes through fill(). Output that is not a terminal gets the plain text
// only: no screen clearing and no spinner frames.
#ifndef MORVIL_CONSOLE_H
#define MORVIL_CONSOLE_H

#include <cstddef>
#include <string>

class console {
 public:
  static constexpr int escape = 27;
  // The code readkey() gives for a key that sends a sequence (arrow and
  // function keys): one key, and not Escape.
  static constexpr int extendedkey = 0;

  virtual ~console() = default;

  virtual void write(const std::string& text) = 0;
  // Writes a message for the operator to standard error, after all text
  // written so far.
  virtual void report(const std::string& message) = 0;
  virtual void flush() {}
  // Flushes, then gives why writing to standard output failed since the
  // last call (empty when nothing did), and forgets it.
  virtual std::string takeoutputerror() { return {}; }
  virtual void clearscreen() = 0;
  // Draws c at the cursor and leaves the cursor where it was, so that the
  // next frame overwrites this one.
  virtual void drawinplace(char c) = 0;
  virtual void pause(int milliseconds) = 0;
  // Whether spinner frames and pauses show; a loop over many lines may
  // leave them out when they do not.
  virtual bool animated() const { return true; }
  // Whether input comes from a terminal the operator types at; the
  // questions only a person can answer are asked then alone.
  virtual bool interactive() const { return false; }

  // Reads one key without echo: its character code, escape for Escape and
  // at the end of input, extendedkey for a key that sends a sequence.
  virtual int readkey();
  // Reads one answer of the dialogue into line, line end removed. Escape
  // ends the dialogue: on a terminal the key itself, otherwise a line that
  // begins with the Escape byte. At the end of input line is left empty.
  // values is how many numbers the field takes; on a keyboard it lets only
  // those be typed (fieldtakes()).
  enum answer { gotline, gotescape, gotend };
  answer readanswer(std::string& line) { return readanswer(line, 1); }
  virtual answer readanswer(std::string& line, int values);
  // Whether an answer field of values numbers, holding line, takes the
  // printable key c: blanks before the first number, one '+' or '-' before
  // a number's digits, digits, and with more than one number blanks between
  // them. What can be typed so is always the start of such an answer.
  static bool fieldtakes(const std::string& line, int c, int values);
  // Reads one line of input, line end removed. False at the end of input
  // when nothing was read.
  bool readline(std::string& line);
  // The byte ahead bytes from the read position, or -1 past the end of input.
  int peekbyte(size_t ahead = 0);
  // Takes and returns the next byte, or -1 at the end of input.
  int getbyte();

 protected:
  // Appends more input to inbuf. False at the end of input.
  virtual bool fill() = 0;

  // The line editor of the dialogue on a keyboard in raw mode: printable
  // characters that the field of values numbers takes are echoed, any other
  // rings the bell, Backspace takes back one character, Enter ends the
  // answer, Escape ends the dialogue, Ctrl-D or Ctrl-Z at an empty answer
  // is the end of input, keys that send sequences are passed over and
  // Ctrl-C calls interrupted(). key() reads one key whole: its code
  // (escape, extendedkey, or its first byte, -1 at the end of input) and
  // its bytes.
  answer editanswer(std::string& line, int values);
  virtual int key(std::string& bytes) {
    bytes.clear();
    return -1;
  }
  virtual void interrupted() {}
  static constexpr int ctrlc = 3, ctrld = 4, ctrlz = 26;
  // Takes the bytes read so far but not yet used; they come before any
  // further input.
  std::string inbuf;
  size_t inpos = 0;
};

#endif
