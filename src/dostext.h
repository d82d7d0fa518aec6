// Configuration text as Squish reads it, over the file system interface.
// Lines are handed over byte for byte with their own line end (LF, CR LF or
// none on the last line); reading stops at the first end-of-file mark (code
// 26), and the mark and everything after it can be copied on unchanged.
// Lines are read whole, in time and memory linear in their length, or, past
// a chosen length, cut: their start is handed over and the rest streamed
// through in blocks, in memory that stays flat however long the line is;
// or, past a chosen length, in pieces of that length, each a line of its
// own, as Squish reads a long line.
//
// Errors are sticky: after the first failure every further call fails, and
// error() names the file and the system's reason.
#ifndef MORVIL_DOSTEXT_H
#define MORVIL_DOSTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "checksum.h"
#include "fsys.h"

class doswriter;

class dosreader {
 public:
  // Reads the open file h from its current position; the caller keeps and
  // closes h.
  void attach(filesystem& fs, filesystem::handle h, const std::string& name);
  // Lines longer than limit bytes, line end included, are cut from now on
  // (0, the default: every line comes whole). 4097 holds the 4,095
  // characters Squish reads and a CR LF, so a cut line is one it does not
  // read.
  void cutat(size_t limit) { cutlimit = limit; }
  // Lines whose text (the line end left out) is longer than size come from
  // now on in pieces of size bytes, each handed over by next() as a line
  // of its own, the last with the rest and the line end; read back to
  // back they are the line. Memory stays flat however long the line is.
  void piecesof(size_t size) { piecesize = size; }
  // Whether the line next() handed over last is a piece of a longer one.
  bool piece() const { return inpiece; }
  // Whether it ends its line: false for a piece that the next one goes on.
  bool lineends() const { return !midline; }
  // Reads the next line into line, line end kept. False at the end of the
  // file, at its end-of-file mark and on a read error (failed() tells them
  // apart); line is left as it was then. A line longer than the limit of
  // cutat() comes as its first limit bytes, and cut() is true; the rest of
  // it follows through more() or copyline(), and what of it is left unread
  // is passed over by the next call of next().
  bool next(std::string& line);
  // The same, without a copy: line stays valid until the next call of
  // next(), more() or copyline().
  bool next(std::string_view& line);
  // Whether the line next() handed over last was cut.
  bool cut() const { return cutting; }
  // Where in the file the line next() handed over last begins.
  uint64_t where() const { return linestart; }
  // The bytes read and not yet handed over, from the next line on: valid
  // as a line is, and as long as the next line.
  std::string_view ahead() const { return {buf.get() + pos, len - pos}; }
  // The next piece of the rest of a cut line, at most a block of it, its
  // line end in the last piece; valid until the next call. False when
  // nothing is left of the line, and on a read error.
  bool more(std::string_view& piece);
  // Writes what is left of a cut line to out. False on a read error
  // (failed() is true) or a write error (out's error()).
  bool copyline(doswriter& out);
  // Once next() has returned false: writes the end-of-file mark and
  // everything after it to out. True when there was none.
  bool copyrest(doswriter& out);
  bool failed() const { return !err.empty(); }
  const std::string& error() const { return err; }

 private:
  bool fill();
  void reserve(size_t size);
  bool readfailed(const std::string& why);
  std::string_view take(size_t size);
  bool nextpiece(std::string_view& line);

  filesystem* fs = nullptr;
  filesystem::handle h = filesystem::nohandle;
  std::string name, err, rest;  // rest: from the end-of-file mark on
  // The bytes read: buf[pos, len) is still to be handed over, and its first
  // scanned bytes hold no line end. Never zeroed, only read into.
  std::unique_ptr<char[]> buf;
  size_t cap = 0, len = 0, pos = 0, scanned = 0;
  uint64_t taken = 0, linestart = 0;  // the bytes handed over, and where the last line began
  size_t cutlimit = 0, piecesize = 0;
  bool inpiece = false, midline = false;  // midline: the last piece left its line unfinished
  bool cutting = false, pending = false;  // pending: a cut line's rest is unread
  bool ended = false, marked = false;
};

// Writes a file from its start through a buffer, in blocks of 256 KB.
class doswriter {
 public:
  doswriter() = default;
  ~doswriter();
  doswriter(const doswriter&) = delete;
  doswriter& operator=(const doswriter&) = delete;

  // Writes into the open, empty file h, which close() closes. synced: the
  // file will be flushed to the disk with sync(), so the system is asked to
  // start writing each megabyte as soon as it is handed over, and the final
  // sync waits for less.
  void attach(filesystem& fs, filesystem::handle h, const std::string& name, bool synced = false);
  bool isopen() const { return h != filesystem::nohandle; }
  bool write(std::string_view text) { return writeall(text.data(), text.size()); }
  bool writeall(const char* data, size_t size);
  // Room for size bytes (at most a block) at the end of the buffer, to
  // format into in place; wrote() then counts what was put there, and
  // hands a block that is full to the file (an error shows in the next
  // call). Small rooms may run past the block, so that every write but the
  // last is still a whole block. Null after an error.
  char* room(size_t size);
  void wrote(size_t size);
  // Hands everything written so far to the system.
  bool flush();
  // Flushes, then waits until the data is on the disk.
  bool sync();
  // Gives the file the permission bits and owner of like.
  bool copyattributes(const fileinfo& like);
  // Flushes and closes; true when everything written reached the file.
  bool close();
  const std::string& error() const { return err; }
  const std::string& path() const { return name; }
  // The checksum and length of everything handed to the file, taken as it
  // went, so that nothing needs to be read back to describe the file; kept
  // after close(), until the next attach().
  const bytesum& written() const { return sum; }

 private:
  bool fail(const std::string& why);
  // Hands data to the file, and asks for its writeback when synced.
  bool put(const char* data, size_t size);

  filesystem* fs = nullptr;
  filesystem::handle h = filesystem::nohandle;
  std::string name, err;
  std::unique_ptr<char[]> buf;  // a block and some; its first used bytes are written
  size_t used = 0;
  uint64_t offset = 0;   // where the buffer goes in the file
  uint64_t unasked = 0;  // where the writeback not yet asked for begins
  bool early = false;    // ask for writeback as the file is written
  bytesum sum;
};

#endif
