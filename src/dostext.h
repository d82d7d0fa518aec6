// Configuration text as Squish reads it, over the file system interface.
// Lines are handed over byte for byte with their own line end (LF, CR LF or
// none on the last line); reading stops at the first end-of-file mark (code
// 26), and the mark and everything after it can be copied on unchanged.
// Lines are read whole, in time and memory linear in their length.
//
// Errors are sticky: after the first failure every further call fails, and
// error() names the file and the system's reason.
#ifndef MORVIL_DOSTEXT_H
#define MORVIL_DOSTEXT_H

#include <string>
#include <string_view>

#include "fsys.h"

class doswriter;

class dosreader {
 public:
  // Reads the open file h from its current position; the caller keeps and
  // closes h.
  void attach(filesystem& fs, filesystem::handle h, const std::string& name);
  // Reads the next line into line, line end kept. False at the end of the
  // file, at its end-of-file mark and on a read error (failed() tells them
  // apart); line is left as it was then.
  bool next(std::string& line);
  // The same, without a copy: line stays valid until the next call.
  bool next(std::string_view& line);
  // Once next() has returned false: writes the end-of-file mark and
  // everything after it to out. True when there was none.
  bool copyrest(doswriter& out);
  bool failed() const { return !err.empty(); }
  const std::string& error() const { return err; }

 private:
  bool fill();
  bool readfailed(const std::string& why);

  filesystem* fs = nullptr;
  filesystem::handle h = filesystem::nohandle;
  std::string name, err, buf, rest;  // rest: from the end-of-file mark on
  std::string last;                   // the last line, when it has no line end
  size_t pos = 0, scanned = 0;
  bool ended = false, marked = false;
};

// Writes a file through a buffer.
class doswriter {
 public:
  doswriter() = default;
  ~doswriter();
  doswriter(const doswriter&) = delete;
  doswriter& operator=(const doswriter&) = delete;

  // Writes into the open file h, which close() closes.
  void attach(filesystem& fs, filesystem::handle h, const std::string& name);
  bool isopen() const { return h != filesystem::nohandle; }
  bool write(std::string_view text) { return writeall(text.data(), text.size()); }
  bool writeall(const char* data, size_t size);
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

 private:
  bool fail(const std::string& why);

  filesystem* fs = nullptr;
  filesystem::handle h = filesystem::nohandle;
  std::string name, err, buf;
};

#endif
