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

// Whether the last text written to standard output ended in the middle of
// a line, such as a prompt: an interrupt ends that line, so that what it
// says stands on a line of its own.
volatile sig_atomic_t midline = 0;

void oninterrupt() {
  restoreterminal();
  if (midline && ::write(1, "\n", 1) == 1) midline = 0;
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

struct termconsole::system {
  int in = 0, out = 1;
  bool screen;  // output is a terminal that takes control sequences
};

termconsole::termconsole() : sys(new system) {
  const char* term = std::getenv("TERM");
  immediate = isatty(sys->out);
  sys->screen = immediate && term && *term && std::strcmp(term, "dumb") != 0;
  keyboard = isatty(sys->in);
  atinterrupt(oninterrupt);
}

termconsole::~termconsole() {
  flush();
  restoreterminal();
}

bool termconsole::writeout(const std::string& text, std::string& reason) {
  if (writeall(sys->out, text)) return midline = !text.empty() && text.back() != '\n', true;
  reason = std::strerror(errno);
  return false;
}

void termconsole::writeerror(const std::string& text) { writeall(2, text); }

void termconsole::clearscreen() {
  if (sys->screen) write("\033[H\033[2J");
}

void termconsole::drawinplace(char c) {
  // Save the cursor, draw, put the cursor back.
  if (sys->screen) write(std::string("\0337") + c + "\0338");
}

bool termconsole::animated() const { return sys->screen; }

void termconsole::pause(int milliseconds) {
  if (!sys->screen) return;
  struct timespec t = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

bool termconsole::readmore(std::string& into) {
  char raw[4096];
  ssize_t n;
  do {
    n = ::read(sys->in, raw, sizeof raw);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  into.append(raw, static_cast<size_t>(n));
  return true;
}

// Puts the terminal in raw mode for one key or answer.
bool termconsole::rawmode() {
  if (tcgetattr(sys->in, &saved) != 0) return false;
  catchinterrupts();
  atinterrupt(oninterrupt);
  struct termios mode = saved;
  mode.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_iflag &= ~(IXON | ICRNL);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  rawfd = sys->in;
  tcsetattr(sys->in, TCSANOW, &mode);
  return true;
}

void termconsole::cookedmode() { restoreterminal(); }

// Reads one key whole: Escape alone, an escape sequence (arrow and function
// keys, Alt with a key) or a multi-byte character; no byte of it is left
// for the next read.
int termconsole::rawkey(std::string& bytes) {
  bytes.clear();
  int c = rawbyte(sys->in, -1);
  if (c < 0) return -1;
  bytes += static_cast<char>(c);
  if (c == escape) {
    int next = rawbyte(sys->in, sequencewait);
    if (next < 0) return escape;
    if (next == '[') {
      // Parameters and intermediates up to the final byte.
      for (int i = 0; i < 32; ++i) {
        int b = rawbyte(sys->in, sequencewait);
        if (b < 0 || (b >= 0x40 && b <= 0x7e)) break;
      }
    } else if (next == 'O') {
      rawbyte(sys->in, sequencewait);
    }
    return extendedkey;
  }
  int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
  for (int b; more-- > 0 && (b = rawbyte(sys->in, sequencewait)) >= 0;) bytes += static_cast<char>(b);
  return c;
}
