#include "cfgfiles.h"

#include <algorithm>

#include "fshelp.h"
#include "text.h"

namespace {

// Opens path into file: a regular file, its identity and real path noted.
bool openfile(filesystem& fs, const std::string& path, configfile& file, std::string& why) {
  file.path = path;
  fileinfo info;
  if (!fs.status(path, info, why)) return false;
  // A device or a FIFO would hang the run or be replaced by a plain file.
  if (!info.regular) {
    why = path + ": not a regular file";
    return false;
  }
  file.h = fs.openread(path, why);
  if (file.h == filesystem::nohandle) return false;
  if (!fs.status(file.h, file.info, why) || !file.info.regular || !fs.resolve(path, file.target, why)) {
    if (why.empty() || !file.info.regular) why = path + ": not a regular file";
    closefile(fs, file.h);
    file.h = filesystem::nohandle;
    return false;
  }
  // The backup stands beside the file itself, which a link is not.
  file.bak = (info.symlink ? file.target : path) + ".bak";
  return true;
}

// The checksum of up to size bytes of the file open as h. False with why
// set.
bool sumof(filesystem& fs, filesystem::handle h, const std::string& path, uint64_t size, bytesum& sum,
           std::string& why) {
  char raw[1 << 16];
  while (sum.size() < size) {
    long n = fs.read(h, raw, static_cast<size_t>(std::min<uint64_t>(sizeof raw, size - sum.size())), why);
    if (n == 0) return true;
    if (n < 0) return why = path + ": read error: " + why, false;
    sum.add(raw, size_t(n));
  }
  return true;
}

// Keeps a small file's checksum for the change check, then goes back to
// its start for the pass. A file that cannot be read now is checked
// without.
bool keepbytes(filesystem& fs, configfile& file, std::string& why) {
  if (file.info.size > keptbytes) return true;
  std::string reason;
  bytesum sum;
  file.kept = sumof(fs, file.h, file.path, file.info.size, sum, reason);
  file.sum = sum.value();
  return fs.rewind(file.h, why) || (why = file.path + ": read error: " + why, false);
}

}  // namespace

bool includename(std::string_view line, std::string& name) {
  // Squish parts the keyword and the name at blanks, TABs and backspaces,
  // and the line ends at its first ';' or NUL.
  auto gap = [](char c) { return isblank(c) || c == '\b'; };
  auto ends = [](char c) { return c == ';' || c == '\0' || c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < line.size() && gap(line[i])) ++i;
  // Most lines fail on their first letters.
  if (!equalnocase(line, i, "include") || i + 7 >= line.size() || !gap(line[i + 7])) return false;
  for (i += 7; i < line.size() && gap(line[i]);) ++i;
  size_t begin = i;
  while (i < line.size() && !gap(line[i]) && !ends(line[i])) ++i;
  if (i == begin) return false;
  name.assign(line.substr(begin, i - begin));
  return true;
}

configfiles::~configfiles() {
  for (configfile& f : files)
    if (f.h != filesystem::nohandle) closefile(fs, f.h);
}

bool configfiles::openmain(const std::string& path, std::string& why) {
  for (size_t i = 0; i < files.size(); ++i) release(i);
  files.clear();
  configfile main;
  if (!openfile(fs, path, main, why)) return false;
  files.assign(1, main);
  return true;
}

bool configfiles::lockmain(bool& busy, std::string& why) { return fs.lock(files[0].h, busy, why); }

bool configfiles::include(size_t from, const std::string& name, int lineno, const std::vector<size_t>& chain,
                          size_t& index, std::string& why) {
  std::string where = name + " (included by " + files[from].path + " line " + std::to_string(lineno) + ")";
  // Squish runs beside its main configuration, so a relative name is taken
  // from there, read as Squish on this system reads it.
  std::string read = squishpath(name);
  std::string path = isabsolute(read) ? read : infolder(folderof(files[0].path), read);
  fileinfo info;
  std::string reason;
  if (!fs.status(path, info, reason)) {
    why = where + ": cannot be found (" + reason + ")";
    return false;
  }
  if (!info.regular) {
    why = where + ": not a regular file";
    return false;
  }
  for (size_t c : chain)
    if (files[c].info.samefile(info)) {
      why = where + ": includes itself";
      return false;
    }
  // A file included once more is not opened again; the readers read it
  // again there, as Squish does.
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].info.samefile(info)) {
      files[from].children.push_back(i);
      index = i;
      return true;
    }
  int level = files[from].level + 1;
  if (level > maxlevel) {
    why = where + ": nested deeper than 16 levels";
    return false;
  }
  configfile file;
  file.level = level;
  if (!openfile(fs, path, file, reason)) {
    why = where + ": " + reason;
    return false;
  }
  files.push_back(file);
  index = files.size() - 1;
  bool busy = false;
  if (locking && !fs.lock(file.h, busy, reason)) {
    why = busy ? where + " is being edited by another morvil" : where + ": cannot lock it (" + reason + ")";
    return false;
  }
  files[from].children.push_back(index);
  return true;
}

bool configfiles::unchanged(size_t i, std::string& why, const std::string& at, bool* differs, bool bytes) {
  if (differs) *differs = false;
  const configfile& file = files[i];
  std::string path = at.empty() ? file.target : at;
  fileinfo now;
  if (!fs.status(path, now, why)) return false;
  bool same = now.unchanged(file.info);
  if (same && file.kept && bytes) {
    filesystem::handle h = fs.openread(path, why);
    if (h == filesystem::nohandle) return false;
    bytesum sum;
    bool read = sumof(fs, h, path, now.size + 1, sum, why);
    closefile(fs, h);
    if (!read) return false;
    same = sum.size() == now.size && sum.value() == file.sum;
  }
  if (same) return true;
  if (differs) *differs = true;
  why = file.path + " changed while morvil ran";
  return false;
}

bool configfiles::keep(size_t i, std::string& why) { return keepbytes(fs, files[i], why); }

void configfiles::release(size_t i) {
  if (files[i].h != filesystem::nohandle) closefile(fs, files[i].h);
  files[i].h = filesystem::nohandle;
}
