#include "journaltrust.h"

#include <algorithm>

#include "cfgfiles.h"
#include "basestep.h"
#include "fshelp.h"
#include "sqbase.h"
#include "sqcfg.h"

namespace {

// The longest path a journal line holds, each byte escaped at worst.
const uint64_t longestpath = 3 * 4096;

// The text of the file at path, or empty when it cannot be read.
std::string textof(filesystem& fs, const std::string& path) {
  std::string why, text;
  filesystem::handle h = fs.openread(path, why);
  if (h == filesystem::nohandle) return text;
  char raw[1 << 16];
  long n;
  while ((n = fs.read(h, raw, sizeof raw, why)) > 0) text.append(raw, size_t(n));
  closefile(fs, h);
  return text;
}

// Adds the real path of every file that real's Include lines name, and
// theirs, to files; relative names are taken from folder, the main
// configuration's, as Squish takes them.
void includes(filesystem& fs, const std::string& real, const std::string& folder, int level,
              std::vector<std::string>& files) {
  if (level > maxlevel) return;
  std::string text = textof(fs, real), name, why;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string found;
    if (!includename(line, name) || !fs.resolve(isabsolute(name) ? name : infolder(folder, name), found, why) ||
        std::find(files.begin(), files.end(), found) != files.end())
      continue;
    files.push_back(found);
    includes(fs, found, folder, level + 1, files);
  }
}

// The place of scope whose folder is the folder of path, or null.
const journalscope::place* placeof(filesystem& fs, const journalscope& scope, const std::string& path) {
  fileinfo info;
  if (!statusof(fs, folderof(path), info)) return nullptr;
  for (const journalscope::place& p : scope.places)
    if (p.info.samefile(info)) return &p;
  return nullptr;
}

// This run's own path of path, whose folder is the folder of p: as it is
// where it names the folder by this run's path of it.
std::string ourpath(const journalscope::place& p, const std::string& path) {
  return folderof(path) == p.path ? path : infolder(p.path, nameof(path));
}

bool endswith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether name is one the run writes in its working folder.
bool workname(const std::string& name) { return name == "setsq.bat" || (endswith(name, ".zel") && name.size() > 4); }

// Whether a publish of the scope's configuration can put a file named
// name in place.
bool destination(const journalscope::place& p, const std::string& name) {
  for (const std::string& f : p.files)
    if (name == f || name == f + ".bak") return true;
  return p.work && workname(name);
}

}  // namespace

journalscope scopeof(filesystem& fs, const std::string& path, const std::string& target, const std::string& mark) {
  journalscope scope;
  scope.mark = mark;
  std::vector<std::string> files{target};
  includes(fs, target, folderof(path), 1, files);
  scope.filecount = files.size();
  auto add = [&](const std::string& folder) -> journalscope::place* {
    journalscope::place p;
    std::string why;
    if (!fs.resolve(folder, p.path, why) || !fs.status(p.path, p.info, why)) return nullptr;
    for (journalscope::place& q : scope.places)
      if (q.info.samefile(p.info)) return &q;
    scope.places.push_back(p);
    return &scope.places.back();
  };
  // The bases --apply can set: those the area lines of every file name.
  for (const std::string& f : files) {
    std::string text = textof(fs, f);
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min(text.find('\n', at), text.size());
      sqcfg area;
      fileinfo info;
      std::string sqd;
      if (area.seeset(std::string_view(text).substr(at, end - at)) &&
          !(sqd = findbase(fs, area.areapath, folderof(path))).empty() && statusof(fs, sqd, info))
        scope.bases.push_back(info);
      at = end + 1;
    }
  }
  if (journalscope::place* work = add(".")) work->work = true;
  for (const std::string& f : files)
    if (journalscope::place* p = add(folderof(f))) p->files.push_back(nameof(f));
  return scope;
}

uint64_t journalbound(const journalscope& scope) {
  // A backup and a replacement of every file, or a copy of each; setsq.bat.
  uint64_t steps = 3 * uint64_t(scope.filecount) + 2;
  return 4096 + steps * (3 * longestpath + 256) + scope.bases.size() * (longestpath + 4 * limitssize + 64);
}

bool openjournal(filesystem& fs, const std::string& path, uint64_t bound, filesystem::handle& h, uint64_t& size,
                 std::string& why) {
  std::string reason;
  h = fs.openunlinked(path, reason);
  if (h == filesystem::nohandle) return why = reason, false;
  fileinfo info;
  if (!fs.status(h, info, reason))
    why = path + ": " + reason;
  else if (!info.regular)
    why = info.directory ? "it is a folder" : "it is not a regular file";
  else if (!fs.trusted(info))
    why = "it is owned by user " + std::to_string(info.owner) + " or writable by others, so no run of this user wrote it";
  else if (info.size > bound)
    why = "it holds " + std::to_string(info.size) + " bytes, more than a publish of this configuration writes";
  else
    return size = info.size, true;
  closefile(fs, h);
  h = filesystem::nohandle;
  return false;
}

bool confine(filesystem& fs, const journalscope& ours, std::vector<journalstep>& steps, std::string& why) {
  // The working folder of the run that wrote the journal, where it is
  // another: the one folder of its setsq.bat and .zel copies outside ours.
  journalscope scope = ours;
  for (const journalstep& s : steps) {
    journalscope::place work;
    std::string reason;
    if (!workname(nameof(s.dest)) || placeof(fs, scope, s.dest) || scope.places.size() > ours.places.size() ||
        !fs.resolve(folderof(s.dest), work.path, reason) || !fs.status(work.path, work.info, reason))
      continue;
    work.work = true;
    scope.places.push_back(work);
  }
  std::vector<std::string> dests;
  std::vector<fileinfo> seenbases;
  // A temporary of the configuration's, in the folder of place.
  auto own = [&](const journalscope::place& place, std::string& path) {
    const journalscope::place* p = placeof(fs, scope, path);
    std::string name = nameof(path);
    if (p != &place || name.compare(0, scope.mark.size(), scope.mark) != 0) return false;
    path = ourpath(place, path);
    return true;
  };
  for (journalstep& s : steps) {
    if (s.base) {
      // A base: a regular file, not a link, that an area line names.
      fileinfo info;
      bool named = false;
      if (statusof(fs, s.dest, info) && info.regular && !info.symlink)
        for (const fileinfo& b : scope.bases) named = named || b.samefile(info);
      if (!named) return why = s.dest + " is no message base that the configuration's area lines name", false;
      for (const fileinfo& b : seenbases)
        if (b.samefile(info)) return why = s.dest + " is named twice", false;
      seenbases.push_back(info);
      continue;
    }
    const journalscope::place* p = placeof(fs, scope, s.dest);
    if (!p) return why = s.dest + " lies neither beside the configuration's files nor in the working folder", false;
    std::string name = nameof(s.dest);
    if (!destination(*p, name)) return why = s.dest + " is no file that a publish of this configuration writes", false;
    std::string dest = ourpath(*p, s.dest);
    if (std::find(dests.begin(), dests.end(), dest) != dests.end()) return why = s.dest + " is named twice", false;
    dests.push_back(dest);
    std::string copy = s.copy;
    // A step without a copy removes a .zel copy of the working folder.
    bool removal = s.copy.empty() && p->work && endswith(name, ".zel");
    if (!removal && !own(*p, s.copy))
      return why = (copy.empty() ? "no new copy" : copy) + " is no temporary file of this configuration beside " + s.dest,
             false;
    std::string old = s.old;
    if (!s.old.empty() && !own(*p, s.old))
      return why = old + " is no temporary file of this configuration beside " + s.dest, false;
    s.dest = dest;
  }
  return true;
}
