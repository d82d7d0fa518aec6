/*
 * Makes a set of file replacements, removals and base updates undoable through a journal on disk.
 * The caller's plan goes to begin(), which keeps the old content of what will be replaced or
 * removed and puts the journal in place; the caller then makes the changes and calls end(), or
 * undo() to go back. encodejournal() and decodejournal() turn the steps into checksummed text and
 * back, so that a later run can find a journal by journalnames() and take its steps up. Files are
 * recognised by volume and index, which a rename within a volume leaves alone.
 */
#include "journal.h"

#include <algorithm>
#include <limits>

#include "basestep.h"
#include "fshelp.h"
#include "tempfiles.h"

namespace {

// Both headers have the same length, which decodejournal() relies on when it cuts the first line
// off either format.
const char header[] = "morvil journal 3\n";
const char header2[] = "morvil journal 2\n";  // without the identity of what a step replaces

// Tabs and line ends separate the journal's fields and lines, so a path may not hold them raw, and
// the percent sign is escaped because it starts a code: "50%" is written as "50%25".
std::string escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

// Accepts just the four codes that escaped() writes. Any other code, or a percent sign cut short
// at the end of the field, fails, and path then holds what was read so far.
bool unescaped(const std::string& field, std::string& path) {
  path.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      path += field[i];
      continue;
    }
    std::string code = field.substr(i + 1, 2);
    char c = code == "25" ? '%' : code == "09" ? '\t' : code == "0D" ? '\r' : code == "0A" ? '\n' : 0;
    if (!c) return false;
    path += c;
    i += 2;
  }
  return true;
}

// Leading zeros are kept, so the result has 16 digits whatever the value: 255 gives
// "00000000000000ff". readcheck() insists on that length.
std::string hex(uint64_t value) {
  const char digits[] = "0123456789abcdef";
  std::string out;
  for (int shift = 60; shift >= 0; shift -= 4) out += digits[value >> shift & 15];
  return out;
}

// A copy's check: its checksum, or for a linked copy its modification time.
std::string check(const journalstep& s) { return s.linked ? "t" + std::to_string(s.mtime) : hex(s.sum); }

// Digits alone are taken: an empty text, a sign, a space or an upper-case hex digit fails.
bool number(const std::string& text, uint64_t& value, int base = 10) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    value = value * uint64_t(base) + uint64_t(d);
  }
  return true;
}

// The reverse of check(). The letter t is no hex digit, so it tells a time from a checksum: "t-5"
// gives a linked copy with mtime -5, while a lone "t" or "t-" leaves no digits and fails.
bool readcheck(const std::string& field, journalstep& s) {
  s.linked = !field.empty() && field[0] == 't';
  if (!s.linked) return field.size() == 16 && number(field, s.sum, 16);
  bool negative = field.size() > 1 && field[1] == '-';
  uint64_t t = 0;
  // The bound makes the conversion to a signed value, and its negation below, fit.
  if (!number(field.substr(negative ? 2 : 1), t) || t > uint64_t(std::numeric_limits<int64_t>::max())) return false;
  s.mtime = negative ? -int64_t(t) : int64_t(t);
  return true;
}

std::string hexbytes(const std::string& bytes) {
  const char digits[] = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned, since a byte above 127 in a signed char would index before the
  // table.
  for (unsigned char c : bytes) out += std::string{digits[c >> 4], digits[c & 15]};
  return out;
}

// Takes limits of one exact length, two digits a byte, so a shortened field is refused before any
// of it is used.
bool unhexbytes(const std::string& text, std::string& bytes) {
  if (text.size() != 2 * limitssize) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint64_t value = 0;
    if (!number(text.substr(i, 2), value, 16)) return false;
    bytes += static_cast<char>(value);
  }
  return true;
}

std::vector<std::string> split(const std::string& line, char at) {
  // Starting with one empty part makes n separators give n + 1 parts, empty ones included: "a\n"
  // splits into "a" and "", which is why decodejournal() drops the last line.
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == at)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// path made absolute by its folder's real path.
bool absolute(filesystem& fs, std::string& path, std::string& why) {
  if (isabsolute(path)) return true;
  std::string folder;
  // Only the folder is resolved: the last part may be a link that has to stay itself, or a name
  // that does not exist yet.
  if (!fs.resolve(folderof(path), folder, why)) return false;
  path = infolder(folder, nameof(path));
  return true;
}

// Keeps the content of the file at path under a temporary name beside it:
// a second name where the system allows one, else a copy, named once it is
// on the disk.
bool keepold(filesystem& fs, const std::string& path, std::string& kept, std::string& why) {
  std::string folder = folderof(path);
  if (trylink(fs, path, folder, kept)) return true;
  filesystem::handle in = fs.openread(path, why);
  if (in == filesystem::nohandle) return false;
  filesystem::handle out = fs.createtemp(folder, kept, why);
  bool ok = out != filesystem::nohandle;
  char raw[1 << 16];
  // n starts at 1 just to enter the loop; a count of 0 ends it with ok still true, a count of -1
  // with ok false.
  for (long n = 1; ok && n > 0;) {
    n = fs.read(in, raw, sizeof raw, why);
    ok = n >= 0 && (n == 0 || fs.write(out, raw, size_t(n), why));
  }
  ok = ok && fs.sync(out, why) && fs.nametemp(out, folder, kept, why);
  // The close happens even after a failure, and a close that fails spoils the copy too.
  if (out != filesystem::nohandle && !fs.close(out, why)) ok = false;
  closefile(fs, in);
  // An empty kept means the temporary file has no name yet, so closing it was enough.
  if (!ok && !kept.empty()) discardfile(fs, kept);
  return ok;
}

}  // namespace

namespace {

// Three candidates in order of preference, so that a folder sitting at one name does not prevent a
// journal.
std::vector<std::string> namesin(filesystem& fs, const std::string& main, const std::string& folder) {
  std::string mark = markof(fs, main), base = infolder(folder, mark.substr(0, mark.size() - 1) + ".journal");
  return {base, base + ".2", base + ".3"};
}

}  // namespace

// Picks the first name that no folder occupies; a file already there does not count against it. If
// folders hold all three, the first is returned all the same.
std::string journalname(filesystem& fs, const std::string& main, const std::string& folder) {
  std::vector<std::string> names = namesin(fs, main, folder.empty() ? folderof(main) : folder);
  for (const std::string& name : names) {
    fileinfo info;
    if (!statusof(fs, name, info) || !info.directory) return name;
  }
  return names[0];
}

// Lists where a journal may lie: beside main and in the working folder.
std::vector<std::string> journalnames(filesystem& fs, const std::string& main) {
  std::vector<std::string> names = namesin(fs, main, folderof(main));
  std::string here, why;
  fileinfo a, b;
  // The folders are compared by identity, not by spelling, so one folder reached by two paths is
  // not listed twice. If either status fails they count as different.
  if (fs.resolve(".", here, why) && !(statusof(fs, here, a) && statusof(fs, folderof(main), b) && a.samefile(b)))
    for (const std::string& name : namesin(fs, main, here)) names.push_back(name);
  return names;
}

// One line a step between the header and an end line with the step count and checksum; "-" stands
// for an empty copy (a removal) or an empty old (nothing was there).
std::string encodejournal(const std::vector<journalstep>& steps) {
  std::string text = header;
  for (const journalstep& s : steps)
    if (s.base)
      text += "base\t" + escaped(s.dest) + "\t" + hexbytes(s.was) + "\t" + hexbytes(s.now) + "\t" +
              std::to_string(s.volume) + "\t" + std::to_string(s.index) + "\n";
    else
      text += "step\t" + escaped(s.dest) + "\t" + (s.copy.empty() ? std::string("-") : escaped(s.copy)) + "\t" + std::to_string(s.size) + "\t" + check(s) +
            "\t" + std::to_string(s.volume) + "\t" + std::to_string(s.index) + "\t" +
            (s.old.empty() ? std::string("-") : escaped(s.old)) + "\t" + std::to_string(s.wasvolume) + "\t" +
            std::to_string(s.wasindex) + "\n";
  // The checksum covers the text up to and including the line end before "end", the same span that
  // decodejournal() sums.
  return text + "end " + std::to_string(steps.size()) + " " + hex(checksum(text.data(), text.size())) + "\n";
}

// Checks the header, the end line and the checksum before it reads any step, so a journal cut
// short is refused whole. After a false return steps may hold the lines decoded before the bad one
// and must not be used.
bool decodejournal(const std::string& text, std::vector<journalstep>& steps) {
  steps.clear();
  bool two = text.compare(0, sizeof header2 - 1, header2) == 0;
  if ((!two && text.compare(0, sizeof header - 1, header) != 0) || text.empty() || text.back() != '\n') return false;
  size_t endline = text.rfind("\nend ", text.size() - 2);
  if (endline == std::string::npos) return false;
  // The mark "\nend " takes 5 characters and the final line end one more, hence 5 and 6.
  std::vector<std::string> end = split(text.substr(endline + 5, text.size() - endline - 6), ' ');
  uint64_t count = 0, sum = 0;
  if (end.size() != 2 || !number(end[0], count) || !number(end[1], sum, 16) ||
      sum != checksum(text.data(), endline + 1))
    return false;
  // With no steps, the line end before "end" is the header's own: endline is 16, the span from 17
  // is empty, and the one empty part is popped.
  std::vector<std::string> lines = split(text.substr(sizeof header - 1, endline + 1 - (sizeof header - 1)), '\n');
  lines.pop_back();  // after the last line end
  for (const std::string& line : lines) {
    std::vector<std::string> f = split(line, '\t');
    journalstep s;
    s.wasknown = !two;
    // The older format has no base lines; one found there falls through to the test for "step" and
    // fails.
    if (!f.empty() && f[0] == "base" && !two) {
      s.base = true;
      if (f.size() != 6 || !unescaped(f[1], s.dest) || !unhexbytes(f[2], s.was) || !unhexbytes(f[3], s.now) ||
          !number(f[4], s.volume) || !number(f[5], s.index))
        return false;
      steps.push_back(s);
      continue;
    }
    // The older format has 8 fields; the newer adds the volume and index of the file being
    // replaced, which makes 10.
    if (f.size() != (two ? 8u : 10u) || f[0] != "step" || !unescaped(f[1], s.dest) || (f[2] != "-" && !unescaped(f[2], s.copy)) ||
        !number(f[3], s.size) || !readcheck(f[4], s) || !number(f[5], s.volume) || !number(f[6], s.index) ||
        (f[7] != "-" && !unescaped(f[7], s.old)) || (!two && (!number(f[8], s.wasvolume) || !number(f[9], s.wasindex))))
      return false;
    steps.push_back(s);
  }
  return steps.size() == count;
}

// Tells whether dest is still what begin() found there. Two zeros record that nothing was there,
// so a missing dest then matches; a step from the older format has no identity to compare and
// passes.
bool stillreplaced(filesystem& fs, const journalstep& step) {
  fileinfo info;
  if (!step.wasknown) return true;
  if (!statusof(fs, step.dest, info)) return step.wasvolume == 0 && step.wasindex == 0;
  return info.volume == step.wasvolume && info.index == step.wasindex;
}

// Goes by identity alone, not content: after the rename of a step, dest carries the volume and
// index its copy had, which tells undosteps() that the step was made. A removal has no copy and
// gives false.
bool iscopyfile(filesystem& fs, const std::string& path, const journalstep& step) {
  fileinfo info;
  return !step.copy.empty() && statusof(fs, path, info) && info.regular && !info.symlink && info.volume == step.volume &&
         info.index == step.index;
}

// Stricter than iscopyfile(): size and content must match as well. The cheap tests come first, so
// a file is read only when they all pass.
bool iscopy(filesystem& fs, const std::string& path, const journalstep& step) {
  fileinfo info;
  if (step.copy.empty() || !statusof(fs, path, info) || !info.regular || info.symlink || info.volume != step.volume ||
      info.index != step.index || info.size != step.size)
    return false;
  // A linked copy has no checksum in the journal, so its modification time stands in for one.
  if (step.linked) return info.mtime == step.mtime;
  std::string why;
  filesystem::handle in = fs.openread(path, why);
  if (in == filesystem::nohandle) return false;
  bytesum sum;
  char raw[1 << 16];
  long n;
  while ((n = fs.read(in, raw, sizeof raw, why)) > 0) sum.add(raw, size_t(n));
  closefile(fs, in);
  // A read error leaves n at -1 and must not pass for the end of the file.
  return n == 0 && sum.size() == step.size && sum.value() == step.sum;
}

// Goes through the steps backwards, so the last change made is the first undone. Each step is
// tested for having been made and skipped if not, so the walk can be repeated after an
// interruption. It stops at the first failure, with the earlier steps still to undo.
bool undosteps(filesystem& fs, const std::vector<journalstep>& steps, std::string& why) {
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    fileinfo info;
    // A base set goes back to its old limits; one that holds neither is
    // left as it is.
    if (s->base) {
      if (limitsheld(fs, s->dest, s->was, s->now) == spanholds::fresh && s->was != s->now &&
          putlimits(fs, s->dest, s->now, s->was, why) != basestate::ok)
        return false;
      continue;
    }
    // A removal made: the file comes back from its old content.
    if (s->copy.empty()) {
      // A dest that exists means the removal was not made or is already undone.
      if (!statusof(fs, s->dest, info) && !s->old.empty() && statusof(fs, s->old, info) &&
          !fs.rename(s->old, s->dest, why))
        return false;
      continue;
    }
    if (!iscopyfile(fs, s->dest, *s)) continue;
    // No old content means begin() found nothing at dest, so undoing the step is removing the new
    // file.
    if (s->old.empty()) {
      if (!fs.remove(s->dest, why)) return false;
    } else if (!statusof(fs, s->old, info) || !info.regular || info.symlink) {
      return why = "the old content of " + s->dest + " is gone from " + s->old, false;
    } else if (!fs.rename(s->old, s->dest, why)) {
      return false;
    }
  }
  return true;
}

// True means that everything is back, even if end() could not tidy up; its complaint then goes to
// notes. False sets why and leaves the journal on the disk.
bool journal::undo(std::string& why, std::string& notes) {
  std::string reason;
  std::vector<std::string> folders{folderof(path)};
  // Bases are left out, since their limits are written in place and no name in their folder
  // changes.
  for (const journalstep& s : steps)
    if (!s.base && std::find(folders.begin(), folders.end(), folderof(s.dest)) == folders.end())
      folders.push_back(folderof(s.dest));
  bool ok = undosteps(fs, steps, reason);
  // What was put back is durable before the journal that could finish it goes.
  for (const std::string& f : folders)
    if (ok && !fs.syncfolder(f, reason)) ok = false;
  if (ok) {
    if (!end(reason)) notes = reason;
    return true;
  }
  why = reason;
  // The steps are cleared without drop(), because the old contents they name are still needed to
  // finish the undo from the journal. Closing h gives up its lock.
  closefile(fs, h);
  h = filesystem::nohandle;
  inplace = false;
  steps.clear();
  return false;
}

// A journal still active is ended, not undone, and its complaints are lost: a caller that wants
// the old state back must call undo() first.
journal::~journal() {
  std::string ignored;
  if (active())
    end(ignored);
  else
    drop();
}

// Clears up when no journal is in place. Once a step has been made this must not run with the
// steps still listed, as it discards the old contents that undo() needs.
void journal::drop() {
  for (const journalstep& s : steps)
    if (!s.old.empty()) discardfile(fs, s.old);
  steps.clear();
  // Closed before the name is removed, as Windows may refuse to delete an open file.
  if (h != filesystem::nohandle) closefile(fs, h);
  h = filesystem::nohandle;
  if (!temp.empty()) discardfile(fs, temp);
  temp.clear();
}

// The copies must be written before this call, and no step may be made until it returns true. A
// failure at any point goes through fail(), which drops what was kept so far and the temporary
// journal.
bool journal::begin(const std::string& at, std::vector<journalstep> plan, std::string& why) {
  path = at;
  steps = std::move(plan);
  std::vector<std::string> folders;
  auto fail = [&](const std::string& reason) {
    drop();
    why = reason;
    return false;
  };
  std::string folder = folderof(path);
  for (journalstep& s : steps) {
    std::string reason;
    fileinfo info;
    if (s.base) {
      // A base is synced by its own write; its identity tells it later.
      if (!absolute(fs, s.dest, reason) || !fs.status(s.dest, info, reason)) return fail(reason);
      s.volume = info.volume, s.index = info.index;
      continue;
    }
    bool removal = s.copy.empty();
    if (!absolute(fs, s.dest, reason) || (!removal && (!absolute(fs, s.copy, reason) || !fs.status(s.copy, info, reason))))
      return fail(reason);
    if (!removal) s.volume = info.volume, s.index = info.index;
    // A linked copy takes its size from the file itself, so the size test below can only fail for
    // a written one.
    if (s.linked) s.size = info.size, s.mtime = info.mtime;
    // A copy planned as 4096 bytes that now holds 4000 stops the run while every dest is still
    // untouched.
    if (!removal && info.size != s.size)
      return fail(s.copy + ": holds " + std::to_string(info.size) + " bytes, not the " + std::to_string(s.size) +
                  " written");
    s.wasvolume = s.wasindex = 0;
    if (statusof(fs, s.dest, info)) {
      s.wasvolume = info.volume, s.wasindex = info.index;
      if (!keepold(fs, s.dest, s.old, reason)) return fail(reason);
    }
    if (!s.old.empty() && !absolute(fs, s.old, reason)) return fail(reason);
    // The journal's own folder is left out here because it is synced after the journal's rename.
    for (const std::string& f : {folderof(s.dest), folderof(removal ? s.dest : s.copy)})
      if (f != folder && std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
  }
  // publish.md invariants 1 and 2: the folders of the names it lists are
  // synced before it, its own with it, and nothing is renamed before that.
  std::string reason;
  for (const std::string& f : folders)
    if (!fs.syncfolder(f, reason)) return fail(reason);
  std::string text = encodejournal(steps);
  h = fs.createtemp(folder, temp, reason);
  if (h == filesystem::nohandle) return fail(reason);
  bool busy = false;
  // The order matters: the text is on the disk before the file gets its final name, so a journal
  // under that name is complete, and it is locked by then, so another run that finds it sees it
  // busy.
  if (!fs.write(h, text.data(), text.size(), reason) || !fs.sync(h, reason) || !fs.lock(h, busy, reason) ||
      !fs.nametemp(h, folder, temp, reason) || !fs.rename(temp, path, reason))
    return fail(reason);
  // The file is called path now; the old temporary name is no longer drop()'s to remove.
  temp.clear();
  inplace = true;
  if (!fs.syncfolder(folder, reason)) {
    // The journal goes before fail() discards the old contents, so that it does not outlast the
    // files it lists.
    discardfile(fs, path);
    inplace = false;
    return fail(reason);
  }
  return true;
}

// Failures are collected, joined by "; ", and do not stop the work: the journal is over either
// way, and false means only that why has something to report.
bool journal::end(std::string& why) {
  std::string notes;
  auto note = [&](const std::string& what) { notes += (notes.empty() ? "" : "; ") + what; };
  // The old contents go before the journal: a run that stops in between still leaves a journal
  // that names the rest.
  for (const journalstep& s : steps) {
    std::string reason;
    if (!s.old.empty() && !fs.remove(s.old, reason)) note("cannot remove " + reason);
  }
  std::string reason;
  if (!fs.remove(path, reason))
    note("cannot remove " + reason);
  else if (!fs.syncfolder(folderof(path), reason))
    note("the removal of " + path + " may not survive a power loss (cannot sync " + reason + ")");
  // h, and with it the lock, is held until the removal of the journal has been tried.
  closefile(fs, h);
  h = filesystem::nohandle;
  inplace = false;
  steps.clear();
  if (notes.empty()) return true;
  why = notes;
  return false;
}
