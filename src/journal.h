// The journal of a publish that renames several files. Written and flushed
// before the first rename, beside the main configuration, it lists every
// file the run publishes with the new copy that takes its place (its
// length, checksum and identity) and the journal's own second name for (or
// copy of) the file's old content, so that the next run can finish a
// publish that was cut short, or put every old file back: either way the
// files end as one set. The run that writes it holds a lock on it until the
// publish ends; a journal that nobody holds belongs to a run that is gone.
//
// The text, one line each:
//   morvil journal 3
//   step <dest> <copy> <size> <check> <volume> <index> <old> <wasvolume> <wasindex>
//   base <sqd> <old limit bytes> <new limit bytes> <volume> <index>
//                                                            (TAB-parted)
//   end <steps> <checksum of every line before>
// Paths are absolute, with '%', TAB, CR and LF written %25, %09, %0D, %0A;
// <copy> is "-" for a step that removes dest (a .zel copy of an earlier
// run); <old> is "-" where the file did not exist, and <wasvolume> <wasindex>
// the identity of the file the step replaces, 0 0 where none. <check> is the copy's checksum
// (checksum.h) in 16 hex digits, or, for a copy that is a second name of a
// file the run did not write (a backup made by a link), "t" and its
// modification time in nanoseconds. A journal without its whole end line
// is taken as never written. A base line (basestep.h) holds the base's
// header bytes from Keep to Days in hex, as read and as set, and the
// identity of its .sqd file; bases come after every file.
#ifndef MORVIL_JOURNAL_H
#define MORVIL_JOURNAL_H

#include <string>
#include <vector>

#include "checksum.h"
#include "fsys.h"

struct journalstep {
  std::string dest;             // the file published
  std::string copy;             // the new copy that is renamed to dest; empty: dest is removed
  uint64_t size = 0, sum = 0;   // the copy's length and checksum
  // The copy is a second name of a file the run did not write: it is told
  // by its modification time instead of a checksum.
  bool linked = false;
  int64_t mtime = 0;
  uint64_t volume = 0, index = 0;  // the copy's identity
  std::string old;              // dest's old content, kept by the journal; empty when there was none
  // The identity of the file at dest that the step replaces (0 0: none),
  // unknown in a journal of version 2.
  uint64_t wasvolume = 0, wasindex = 0;
  bool wasknown = true;
  // A base's limits (basestep.h): dest is its .sqd file, volume and index
  // its identity, was and now its limit bytes before and after.
  bool base = false;
  std::string was, now;
};

// Whether dest is still what the step replaces: the same file, or none
// where there was none (unknown: yes).
bool stillreplaced(filesystem& fs, const journalstep& step);

// The names a journal of the main configuration whose real path is main
// can have in folder (beside main when folder is empty): named by its mark
// (tempfiles.h), so that any path to it finds them, <mark>.journal, or
// where a folder is in the way .journal.2 or .journal.3. A new journal
// takes the first that is no folder. A run with -w keeps it beside main,
// one with -a in the working folder, where it publishes.
std::string journalname(filesystem& fs, const std::string& main, const std::string& folder = "");
// Every name a journal of main can have: beside it, then in the working
// folder (its real path) where that is another folder.
std::vector<std::string> journalnames(filesystem& fs, const std::string& main);

std::string encodejournal(const std::vector<journalstep>& steps);
// False for a text that is not a whole journal.
bool decodejournal(const std::string& text, std::vector<journalstep>& steps);

// Whether the file at path is the step's copy, whole: the same regular
// file (not a link to one), of
// the same size and checksum (read whole), or, where linked, modification
// time.
bool iscopy(filesystem& fs, const std::string& path, const journalstep& step);
// Whether the file at path is the step's copy, whole or not: the same file.
bool iscopyfile(filesystem& fs, const std::string& path, const journalstep& step);

// Puts back every step of a publish that was made (publish.md, recovery
// step 3): a destination that is its step's new copy gets its old content
// back, or, where it had none, is removed; every other destination is left
// as it is. False with why set at the first that cannot be put back.
bool undosteps(filesystem& fs, const std::vector<journalstep>& steps, std::string& why);

class journal {
 public:
  explicit journal(filesystem& fs) : fs(fs) {}
  ~journal();
  journal(const journal&) = delete;
  journal& operator=(const journal&) = delete;

  // Takes each step's size and checksum as given (they were taken while
  // the copy was written) and the copy's identity, and for a linked copy
  // its size and modification time, from the system; keeps each existing
  // dest's old content under a temporary name; then writes the journal at
  // path, flushed and locked, and makes it and every name it lists
  // durable. Relative paths are made absolute. False with why set, nothing
  // of it left.
  bool begin(const std::string& path, std::vector<journalstep> steps, std::string& why);
  bool active() const { return inplace; }
  // The publish ended, whole or not: the old contents kept and the journal
  // are removed, the journal last. False with why saying what could not be
  // removed ("cannot remove <name>: <reason>"), or synced.
  bool end(std::string& why);
  // The publish failed part way: what its steps did is put back
  // (undosteps()), the folders synced, and then the journal ends, notes
  // receiving what of that could not be done (end()). False with why set
  // when the files cannot be put back: the journal is left for the next
  // run, which puts back the rest.
  bool undo(std::string& why, std::string& notes);

 private:
  // Removes what begin() made before the journal was in place.
  void drop();

  filesystem& fs;
  std::string path;
  std::string temp;  // the journal's temporary name, until it is at path
  filesystem::handle h = filesystem::nohandle;
  bool inplace = false;  // the journal is at path
  std::vector<journalstep> steps;
};

#endif
