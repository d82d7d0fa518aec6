// The files of one configuration: the main file and the files it includes,
// in the order Squish reads them. Each is opened once, must be a regular
// file, is locked against other Morvil runs and is described as the run
// found it, so that a change made meanwhile is noticed before it would be
// overwritten.
#ifndef MORVIL_CFGFILES_H
#define MORVIL_CFGFILES_H

#include <string>
#include <string_view>
#include <vector>

#include "checksum.h"
#include "fsys.h"

// How deep includes may nest; the main configuration is level 0.
const int maxlevel = 16;
// The largest file whose bytes the change check compares (by their sum).
const uint64_t keptbytes = 4 << 20;

struct configfile {
  std::string path;    // as named on the command line or resolved from its Include line
  std::string target;  // with every symbolic link followed
  std::string bak;     // its backup's name for messages: beside path when path is the file itself
  filesystem::handle h = filesystem::nohandle;
  fileinfo info;       // when it was opened
  uint64_t sum = 0;    // the checksum of its content then, where it is small enough to keep
  bool kept = false;   // whether sum holds it
  int level = 0;
  std::vector<size_t> children;  // the files its Include lines name, in order
};

// The file name of an Include line: its first word "include" in any case,
// the name its second, both before any ';' or NUL and parted at blanks,
// TABs and backspaces. False for any other line.
bool includename(std::string_view line, std::string& name);

class configfiles {
 public:
  // locking: whether the files are locked against other Morvil runs; a
  // run that only reads them takes no lock.
  explicit configfiles(filesystem& fs, bool locking = true) : fs(fs), locking(locking) {}
  ~configfiles();
  configfiles(const configfiles&) = delete;
  configfiles& operator=(const configfiles&) = delete;

  // Opens the main configuration at path, which must be a regular file
  // once symbolic links are followed. False with why set when it cannot be
  // opened as one.
  bool openmain(const std::string& path, std::string& why);
  // Locks the main configuration. False, with busy when another run holds
  // it, when it cannot be locked.
  bool lockmain(bool& busy, std::string& why);

  // Opens the file that the Include line at lineno of file `from` names,
  // locks it and adds it as that file's next child: a relative name is
  // taken from the main configuration's folder. index receives the file's
  // index; a file already read is not opened again. False with why set
  // (naming the file and the line that includes it) when it cannot be
  // found or read, is no regular file, includes itself, nests too deep or
  // is locked. chain holds the files being read, from the main one down to
  // from.
  bool include(size_t from, const std::string& name, int lineno, const std::vector<size_t>& chain,
               size_t& index, std::string& why);

  // Whether file i is still as it was when it was opened: the same file,
  // of the same size and modification time, and, where it was kept and
  // bytes is set, the same bytes (read whole and summed); why says how
  // not. at: the name to look at instead of the file's own (where a swap
  // has put the file that was in its place). differs tells a file that
  // changed from one that could not be looked at.
  bool unchanged(size_t i, std::string& why, const std::string& at = "", bool* differs = nullptr,
                 bool bytes = true);
  // Keeps the checksum of file i's bytes for that check where it is small
  // enough, and goes back to its start; before the file is first read.
  // False with why set.
  bool keep(size_t i, std::string& why);
  // Closes file i, and so drops its lock, before it is replaced: Windows
  // will not replace a file that is open.
  void release(size_t i);

  filesystem& fsys() { return fs; }

  std::vector<configfile> files;

 private:
  filesystem& fs;
  bool locking;
};

#endif
