#include "sqbase.h"

#include <cstring>
#include <vector>

#include "fshelp.h"

namespace {

const size_t headersize = 256;
const size_t lengthat = 0, messagesat = 4, highmsgat = 8, keepat = 12, numberat = 124, daysat = 128, framesizeat = 130;
const uint32_t framesize = 28;
// What Squish's message library opens: a header length in this range, and
// at most this many messages.
const uint32_t shortestheader = 256, longestheader = 1023, mostmessages = 1000000;
// The bytes one write of the limits replaces: Keep to Days.
const size_t spanat = keepat, spansize = framesizeat - keepat;


void put(char* to, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) to[b] = static_cast<char>(value >> (8 * b) & 0xff);
}

// Reads and checks the header of the open base.
basestate header(filesystem& fs, filesystem::handle h, unsigned char* raw, baseheader& out) {
  std::string why;
  fileinfo info;
  if (!fs.status(h, info, why)) return basestate::ioerror;
  if (!info.regular || info.size < headersize) return basestate::notsquish;
  long n = fs.readat(h, 0, reinterpret_cast<char*>(raw), headersize, why);
  if (n < 0) return basestate::ioerror;
  if (static_cast<size_t>(n) < headersize) return basestate::notsquish;
  out.length = fieldat(raw, lengthat, 2);
  out.messages = fieldat(raw, messagesat, 4);
  out.highmsg = fieldat(raw, highmsgat, 4);
  out.keep = fieldat(raw, keepat, 4);
  out.number = fieldat(raw, numberat, 4);
  out.days = fieldat(raw, daysat, 2);
  out.bytes = info.size;
  if (out.length < shortestheader || out.length > longestheader) return basestate::refused;
  if (out.length != headersize || fieldat(raw, framesizeat, 2) != framesize) return basestate::notsquish;
  if (out.messages != out.highmsg || out.messages > mostmessages) return basestate::refused;
  return basestate::ok;
}

// Whether the index beside the base at sqd is there.
bool hasindex(filesystem& fs, const std::string& sqd) {
  fileinfo info;
  return statusof(fs, indexof(sqd), info) && info.regular;
}

// What the bytes from Keep to Days of the open base now hold.
enum class holds { old, fresh, mixed, unreadable };
holds holding(filesystem& fs, filesystem::handle h, const char* old, const char* fresh, std::string& why) {
  char now[spansize];
  long n = fs.readat(h, spanat, now, spansize, why);
  if (n < 0) return holds::unreadable;
  if (static_cast<size_t>(n) < spansize) return why = "the file is cut short", holds::unreadable;
  if (std::memcmp(now, fresh, spansize) == 0) return holds::fresh;
  return std::memcmp(now, old, spansize) == 0 ? holds::old : holds::mixed;
}

}  // namespace

uint32_t fieldat(const unsigned char* raw, size_t at, int bytes) {
  uint32_t value = 0;
  for (int b = bytes - 1; b >= 0; --b) value = value << 8 | raw[at + static_cast<size_t>(b)];
  return value;
}

std::string indexof(const std::string& sqd) {
  std::string sqi = sqd;
  if (!sqi.empty()) sqi.back() = sqi.back() == 'D' ? 'I' : 'i';
  return sqi;
}

const char* basestatename(basestate state) {
  switch (state) {
    case basestate::ok:
      return "set";
    case basestate::missing:
      return "no base";
    case basestate::notsquish:
      return "not a Squish base";
    case basestate::noindex:
      return "no .sqi";
    case basestate::refused:
      return "header refused";
    case basestate::longpath:
      return "path too long";
    case basestate::inuse:
      return "in use";
    case basestate::readonly:
      return "read-only";
    default:
      return "I/O error";
  }
}

std::string basestatenote(basestate state, const baseheader& header) {
  switch (state) {
    case basestate::noindex:
      return "no .sqi: Squish makes this base afresh, empty, at the next toss";
    case basestate::refused: {
      std::string what =
          header.length < shortestheader || header.length > longestheader
              ? "a header length of " + std::to_string(header.length) + ", not 256 to 1023"
          : header.messages != header.highmsg
              ? std::to_string(header.messages) + " messages counted, and " + std::to_string(header.highmsg) +
                    " as the highest"
              : std::to_string(header.messages) + " messages, more than 1000000";
      return "header refused (" + what + "): Squish cannot open this base";
    }
    case basestate::longpath:
      return "path too long (80 characters or more): Squish cannot open this base";
    default:
      return "";
  }
}

std::string basefile(const std::string& areapath, const std::string& folder) {
  std::string read = squishpath(areapath);
  return (isabsolute(read) ? read : infolder(folder, read)) + ".sqd";
}

std::string findbase(filesystem& fs, const std::string& areapath, const std::string& folder) {
  if (areapath.empty()) return "";
  std::string sqd = basefile(areapath, folder);
  fileinfo info;
  return statusof(fs, sqd, info) && info.regular ? sqd : "";
}

basestate lookbase(filesystem& fs, const std::string& areapath, const std::string& folder, std::string& sqd,
                   baseheader& header) {
  sqd = basefile(areapath, folder);
  if (areapath.empty()) return basestate::missing;
  // Squish can neither open nor make a base at such a path.
  if (squishpath(areapath).size() > longestbasepath) return basestate::longpath;
  fileinfo info;
  std::string why;
  if (!fs.status(sqd, info, why)) {
    // Not there, or not to be told: only a folder that is not there, or
    // that can be read and has no such name, says the base is not made yet.
    std::vector<std::string> names;
    if (!fs.names(folderof(sqd), nameof(sqd), names, why)) {
      fileinfo folderinfo;
      return statusof(fs, folderof(sqd), folderinfo) ? basestate::ioerror : basestate::missing;
    }
    for (const std::string& name : names)
      if (name == nameof(sqd)) return basestate::ioerror;
    return basestate::missing;
  }
  if (!info.regular) return basestate::notsquish;
  return readbase(fs, sqd, header);
}

basestate readbase(filesystem& fs, const std::string& sqd, baseheader& out) {
  std::string why;
  filesystem::handle h = fs.openread(sqd, why);
  // A base that is there but cannot be opened is no missing base.
  fileinfo info;
  if (h == filesystem::nohandle) return statusof(fs, sqd, info) ? basestate::ioerror : basestate::missing;
  unsigned char raw[headersize];
  basestate state = header(fs, h, raw, out);
  fs.close(h, why);
  if (state == basestate::ok && !hasindex(fs, sqd)) return basestate::noindex;
  return state;
}

basestate setbase(filesystem& fs, const std::string& sqd, uint32_t number, uint32_t keep, uint32_t days,
                  baseheader& before, std::string& why) {
  bool readonly = false;
  filesystem::handle h = fs.openupdate(sqd, readonly, why);
  fileinfo info;
  if (h == filesystem::nohandle)
    return readonly ? basestate::readonly : statusof(fs, sqd, info) ? basestate::ioerror : basestate::missing;
  struct closer {
    filesystem& fs;
    filesystem::handle h;
    ~closer() { closefile(fs, h); }
  } held{fs, h};

  unsigned char raw[headersize];
  basestate state = header(fs, h, raw, before);
  if (state != basestate::ok) return state;
  if (!hasindex(fs, sqd)) return basestate::noindex;
  bool busy = false;
  if (!fs.lockbytes(h, 0, 1, busy, why)) return busy ? basestate::inuse : basestate::ioerror;
  // Read again under the lock: Squish may have changed it just before.
  state = header(fs, h, raw, before);
  if (state != basestate::ok) return state;

  // One write of everything from Keep to Days, with the bytes between them
  // as read under the lock (which keeps Squish from changing them), so the
  // header goes from the old limits to the new in one step.
  const char* old = reinterpret_cast<const char*>(raw) + spanat;
  char fresh[spansize];
  std::memcpy(fresh, old, spansize);
  put(fresh + (keepat - spanat), keep, 4);
  put(fresh + (numberat - spanat), number, 4);
  put(fresh + (daysat - spanat), days, 2);
  std::string failure, syncwhy;
  bool wrote = fs.writeat(h, spanat, fresh, spansize, failure);
  bool flushed = fs.sync(h, syncwhy);
  if (wrote && !flushed) failure = syncwhy;
  std::string readwhy;
  holds now = holding(fs, h, old, fresh, readwhy);
  if (now == holds::fresh && wrote && flushed) return basestate::ok;

  if (failure.empty() && now != holds::unreadable) failure = "the header does not read back as written";
  std::string putback;
  if (now == holds::mixed || now == holds::unreadable) {
    // Part of the write reached the file, or what did cannot be told: the
    // old bytes go back, so the base is as Squish left it.
    if (fs.writeat(h, spanat, old, spansize, putback)) {
      syncfile(fs, h);
      now = holding(fs, h, old, fresh, readwhy);
      if (now == holds::mixed) putback = "they do not read back";
    }
  }
  why = sqd + ": " + (failure.empty() ? "" : failure + "; ");
  switch (now) {
    case holds::old:
      why += "the base still holds its old limits";
      break;
    case holds::fresh:
      why += flushed ? "the base holds the new limits" : "the base holds the new limits but could not be flushed";
      break;
    case holds::mixed:
      why += "its header is left half set: the old bytes could not be put back (" + putback + ")";
      break;
    default:
      why += "its header could not be read back (" + readwhy + ") and may be half set";
  }
  return basestate::ioerror;
}
