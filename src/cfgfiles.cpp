#include "cfgfiles.h"

#include "dostext.h"
#include "sqcfg.h"

namespace {

bool isblank(char c) { return c == ' ' || c == '\t'; }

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
  std::string ignored;
  if (!fs.status(file.h, file.info, why) || !file.info.regular || !fs.resolve(path, file.target, why)) {
    if (why.empty() || !file.info.regular) why = path + ": not a regular file";
    fs.close(file.h, ignored);
    file.h = filesystem::nohandle;
    return false;
  }
  // The backup stands beside the file itself, which a link is not.
  file.bak = (info.symlink ? file.target : path) + ".bak";
  return true;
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
  std::string ignored;
  for (configfile& f : files)
    if (f.h != filesystem::nohandle) fs.close(f.h, ignored);
}

bool configfiles::openmain(const std::string& path, std::string& why) {
  configfile main;
  if (!openfile(fs, path, main, why)) return false;
  files.assign(1, main);
  return true;
}

bool configfiles::lockmain(bool& busy, std::string& why) { return fs.lock(files[0].h, busy, why); }

long configfiles::include(size_t from, const std::string& name, int lineno, const std::vector<size_t>& chain,
                          std::string& why) {
  std::string where = name + " (included by " + files[from].path + " line " + std::to_string(lineno) + ")";
  // Squish runs beside its main configuration, so a relative name is taken
  // from there.
  std::string path = isabsolute(name) ? name : infolder(folderof(files[0].path), name);
  fileinfo info;
  std::string reason;
  if (!fs.status(path, info, reason)) {
    why = where + ": cannot be found (" + reason + ")";
    if (foreignpath(name)) why += "; a DOS path cannot be opened on this system";
    return -1;
  }
  if (!info.regular) {
    why = where + ": not a regular file";
    return -1;
  }
  for (size_t c : chain)
    if (files[c].info.samefile(info)) {
      why = where + ": includes itself";
      return -1;
    }
  // A file included once more is read once: its areas are the same.
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].info.samefile(info)) {
      files[from].children.push_back(i);
      return static_cast<long>(i);
    }
  int level = files[from].level + 1;
  if (level > maxlevel) {
    why = where + ": nested deeper than 16 levels";
    return -1;
  }
  configfile file;
  file.level = level;
  if (!openfile(fs, path, file, reason)) {
    why = where + ": " + reason;
    return -1;
  }
  files.push_back(file);
  size_t index = files.size() - 1;
  bool busy = false;
  if (locking && !fs.lock(file.h, busy, reason)) {
    why = busy ? where + " is being edited by another morvil" : where + ": cannot lock it (" + reason + ")";
    return -1;
  }
  files[from].children.push_back(index);
  return static_cast<long>(index);
}

bool configfiles::unchanged(size_t i, std::string& why) {
  fileinfo now;
  if (!fs.status(files[i].target, now, why)) return false;
  if (now.unchanged(files[i].info)) return true;
  why = files[i].path + " changed while morvil ran";
  return false;
}

void configfiles::release(size_t i) {
  std::string ignored;
  if (files[i].h != filesystem::nohandle) fs.close(files[i].h, ignored);
  files[i].h = filesystem::nohandle;
}

namespace {

// Copies the file open as in, from its start, into copy. False with why
// naming the file that failed.
bool copybytes(filesystem& fs, filesystem::handle in, const std::string& from, doswriter& copy, std::string& why) {
  if (!fs.rewind(in, why)) {
    why = from + ": read error: " + why;
    return false;
  }
  char raw[1 << 16];
  for (;;) {
    long n = fs.read(in, raw, sizeof raw, why);
    if (n == 0) return true;
    if (n < 0) {
      why = from + ": read error: " + why;
      return false;
    }
    if (!copy.writeall(raw, static_cast<size_t>(n))) {
      why = copy.error();
      return false;
    }
  }
}

}  // namespace

bool stagebackup(filesystem& fs, const configfile& file, std::string& stage, std::string& why) {
  std::string ignored;
  std::string folder = folderof(file.target);
  if (fs.link(file.target, folder, stage, ignored)) return true;
  filesystem::handle h = fs.createtemp(folder, stage, why);
  if (h == filesystem::nohandle) return false;
  doswriter copy;
  copy.attach(fs, h, stage);
  bool ok = copybytes(fs, file.h, file.path, copy, why);
  if (ok && !(copy.copyattributes(file.info) && copy.sync() && copy.close())) ok = false, why = copy.error();
  copy.close();
  if (!ok) fs.remove(stage, ignored);
  return ok;
}

bool keepas(filesystem& fs, const std::string& from, const std::string& name, std::string& why) {
  if (fs.rename(from, name, why)) return true;
  // Another file system: copy it over.
  std::string temp, ignored;
  filesystem::handle in = fs.openread(from, why);
  if (in == filesystem::nohandle) return false;
  filesystem::handle out = fs.createtemp(".", temp, why);
  if (out == filesystem::nohandle) {
    fs.close(in, ignored);
    return false;
  }
  doswriter copy;
  copy.attach(fs, out, temp);
  bool ok = copybytes(fs, in, from, copy, why);
  if (ok && !copy.close()) ok = false, why = copy.error();
  fs.close(in, ignored);
  if (ok && fs.rename(temp, name, why)) {
    fs.remove(from, ignored);
    return true;
  }
  copy.close();
  fs.remove(temp, ignored);
  return false;
}
