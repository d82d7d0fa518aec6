#include "outputs.h"

#include "cfgfiles.h"
#include "fshelp.h"
#include "pubhelp.h"

const char scratchname[] = "squish.zel";
const char batchname[] = "setsq.bat";

std::string notwritable(const std::string& err) {
  size_t at = err.rfind(": ");
  return "cannot write in the working folder, where " + std::string(batchname) + " is written (" +
         (at == std::string::npos ? err : err.substr(at + 2)) + "); nothing was changed";
}

outputs::outputs(filesystem& f, configfiles& config, bool w, bool s)
    : fs(f), cfg(config), writeflag(w), secretflag(s), outs(config.files.size()) {}

bool outputs::start(std::string& why) {
  // The run's own files are published under these names; neither may be
  // a file of the configuration.
  for (const char* name : {scratchname, batchname}) {
    fileinfo info;
    if (!statusof(fs, name, info)) continue;
    for (const configfile& file : cfg.files)
      if (info.samefile(file.info))
        return why = file.path + ": is the file morvil writes as " + name + "; run morvil elsewhere", false;
  }
  // A folder in the way of a name the run publishes is found before any
  // question is asked.
  for (const char* name : {batchname, scratchname}) {
    fileinfo info;
    bool published = name == batchname || (secretflag && !writeflag);
    if (published && statusof(fs, name, info) && info.directory)
      return why = std::string(name) + ": Is a directory", false;
  }
  // With -w each new version is written beside the file it replaces, so
  // that a rename puts it in place. Messages name the file as the operator
  // knows it, and the temporary file that stands in for it.
  for (size_t i = 0; i < outs.size(); ++i) {
    const configfile& file = cfg.files[i];
    // A file that nobody may write (no write bit, or Windows' read-only
    // flag) is one the operator keeps as it is, on every system.
    if (writeflag && (file.info.readonly || (file.info.mode & 0222) == 0))
      return why = file.path + " is read-only and cannot be replaced; nothing was changed", false;
    output& o = outs[i];
    std::string folder = writeflag ? folderof(file.target) : ".", reason;
    o.h = fs.createtemp(folder, o.temp, reason);
    if (o.h == filesystem::nohandle)
      return why = writeflag ? "cannot write beside " + file.path + " (" + reason + ")" : notwritable(reason), false;
    o.what = writeflag ? "the new " + file.path
             : i == 0  ? std::string(scratchname)
                       : "the copy of " + file.path;
    o.out.attach(fs, o.h, o.what + " (" + tempnote(o.temp, folder) + ")", writeflag || secretflag);
  }
  std::string reason;
  bath = fs.createtemp(".", battemp, reason);
  if (bath == filesystem::nohandle) return why = notwritable(reason), false;
  bat.attach(fs, bath, std::string(batchname) + " (" + tempnote(battemp, ".") + ")", true);
  return true;
}

bool outputs::flush(std::string& why) {
  for (output& o : outs)
    if (!o.out.flush()) return why = o.out.error(), false;
  return bat.flush() || (why = bat.error(), false);
}

bool outputs::outgoing(size_t i) const {
  return writeflag ? replaces(i) : secretflag && (i == 0 || outs[i].changed);
}

bool outputs::close(std::string& why) {
  for (size_t i = 0; i < outs.size(); ++i) {
    output& o = outs[i];
    if (!outgoing(i)) {
      if (!o.out.flush()) return why = o.out.error(), false;
      continue;
    }
    // A replacement takes its file's attributes; a copy in the working
    // folder its permission bits, its owner being the one who runs morvil.
    fileinfo like = cfg.files[i].info;
    std::string reason;
    if (!writeflag && !copymode(fs, o.h, like.mode, reason)) return why = o.out.path() + ": " + reason, false;
    if ((writeflag && !o.out.copyattributes(like)) || !o.out.sync()) return why = o.out.error(), false;
  }
  // The batch keeps what the operator gave the one it replaces; a new one
  // gets what any new file gets. It is not synced: the journal holds its
  // checksum, so a batch torn by a crash is found and every file put back.
  fileinfo old;
  std::string reason;
  bool replacing = statusof(fs, batchname, old) && old.regular;
  if (replacing ? !bat.copyattributes(old) : !fs.newfilemode(bath, reason))
    return why = replacing ? bat.error() : bat.path() + ": " + reason, false;
  return bat.flush() || (why = bat.error(), false);
}

bool outputs::name(const std::vector<size_t>& which, bool batch, std::string& why) {
  for (size_t i : which) {
    output& o = outs[i];
    std::string folder = writeflag ? folderof(cfg.files[i].target) : ".", reason;
    if (!fs.nametemp(o.h, folder, o.temp, reason))
      return why = "cannot name " + o.what + " (" + reason + "); nothing was changed", false;
    bool ok = o.out.close();
    o.h = filesystem::nohandle;
    if (!ok) return why = o.out.error(), false;
  }
  if (!batch) return true;
  std::string reason;
  if (!fs.nametemp(bath, ".", battemp, reason))
    return why = std::string("cannot name the new ") + batchname + " (" + reason + "); nothing was changed", false;
  bool ok = bat.close();
  bath = filesystem::nohandle;
  return ok || (why = bat.error(), false);
}

std::string outputs::discard() {
  std::string notes;
  bat.close();
  bath = filesystem::nohandle;
  if (!battemp.empty()) removeown(fs, battemp, notes);
  battemp.clear();
  for (output& o : outs) {
    o.out.close();
    o.h = filesystem::nohandle;
    if (!o.temp.empty()) removeown(fs, o.temp, notes);
    o.temp.clear();
  }
  return notes;
}
