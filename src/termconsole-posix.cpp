#include "termconsole.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "process.h"

namespace {

// The terminal's settings while a key is read in raw mode, for the signal
// handler to put back.
struct termios saved;
volatile sig_atomic_t rawfd = -1;

void restoreterminal() {
  if (rawfd >= 0) tcsetattr(rawfd, TCSANOW, &saved);
  rawfd = -1;
}

// False, with errno set, when not all of text could be written.
bool writeall(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// One byte of raw input, or -1 when none arrives within wait milliseconds
// (wait -1: as long as it takes) or the input has ended.
int rawbyte(int fd, int wait) {
  struct pollfd p = {fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, wait);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return -1;
  unsigned char c;
  ssize_t n;
  do {
    n = ::read(fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? c : -1;
}

// How long the rest of a key's byte sequence may take to arrive.
const int sequencewait = 50;

}  // namespace

termconsole::termconsole(int infd, int outfd) : in(infd), out(outfd) {
  const char* term = std::getenv("TERM");
  immediate = isatty(out);
  screen = immediate && term && *term && std::strcmp(term, "dumb") != 0;
  keyboard = isatty(in);
}

termconsole::~termconsole() {
  flush();
  restoreterminal();
}

void termconsole::write(const std::string& text) {
  outbuf += text;
  if (immediate || outbuf.size() >= 1 << 16) flush();
}

void termconsole::report(const std::string& message) {
  flush();
  writeall(2, message + "\n");
}

void termconsole::flush() {
  if (!outbuf.empty() && !writeall(out, outbuf) && outerror.empty()) outerror = std::strerror(errno);
  outbuf.clear();
}

void termconsole::clearscreen() {
  if (screen) write("\033[H\033[2J");
}

void termconsole::drawinplace(char c) {
  // Save the cursor, draw, put the cursor back.
  if (screen) write(std::string("\0337") + c + "\0338");
}

void termconsole::pause(int milliseconds) {
  if (!screen) return;
  struct timespec t = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

bool termconsole::fill() {
  if (ended) return false;
  char raw[4096];
  ssize_t n;
  do {
    n = ::read(in, raw, sizeof raw);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // A terminal's end of input (Ctrl-D) is for this read only.
    ended = !keyboard;
    return false;
  }
  inbuf.append(raw, static_cast<size_t>(n));
  return true;
}

bool termconsole::rawmode() {
  flush();
  if (tcgetattr(in, &saved) != 0) return false;
  catchinterrupts();
  atinterrupt(restoreterminal);
  struct termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  rawfd = in;
  tcsetattr(in, TCSANOW, &raw);
  return true;
}

int termconsole::readkey() {
  if (ended || !keyboard || inpos < inbuf.size() || !rawmode()) return console::readkey();
  int key = readrawkey();
  restoreterminal();
  if (key == ctrlc) interruptnow();
  return key;
}

// A small line editor in raw mode: printable characters are echoed,
// Backspace takes back one character, Enter ends the answer, Escape ends
// the dialogue, and keys that send sequences are passed over.
console::answer termconsole::readanswer(std::string& line) {
  if (ended || !keyboard || inpos < inbuf.size() || !rawmode()) return console::readanswer(line);
  line.clear();
  answer result = gotline;
  for (;;) {
    std::string key;
    int c = readrawkey(&key);
    if (c == '\r' || c == '\n') break;
    if (c == escape) {
      result = gotescape;
      break;
    }
    if (c == ctrlc) {
      restoreterminal();
      write("\n");
      flush();
      interruptnow();
    }
    if (c == ctrld && line.empty()) {
      ended = true;
      result = gotend;
      break;
    }
    if (c == 127 || c == 8) {
      if (line.empty()) continue;
      // Back over one character, however many bytes it has.
      while (line.size() > 1 && (static_cast<unsigned char>(line.back()) & 0xc0) == 0x80) line.pop_back();
      line.pop_back();
      write("\b \b");
    } else if (c != extendedkey && c >= 32) {
      line += key;
      write(key);
    }
  }
  restoreterminal();
  write("\n");
  return result;
}

// Reads one key whole: Escape alone, an escape sequence (arrow and function
// keys, Alt with a key) or a multi-byte character; no byte of it is left
// for the next read. bytes (when given) receives the key's bytes.
int termconsole::readrawkey(std::string* bytes) {
  int c = rawbyte(in, -1);
  if (c < 0) {
    ended = true;
    return escape;
  }
  if (bytes) *bytes = static_cast<char>(c);
  if (c == escape) {
    int next = rawbyte(in, sequencewait);
    if (next < 0) return escape;
    if (next == '[') {
      // Parameters and intermediates up to the final byte.
      for (int i = 0; i < 32; ++i) {
        int b = rawbyte(in, sequencewait);
        if (b < 0 || (b >= 0x40 && b <= 0x7e)) break;
      }
    } else if (next == 'O') {
      rawbyte(in, sequencewait);
    }
    return extendedkey;
  }
  int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
  for (int b; more-- > 0 && (b = rawbyte(in, sequencewait)) >= 0;)
    if (bytes) *bytes += static_cast<char>(b);
  return c;
}
