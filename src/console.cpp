/*
 * Turns the bytes that fill() supplies into lines, keys and dialogue answers. Reads go through
 * peekbyte(), which calls fill() when it runs short, and getbyte() moves the read position;
 * readline() and readkey() flush first, so that a prompt shows before the wait. editanswer() takes
 * its keys from key() instead and asks fieldtakes() before it echoes one.
 */
#include "console.h"

int console::peekbyte(size_t ahead) {
  while (inpos + ahead >= inbuf.size()) {
    if (inpos > 0) {
      // Bytes already taken are dropped before fill() appends, so inbuf does not grow with the
      // whole input; ahead still counts from inpos.
      inbuf.erase(0, inpos);
      inpos = 0;
    }
    if (!fill()) return -1;
  }
  return static_cast<unsigned char>(inbuf[inpos + ahead]);
}

int console::getbyte() {
  int c = peekbyte();
  if (c >= 0) ++inpos;
  return c;
}

bool console::readline(std::string& line) {
  flush();
  line.clear();
  int c = getbyte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    line += static_cast<char>(c);
    c = getbyte();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int console::readkey() {
  flush();
  int c = getbyte();
  return c < 0 ? escape : c;
}

console::answer console::readanswer(std::string& line, int) {
  if (!readline(line)) return gotend;
  return !line.empty() && line[0] == escape ? gotescape : gotline;
}

bool console::fieldtakes(const std::string& line, int c, int values) {
  // The numbers begun so far, and whether the next key begins one.
  int begun = 0;
  char last = ' ';
  for (char ch : line) {
    if (ch != ' ' && last == ' ') ++begun;
    last = ch;
  }
  bool between = last == ' ';
  bool sign = last == '+' || last == '-';
  // With three values, "10 +" refuses a blank, as the sign has no digits yet, and "10 20 30"
  // refuses one, as no further number may follow.
  if (c == ' ') return begun == 0 || (begun < values && !sign);
  if (c == '+' || c == '-') return between && begun < values;
  if (c >= '0' && c <= '9') return !between || begun < values;
  return false;
}

console::answer console::editanswer(std::string& line, int values) {
  line.clear();
  answer result = gotline;
  for (std::string bytes;;) {
    int c = key(bytes);
    if (c < 0) {
      // Input that ends after some typing still gives that text as the answer.
      result = line.empty() ? gotend : gotline;
      break;
    }
    if (c == '\r' || c == '\n') break;
    if (c == escape) {
      result = gotescape;
      break;
    }
    if (c == ctrlc) {
      write("\n");
      flush();
      interrupted();
      continue;
    }
    // With text in the field these keys fall through and are ignored.
    if ((c == ctrld || c == ctrlz) && line.empty()) {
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
      if (!fieldtakes(line, c, values)) {
        write("\a");
        continue;
      }
      line += bytes;
      write(bytes);
    }
  }
  write("\n");
  return result;
}
