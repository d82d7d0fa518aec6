// DOS text files: reading drops every carriage return and ends at the first
// end-of-file mark (code 26); writing turns every line end into CR LF and adds
// no end-of-file mark. Lines are read whole, whatever their length.
//
// Every operation that can fail returns false and leaves a message naming the
// file and the system's reason in error().
#ifndef MORVIL_DOSTEXT_H
#define MORVIL_DOSTEXT_H

#include <string>

// The text as read from raw file content: CRs dropped, cut at the end mark.
std::string dosdecode(const std::string& raw);

// Reads a text file line by line.
class dosreader {
 public:
  dosreader() = default;
  ~dosreader();
  dosreader(const dosreader&) = delete;
  dosreader& operator=(const dosreader&) = delete;

  // Opens path for reading. False when it cannot be opened.
  bool open(const std::string& path);
  // Reads the next line into line, its line end ("\n") kept where it has one.
  // False at the end of the file (or at its end-of-file mark) and on a read
  // error; failed() tells the two apart. line is left as it was then.
  bool next(std::string& line);
  bool failed() const { return !err.empty(); }
  const std::string& error() const { return err; }
  void close();

 private:
  bool fill();

  int fd = -1;
  std::string name, err, buf;
  size_t pos = 0;
  bool ended = false;
};

// Writes a text file, buffered; flush() hands everything written so far to
// the system.
class doswriter {
 public:
  doswriter() = default;
  ~doswriter();
  doswriter(const doswriter&) = delete;
  doswriter& operator=(const doswriter&) = delete;

  // Creates path afresh (append false, replacing any file of that name) or
  // opens it for appending.
  bool open(const std::string& path, bool append);
  // Adopts an already open descriptor (a temporary file, say).
  void adopt(int fdesc, const std::string& path);
  bool isopen() const { return fd >= 0; }
  bool write(const std::string& text);
  bool flush();
  bool sync();  // flush, then wait until the data is on the disk
  bool close(); // flush and close; true when everything reached the file
  const std::string& error() const { return err; }
  const std::string& path() const { return name; }
  int descriptor() const { return fd; }

 private:
  bool fail(const std::string& what);

  int fd = -1;
  std::string name, err, buf;
};

// Replaces the file at path by the DOS text file at source, so that path
// always holds either its old or its new content: the new content is written
// into a temporary file beside the target, flushed to the disk, given the
// target's permission bits (and owner, where allowed) and renamed over it.
// A symbolic link at path is kept and the file it points to replaced. False,
// with err set and path untouched, when any step fails.
bool replacefile(const std::string& path, const std::string& source, std::string& err);

// True when both names refer to one existing file.
bool samefile(const std::string& a, const std::string& b);

#endif
