#include "cfgfiles.h"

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
  // from there.
  std::string path = isabsolute(name) ? name : infolder(folderof(files[0].path), name);
  fileinfo info;
  std::string reason;
  if (!fs.status(path, info, reason)) {
    why = where + ": cannot be found (" + reason + ")";
    if (foreignpath(name)) why += "; a DOS path cannot be opened on this system";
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
  // A file included once more is read once: its areas are the same.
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

bool configfiles::unchanged(size_t i, std::string& why) {
  fileinfo now;
  if (!fs.status(files[i].target, now, why)) return false;
  if (now.unchanged(files[i].info)) return true;
  why = files[i].path + " changed while morvil ran";
  return false;
}

void configfiles::release(size_t i) {
  if (files[i].h != filesystem::nohandle) closefile(fs, files[i].h);
  files[i].h = filesystem::nohandle;
}
