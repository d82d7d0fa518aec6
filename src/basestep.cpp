/*
 * Reads and replaces the limit bytes in a base's header, and tells which version of them a base
 * holds. Reading and writing both look at the name first, open it, and go on only if the open
 * handle is the same file. putlimits() then locks, compares the bytes with the two versions,
 * writes, flushes and reads back; when that fails it tries to restore the old bytes. Errors travel
 * as text in why beside the returned state.
 */
#include "basestep.h"

#include "fshelp.h"

namespace {

// The limit bytes of the open base, or false.
bool readopen(filesystem& fs, filesystem::handle h, std::string& bytes, std::string& why) {
  char raw[limitssize];
  long n = fs.readat(h, limitsat, raw, limitssize, why);
  if (n < 0) return false;
  // A file of 100 bytes yields at most 88 here and is refused. bytes is assigned only after a full
  // read, so on failure the caller's string keeps its former value.
  if (static_cast<size_t>(n) < limitssize) return why = "the file is cut short", false;
  bytes.assign(raw, limitssize);
  return true;
}

bool regularfile(filesystem& fs, const std::string& sqd, fileinfo& info, std::string& why) {
  if (!statusof(fs, sqd, info)) return why = sqd + ": gone", false;
  if (!info.regular || info.symlink) return why = sqd + ": not a regular file", false;
  return true;
}

// What the open h is against the file seen at its name: the same, or
// another (a link put in its place between the look and the open), or
// unknown for an error.
enum class opened { same, other, unknown };
opened openedas(filesystem& fs, filesystem::handle h, const fileinfo& seen, std::string& why) {
  fileinfo info;
  // why is set here only for unknown; for other the callers word the message themselves.
  if (!fs.status(h, info, why)) return opened::unknown;
  return info.samefile(seen) ? opened::same : opened::other;
}

}  // namespace

bool readlimits(filesystem& fs, const std::string& sqd, std::string& bytes, std::string& why) {
  fileinfo seen;
  if (!regularfile(fs, sqd, seen, why)) return false;
  filesystem::handle h = fs.openread(sqd, why);
  if (h == filesystem::nohandle) return false;
  opened is = openedas(fs, h, seen, why);
  if (is == opened::other) why = sqd + ": not a regular file";
  // Nothing is read unless the handle is the file that was looked at, and the handle is closed
  // below whatever the outcome.
  bool ok = is == opened::same && readopen(fs, h, bytes, why);
  closefile(fs, h);
  return ok;
}

spanholds limitsheld(filesystem& fs, const std::string& sqd, const std::string& old, const std::string& fresh) {
  std::string now, why;
  // The reason is dropped: the caller learns only that the bytes could not be had.
  if (!readlimits(fs, sqd, now, why)) return spanholds::unreadable;
  return now == fresh ? spanholds::fresh : now == old ? spanholds::old : spanholds::other;
}

basestate putlimits(filesystem& fs, const std::string& sqd, const std::string& from, const std::string& to,
                    std::string& why) {
  fileinfo info;
  if (!statusof(fs, sqd, info)) return why = sqd + ": it cannot be found", basestate::ioerror;
  if (!info.regular || info.symlink) return why = sqd + ": not a regular file", basestate::notsquish;
  bool readonly = false;
  filesystem::handle h = fs.openupdate(sqd, readonly, why);
  if (h == filesystem::nohandle) return readonly ? basestate::readonly : basestate::ioerror;
  // Closes the handle on every return below, so it stays open until any restoring is done.
  struct closer {
    filesystem& fs;
    filesystem::handle h;
    ~closer() { closefile(fs, h); }
  } held{fs, h};
  switch (openedas(fs, h, info, why)) {
    case opened::other:
      return why = sqd + ": not a regular file", basestate::notsquish;
    case opened::unknown:
      return why = sqd + ": " + why, basestate::ioerror;
    default:
      break;
  }
  bool busy = false;
  if (!fs.lockbytes(h, 0, 1, busy, why)) return busy ? basestate::inuse : basestate::ioerror;
  std::string now, readwhy;
  // Read under the lock, so the comparison is made with the bytes the write is about to replace.
  if (!readopen(fs, h, now, why)) return why = sqd + ": " + why, basestate::ioerror;
  // Tested before from, so repeating a finished step succeeds without writing.
  if (now == to) return basestate::ok;
  if (now != from) return why = sqd + ": its header changed after the run read it", basestate::notsquish;
  std::string failure, syncwhy;
  // Both to and from must hold at least limitssize bytes: the writes take that many without
  // checking the string's size.
  bool wrote = fs.writeat(h, limitsat, to.data(), limitssize, failure);
  // The flush and the read back run even after a failed write, since part of it may have reached
  // the file. The write's own error takes precedence over the flush's.
  bool flushed = fs.sync(h, syncwhy);
  if (wrote && !flushed) failure = syncwhy;
  bool readback = readopen(fs, h, now, readwhy);
  if (wrote && flushed && readback && now == to) return basestate::ok;
  if (failure.empty()) failure = readback ? "the header does not read back as written" : readwhy;
  // Part of the write reached the file, or what did cannot be told: the
  // old bytes go back.
  std::string putback;
  // After a failed read now still equals from, so readback has to be tested as well. If the old
  // bytes were read back, nothing needs restoring.
  if (!readback || now != from) {
    if (fs.writeat(h, limitsat, from.data(), limitssize, putback) && fs.sync(h, putback) &&
        readopen(fs, h, now, putback) && now != from)
      putback = "they do not read back";
  }
  why = sqd + ": " + failure + "; " +
        (now == from ? "the base still holds its old limits"
                     : now == to ? "the base holds the new limits but could not be flushed"
                                 : "its header is left half set: the old bytes could not be put back (" + putback + ")");
  // Restoring the old bytes still counts as a failure, because the new limits were not set.
  return basestate::ioerror;
}
