#include "recovery.h"

#include <algorithm>

#include "basestep.h"
#include "fshelp.h"
#include "journal.h"
#include "journaltrust.h"

namespace {

std::string listof(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

// False also when the status of either name cannot be had, so a missing file never counts as the
// same one.
bool samefile(filesystem& fs, const std::string& a, const std::string& b) {
  fileinfo x, y;
  return statusof(fs, a, x) && statusof(fs, b, y) && x.samefile(y);
}

// Removes the names a publish kept besides its files: the new copies not
// renamed, the files a swap took out of place, and the old contents.
// Names that hold anything else are left, and listed in strays.
bool tidy(filesystem& fs, const std::vector<journalstep>& steps, std::string& why, std::vector<std::string>& strays) {
  for (const journalstep& s : steps) {
    fileinfo info;
    if (!s.copy.empty() && statusof(fs, s.copy, info)) {
      bool ours = (info.volume == s.volume && info.index == s.index) || (!s.old.empty() && samefile(fs, s.copy, s.old)) ||
                  samefile(fs, s.copy, s.dest);
      if (!ours)
        strays.push_back(s.copy);
      else if (!fs.remove(s.copy, why))
        return false;
    }
    if (!s.old.empty() && !fs.remove(s.old, why)) return false;
  }
  return true;
}

bool syncfolders(filesystem& fs, const std::vector<journalstep>& steps, std::string& why) {
  std::vector<std::string> done;
  for (const journalstep& s : steps) {
    std::string f = folderof(s.dest);
    if (s.base || std::find(done.begin(), done.end(), f) != done.end()) continue;
    if (!fs.syncfolder(f, why)) return false;
    done.push_back(f);
  }
  return true;
}

}  // namespace

earlier finishearlier(filesystem& fs, const journalscope& scope, const std::string& path, std::string& said,
                      std::vector<std::string>& claimed) {
  said.clear();
  fileinfo info;
  if (!statusof(fs, path, info)) return earlier::none;
  std::string why;
  filesystem::handle h = filesystem::nohandle;
  uint64_t size = 0;
  auto refused = [&](const std::string& reason) {
    if (h != filesystem::nohandle) closefile(fs, h);
    said = "morvil: left the journal " + path + " alone and did nothing of it: " + reason +
           ". If no run of morvil over this configuration was cut short, remove it";
    return earlier::refused;
  };
  if (!openjournal(fs, path, journalbound(scope), h, size, why)) {
    // Finished and removed by another run since the look.
    if (!statusof(fs, path, info)) return earlier::none;
    return refused(why);
  }
  bool busy = false;
  if (!fs.lock(h, busy, why)) {
    closefile(fs, h);
    said = "cannot read the journal " + path + " (" + why + ")";
    return busy ? earlier::busy : earlier::failed;
  }
  std::string text;
  char raw[1 << 14];
  long n = 1;
  while (text.size() <= size && (n = fs.read(h, raw, sizeof raw, why)) > 0) text.append(raw, size_t(n));
  auto failed = [&](const std::string& reason) {
    closefile(fs, h);
    said = "cannot finish the publish of an earlier run that was cut short (" + reason + "); its journal is " + path;
    return earlier::failed;
  };
  if (n < 0) return failed(path + ": read error: " + why);
  if (text.size() > size) return refused("it grew while it was read");
  std::vector<journalstep> steps;
  if (!decodejournal(text, steps)) {
    // Written only in part: no rename was made after it.
    if (!fs.remove(path, why)) return failed(why);
    closefile(fs, h);
    said = "morvil: removed the unfinished journal " + path + " of an earlier run that was cut short before it published";
    return earlier::none;
  }
  if (!confine(fs, scope, steps, why)) {
    // What a journal left alone names is not swept away either.
    for (const journalstep& s : steps) {
      if (!s.copy.empty()) claimed.push_back(nameof(s.copy));
      if (!s.old.empty()) claimed.push_back(nameof(s.old));
    }
    return refused(why);
  }
  // publish.md recovery step 4.
  std::vector<bool> pending;
  std::string lost;
  std::vector<spanholds> held;  // what each base holds
  for (const journalstep& s : steps) {
    fileinfo info;
    held.push_back(s.base ? limitsheld(fs, s.dest, s.was, s.now) : spanholds::unreadable);
    // A base is still to be set while it holds its old limits.
    if (s.base) {
      pending.push_back(held.back() == spanholds::old);
      continue;
    }
    // A removal is still to be made while its file is there.
    pending.push_back(s.copy.empty() ? statusof(fs, s.dest, info) : iscopy(fs, s.copy, s));
    // A destination edited since is not a lost copy: it is left alone.
    if (!s.copy.empty() && !pending.back() && lost.empty() && !iscopy(fs, s.dest, s) &&
        (iscopyfile(fs, s.dest, s) || stillreplaced(fs, s)))
      lost = s.dest;
  }
  std::vector<std::string> dests, strays, removed;
  // A destination changed since the run read it (an edit made by a
  // rename, another configuration's setsq.bat) is left as it is.
  std::vector<std::string> changed;
  for (size_t i = 0; i < steps.size(); ++i) {
    bool removal = steps[i].copy.empty();
    // A base that holds neither its old limits nor its new ones is left.
    if (steps[i].base) {
      if (held[i] == spanholds::other || held[i] == spanholds::unreadable) changed.push_back(steps[i].dest);
      continue;
    }
    if ((removal ? pending[i] : !iscopyfile(fs, steps[i].dest, steps[i])) && !stillreplaced(fs, steps[i]))
      changed.push_back(steps[i].dest);
  }
  if (lost.empty()) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const journalstep& s = steps[i];
      if (!pending[i]) continue;
      if (s.base) {
        if (putlimits(fs, s.dest, s.was, s.now, why) != basestate::ok) return failed(why);
        continue;
      }
      if (!stillreplaced(fs, s)) continue;
      if (s.copy.empty() ? !fs.remove(s.dest, why) : !fs.rename(s.copy, s.dest, why)) return failed(why);
    }
  } else {
    // Every file as it was: its old content back, or, where there was
    // none, the new file gone, whole or torn (setsq.bat is not synced).
    if (!undosteps(fs, steps, why)) return failed(why);
  }
  for (const journalstep& s : steps)
    if (std::find(changed.begin(), changed.end(), s.dest) == changed.end())
      (lost.empty() && s.copy.empty() && !s.base ? removed : dests).push_back(s.dest);
  if (!syncfolders(fs, steps, why) || !tidy(fs, steps, why, strays) || !fs.remove(path, why) ||
      !fs.syncfolder(folderof(path), why))
    return failed(why);
  closefile(fs, h);
  said = lost.empty() ? "morvil: an earlier run was cut short while it published; finished its publish: " +
                            listof(dests) + " hold the new content"
                      : "morvil: an earlier run was cut short while it published, and the new content of " + lost +
                            " was lost; put every file back as it was: " + listof(dests) + " hold the old content";
  if (!removed.empty()) said += "; removed the copies of an earlier run with -a: " + listof(removed);
  if (!changed.empty()) said += "; left alone, as they changed after that run read them: " + listof(changed);
  if (!strays.empty()) said += "; left alone, as morvil did not write them: " + listof(strays);
  return lost.empty() ? earlier::finished : earlier::undone;
}

bool earlierwaiting(filesystem& fs, const std::string& path) {
  std::string why;
  filesystem::handle h = filesystem::nohandle;
  uint64_t size = 0;
  if (!openjournal(fs, path, UINT64_MAX, h, size, why)) return false;
  bool busy = false, gone = fs.lock(h, busy, why);
  closefile(fs, h);
  return gone;
}

bool sweeptemporaries(filesystem& fs, const std::vector<std::string>& folders, const std::string& mark,
                      const std::vector<std::string>& claimed, std::string& said) {
  std::vector<std::string> removed, seen, left;
  said.clear();
  for (const std::string& folder : folders) {
    std::string real, why;
    if (!fs.resolve(folder, real, why) || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
    seen.push_back(real);
    std::vector<std::string> found;
    if (!fs.names(real, mark, found, why)) continue;
    for (const std::string& name : found) {
      std::string path = infolder(real, name);
      if (std::find(claimed.begin(), claimed.end(), name) != claimed.end()) continue;
      // Only what a run of this user can have made: a regular file of its own.
      fileinfo info;
      if (!statusof(fs, path, info) || !info.regular || info.symlink || !fs.mine(info)) {
        left.push_back(path);
        continue;
      }
      if (!fs.remove(path, why)) {
        said = "cannot remove " + path + ", left by an earlier run that was cut short (" + why + ")";
        return false;
      }
      removed.push_back(path);
    }
  }
  if (!removed.empty()) said = "morvil: removed what an earlier run that was cut short left: " + listof(removed);
  if (!left.empty())
    said += std::string(said.empty() ? "" : "\n") + "morvil: left alone, as no run of morvil of this user made " +
            (left.size() == 1 ? "it" : "them") + ": " + listof(left);
  return true;
}
