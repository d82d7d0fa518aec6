/*
 * Stages backups of files about to be replaced and moves new versions into the working folder
 * under .zel names. Both first try the cheap way, a second name or a rename, and otherwise copy
 * the bytes into a temporary file that is synced before it is named. The .zel names come from
 * copynames() alone, so what namecopies() announces is what keepcopies() creates for the same
 * list, and leftcopies() searches by the same rule.
 */
#include "keep.h"

#include <algorithm>

#include "cfgfiles.h"
#include "dostext.h"
#include "fshelp.h"
#include "placements.h"
#include "pubhelp.h"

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

// A link leaves sum untouched, so look at linked before using it. The copy is read from the handle
// already open in file, not by opening its path again.
bool stagebackup(filesystem& fs, const configfile& file, std::string& stage, bool& linked, bytesum& sum,
                 std::string& why, std::string& notes) {
  std::string folder = folderof(file.target);
  linked = trylink(fs, file.target, folder, stage);
  if (linked) return true;
  filesystem::handle h = fs.createtemp(folder, stage, why);
  if (h == filesystem::nohandle) return false;
  doswriter copy;
  copy.attach(fs, h, tempnote(stage, folder));
  bool ok = copybytes(fs, file.h, file.path, copy, why);
  if (ok && !(copy.copyattributes(file.info) && copy.sync())) ok = false, why = copy.error();
  if (ok) ok = fs.nametemp(h, folder, stage, why);
  if (ok && !copy.close()) ok = false, why = copy.error();
  copy.close();
  sum = copy.written();
  // Without a name in stage there is nothing to remove; clearing it keeps the caller from taking
  // it for a backup.
  if (!ok && !stage.empty()) {
    removeown(fs, stage, notes);
    stage.clear();
  }
  return ok;
}

// A rename that fails for whatever reason leads to the copy. That is built in the working folder
// itself, so the last rename stays within one folder and name does not stand for a half-written
// file. The file at from is removed only after that rename, so a failure leaves it in place.
bool keepas(filesystem& fs, const std::string& from, const std::string& name, std::string& why, std::string& notes) {
  if (fs.rename(from, name, why)) return true;
  // Another file system: copy it over.
  std::string temp;
  filesystem::handle in = fs.openread(from, why);
  if (in == filesystem::nohandle) return false;
  fileinfo was;
  // When status() fails, no temporary is created and why keeps its reason.
  filesystem::handle out = fs.status(in, was, why) ? fs.createtemp(".", temp, why) : filesystem::nohandle;
  if (out == filesystem::nohandle) {
    closefile(fs, in);
    return false;
  }
  doswriter copy;
  copy.attach(fs, out, tempnote(temp, "."));
  bool ok = copybytes(fs, in, from, copy, why) && copymode(fs, out, was.mode, why);
  if (ok && !copy.sync()) ok = false, why = copy.error();
  if (ok) ok = fs.nametemp(out, ".", temp, why);
  if (ok && !copy.close()) ok = false, why = copy.error();
  closefile(fs, in);
  if (ok && fs.rename(temp, name, why)) {
    removeown(fs, from, notes);
    return true;
  }
  copy.close();
  if (!temp.empty()) removeown(fs, temp, notes);
  return false;
}

std::vector<std::string> copynames(const configfiles& cfg, const std::vector<size_t>& which) {
  std::vector<std::string> names;
  for (size_t i : which) {
    if (i == 0) {
      names.push_back(scratchname);
      continue;
    }
    std::string stem = nameof(cfg.files[i].path);
    size_t dot = stem.rfind('.');
    // A dot in first place is no extension: .areas becomes .areas.zel.
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    std::string name = stem + ".zel";
    // The main file's name stays reserved even when that file is not in which. For the main file,
    // a/area.cfg and b/area.inc the names are squish.zel, area.zel and area.2.zel.
    for (int n = 2; name == scratchname || std::find(names.begin(), names.end(), name) != names.end(); ++n)
      name = stem + "." + std::to_string(n) + ".zel";
    names.push_back(name);
  }
  return names;
}

void namecopies(const configfiles& cfg, outputs& outs, const std::vector<size_t>& which) {
  std::vector<std::string> names = copynames(cfg, which);
  // names follows the order of which, while outs is indexed by file: for which {0, 2}, names[1]
  // goes to outs[2].
  for (size_t n = 0; n < which.size(); ++n) outs[which[n]].copy = names[n];
}

std::string keepcopies(filesystem& fs, const configfiles& cfg, outputs& outs, const std::vector<size_t>& which,
                       placements& inplace, std::string& notes, std::string* failures) {
  std::string said;
  namecopies(cfg, outs, which);
  for (size_t i : which) {
    outputs::output& o = outs[i];
    std::string why;
    if (keepas(fs, o.temp, o.copy, why, notes)) {
      // The temporary is gone once kept; after a failure temp still names it, and the loop goes on
      // with the next file.
      o.temp.clear();
      inplace.placed(".", o.copy);
      said += (said.empty() ? "" : ", ") + std::string("the new ") + cfg.files[i].path + " is in " + o.copy;
    } else {
      std::string failure = "the new " + cfg.files[i].path + " could not be kept (" + why + ")";
      said += (said.empty() ? "" : ", ") + failure;
      if (failures) *failures += (failures->empty() ? "" : ", ") + failure;
    }
  }
  return said;
}

std::vector<std::string> leftcopies(filesystem& fs, const configfiles& cfg) {
  std::vector<size_t> all;
  for (size_t i = 0; i < cfg.files.size(); ++i) all.push_back(i);
  std::vector<std::string> left;
  for (const std::string& name : copynames(cfg, all)) {
    fileinfo info;
    if (!statusof(fs, name, info) || info.directory) continue;
    bool ours = true;
    // Compared by identity, not name: an Include line may name a .zel file in the working folder,
    // and listing it would have part of the configuration removed.
    for (const configfile& file : cfg.files) ours = ours && !info.samefile(file.info);
    if (ours) left.push_back(name);
  }
  return left;
}
