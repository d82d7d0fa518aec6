#include "publish.h"

#include <algorithm>
#include <new>

#include "cfgfiles.h"
#include "fshelp.h"
#include "journal.h"
#include "process.h"

const char scratchname[] = "squish.zel";
const char batchname[] = "setsq.bat";

namespace {

// Two notes as one.
std::string joined(const std::string& first, const std::string& second) {
  return first.empty() ? second : second.empty() ? first : first + "; " + second;
}

// Removes path, a file of the run's own, and adds to notes when it cannot.
void removeown(filesystem& fs, const std::string& path, std::string& notes) {
  std::string why;
  if (!fs.remove(path, why)) notes = joined(notes, "cannot remove " + why);
}

// How messages name a temporary file in folder: by its name, or where it
// has none yet by its folder.
std::string tempnote(const std::string& temp, const std::string& folder) {
  if (!temp.empty()) return temp;
  return folder == "." ? std::string("a temporary file in the working folder") : "a temporary file in " + folder;
}

// Gives the open file h the permission bits mode, leaving its owner.
bool copymode(filesystem& fs, filesystem::handle h, uint32_t mode, std::string& why) {
  fileinfo own;
  if (!fs.status(h, own, why)) return false;
  own.mode = mode;
  return fs.copyattributes(h, own, why);
}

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

// Keeps file's current content as file.target + ".bak" beside it: a second
// name for the file where the system allows one, which keeps its bytes and
// permission bits exactly, else a copy. The backup is made under a
// temporary name in stage; publish it with fs.rename(stage, bak). linked
// tells that the backup is the file itself; notes receives what of the
// run's own could not be removed.
bool stagebackup(filesystem& fs, const configfile& file, std::string& stage, bool& linked, std::string& why,
                 std::string& notes) {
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
  if (!ok && !stage.empty()) {
    removeown(fs, stage, notes);
    stage.clear();
  }
  return ok;
}

// Puts the file at from in the working folder as name: a rename where it
// can, else a copy with its permission bits. from is gone afterwards.
// notes receives what of the run's own could not be removed.
bool keepas(filesystem& fs, const std::string& from, const std::string& name, std::string& why, std::string& notes) {
  if (fs.rename(from, name, why)) return true;
  // Another file system: copy it over.
  std::string temp;
  filesystem::handle in = fs.openread(from, why);
  if (in == filesystem::nohandle) return false;
  fileinfo was;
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

}  // namespace

publisher::publisher(filesystem& f, configfiles& config, bool w, bool s)
    : fs(f), cfg(config), writeflag(w), secretflag(s), outs(config.files.size()) {}

bool publisher::start(std::string& why) {
  // The run's own files are published under these names; neither may be
  // a file of the configuration.
  for (const char* name : {scratchname, batchname}) {
    fileinfo info;
    if (!statusof(fs, name, info)) continue;
    for (const configfile& file : cfg.files)
      if (info.samefile(file.info))
        return failed(file.path + ": is the file morvil writes as " + name + "; run morvil elsewhere", why);
  }
  // A folder in the way of a name the run publishes is found before any
  // question is asked.
  for (const char* name : {batchname, scratchname}) {
    fileinfo info;
    bool published = name == batchname || (secretflag && !writeflag);
    if (published && statusof(fs, name, info) && info.directory)
      return failed(std::string(name) + ": Is a directory", why);
  }
  // With -w each new version is written beside the file it replaces, so
  // that a rename puts it in place. Messages name the file as the operator
  // knows it, and the temporary file that stands in for it.
  for (size_t i = 0; i < outs.size(); ++i) {
    const configfile& file = cfg.files[i];
    if (writeflag && file.info.readonly)
      return failed(file.path + " is read-only and cannot be replaced; nothing was changed", why);
    output& o = outs[i];
    std::string folder = writeflag ? folderof(file.target) : ".", reason;
    o.h = fs.createtemp(folder, o.temp, reason);
    if (o.h == filesystem::nohandle)
      return failed(writeflag ? "cannot write beside " + file.path + " (" + reason + ")" : reason, why);
    o.what = writeflag ? "the new " + file.path
             : i == 0  ? std::string(scratchname)
                       : "the copy of " + file.path;
    o.out.attach(fs, o.h, o.what + " (" + tempnote(o.temp, folder) + ")", writeflag || secretflag);
  }
  std::string reason;
  bath = fs.createtemp(".", battemp, reason);
  if (bath == filesystem::nohandle) return failed(reason, why);
  bat.attach(fs, bath, std::string(batchname) + " (" + tempnote(battemp, ".") + ")", true);
  return true;
}

bool publisher::flush(std::string& why) {
  for (output& o : outs)
    if (!o.out.flush()) return why = o.out.error(), false;
  return bat.flush() || (why = bat.error(), false);
}

// Whether the new version of file i leaves its temporary file: in place
// of the file with writeflag, else as a copy with secretflag.
bool publisher::outgoing(size_t i) const {
  return writeflag ? replaces(i) : secretflag && (i == 0 || outs[i].changed);
}

bool publisher::close(std::string& why) {
  for (size_t i = 0; i < outs.size(); ++i) {
    output& o = outs[i];
    if (!outgoing(i)) {
      if (!o.out.flush()) return failed(o.out.error(), why);
      continue;
    }
    // A replacement takes its file's attributes; a copy in the working
    // folder its permission bits, its owner being the one who runs morvil.
    fileinfo like = cfg.files[i].info;
    std::string reason;
    if (!writeflag && !copymode(fs, o.h, like.mode, reason)) return failed(o.out.path() + ": " + reason, why);
    if ((writeflag && !o.out.copyattributes(like)) || !o.out.sync()) return failed(o.out.error(), why);
  }
  // The batch keeps what the operator gave the one it replaces; a new one
  // gets what any new file gets.
  fileinfo old;
  std::string reason;
  bool replacing = statusof(fs, batchname, old) && old.regular;
  if (replacing ? !bat.copyattributes(old) : !fs.newfilemode(bath, reason))
    return failed(replacing ? bat.error() : bat.path() + ": " + reason, why);
  return bat.sync() || failed(bat.error(), why);
}

std::string publisher::discard() {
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
  for (const std::string& stage : stages)
    if (!stage.empty()) removeown(fs, stage, notes);
  stages.clear();
  return notes;
}

bool publisher::failed(const std::string& reason, std::string& why) {
  std::string notes = joined(troubles, settle());
  troubles.clear();
  why = joined(reason, notes);
  return false;
}

void publisher::placed(const std::string& folder, const std::string& name) {
  unsyncednames.emplace_back(folder, name);
  inplace.push_back(name);
}

// Syncs folder; what was renamed into it is said to be at risk when that
// fails.
std::string publisher::syncfolder(const std::string& folder) {
  std::string reason, names;
  bool ok = fs.syncfolder(folder, reason);
  size_t count = 0;
  for (auto at = unsyncednames.begin(); at != unsyncednames.end();) {
    if (at->first != folder) {
      ++at;
      continue;
    }
    names += (names.empty() ? "" : ", ") + at->second;
    ++count;
    at = unsyncednames.erase(at);
  }
  if (ok) return "";
  // The system's reason names the folder as it was given.
  if (reason.compare(0, folder.size() + 2, folder + ": ") == 0) reason.erase(0, folder.size() + 2);
  return names + (count == 1 ? " is" : " are") + " in place but may not survive a power loss (cannot sync " +
         (folder == "." ? std::string("the working folder") : folder) + ": " + reason + ")";
}

std::string publisher::syncfolders() {
  std::string notes;
  while (!unsyncednames.empty()) notes = joined(notes, syncfolder(unsyncednames.front().first));
  return notes;
}

std::string publisher::settle() {
  std::string notes = syncfolders();
  return joined(notes, discard());
}

std::vector<size_t> publisher::changedfiles() const {
  std::vector<size_t> changed;
  for (size_t i = 0; i < outs.size(); ++i)
    if (published(i)) changed.push_back(i);
  return changed;
}

std::string publisher::listof(const std::vector<size_t>& which) const {
  std::string list;
  for (size_t i : which) list += (list.empty() ? "" : ", ") + cfg.files[i].path;
  return list;
}

// The names the new versions of the given files are kept under in the
// working folder: the main file's squish.zel, each other one's named after
// the file with the extension .zel, a number added where two would meet.
std::vector<std::string> publisher::copynames(const std::vector<size_t>& which) const {
  std::vector<std::string> names;
  for (size_t i : which) {
    if (i == 0) {
      names.push_back(scratchname);
      continue;
    }
    std::string stem = nameof(cfg.files[i].path);
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    std::string name = stem + ".zel";
    for (int n = 2; name == scratchname || std::find(names.begin(), names.end(), name) != names.end(); ++n)
      name = stem + "." + std::to_string(n) + ".zel";
    names.push_back(name);
  }
  return names;
}

// Gives the given files their copynames(), as the journal lists them
// before anything is published.
void publisher::namecopies(const std::vector<size_t>& which) {
  std::vector<std::string> names = copynames(which);
  for (size_t n = 0; n < which.size(); ++n) outs[which[n]].copy = names[n];
}

// Keeps the new versions of the given files in the working folder under
// their copynames(). Returns what it says of them.
std::string publisher::keepcopies(const std::vector<size_t>& which) {
  std::string said;
  namecopies(which);
  for (size_t i : which) {
    output& o = outs[i];
    std::string why;
    if (keepas(fs, o.temp, o.copy, why, troubles)) {
      o.temp.clear();
      placed(".", o.copy);
      said += (said.empty() ? "" : ", ") + std::string("the new ") + cfg.files[i].path + " is in " + o.copy;
    } else {
      said += (said.empty() ? "" : ", ") + std::string("the new ") + cfg.files[i].path +
              " could not be kept (" + why + ")";
    }
  }
  return said;
}

// Checks every changed file and stages its backup: each still as it was
// read, the staged backup being the file read where it is a second name.
bool publisher::prepare(const std::vector<size_t>& changed, std::string& why) {
  std::string reason;
  for (size_t i : changed)
    if (!cfg.unchanged(i, reason)) {
      std::string kept = keepcopies(changed);
      return failed(reason + "; nothing was replaced, and " + kept, why);
    }
  // The backups are made under temporary names first, so that a failure
  // leaves every earlier backup as it was.
  // Each is known to discard() from the moment it has a name.
  linkedbaks.assign(outs.size(), false);
  stages.clear();
  stages.reserve(changed.size());
  for (size_t i : changed) {
    stages.emplace_back();
    bool linked = false;
    if (!stagebackup(fs, cfg.files[i], stages.back(), linked, reason, troubles))
      return failed("cannot keep a backup of " + cfg.files[i].path + " (" + reason + "); nothing was changed", why);
    linkedbaks[i] = linked;
    if (linked && !cfg.unchanged(i, reason, stages.back())) {
      std::string kept = keepcopies(changed);
      return failed(reason + "; nothing was replaced, and " + kept, why);
    }
  }
  return true;
}

// Writes the journal of a publish that renames more than one file: the
// backups, the changed files, the batch and the copies, each with the
// name of its new version. False with why set, nothing changed.
bool publisher::beginjournal(journal& record, const std::vector<size_t>& changed, const std::vector<size_t>& copies,
                             bool batchwritten, std::string& why) {
  std::vector<journalstep> steps;
  auto step = [&](const std::string& dest, const std::string& copy) {
    steps.emplace_back();
    steps.back().dest = dest, steps.back().copy = copy;
  };
  for (size_t n = 0; n < changed.size(); ++n) step(cfg.files[changed[n]].target + ".bak", stages[n]);
  for (size_t i : changed) step(cfg.files[i].target, outs[i].temp);
  if (batchwritten) step(batchname, battemp);
  for (size_t i : copies) step(outs[i].copy, outs[i].temp);
  std::string reason;
  if (steps.size() > 1 && !record.begin(journalname(cfg.files[0].target), steps, reason))
    return failed("cannot write the journal of the publish (" + reason + "); nothing was changed", why);
  return true;
}

// Puts file i's new version in its place, once more checked to be as it
// was read right before. Where the system swaps the two names, the file
// the swap took out of place is checked, and swapped back when it is not
// the one read. edited tells that the file changed.
bool publisher::swapin(size_t i, bool& edited, std::string& why) {
  output& o = outs[i];
  const std::string& target = cfg.files[i].target;
  if (!cfg.unchanged(i, why, "", &edited)) return false;
  bool swapped = false;
  if (!fs.exchange(o.temp, target, swapped, why)) return false;
  if (swapped) {
    std::string reason;
    if (!cfg.unchanged(i, why, o.temp, &edited)) {
      if (!fs.exchange(o.temp, target, swapped, reason)) why += "; " + reason;
      return false;
    }
    removeown(fs, o.temp, troubles);
  }
  o.temp.clear();
  return true;
}

// Puts every changed file's new version in its place: the backups renamed
// into theirs first, then the files one by one.
bool publisher::replace(const std::vector<size_t>& changed, std::string& why) {
  std::string reason;
  for (size_t n = 0; n < changed.size(); ++n) {
    std::string bak = cfg.files[changed[n]].target + ".bak";
    if (!fs.rename(stages[n], bak, reason)) {
      return failed("cannot keep a backup of " + cfg.files[changed[n]].path + " (" + reason + ")" +
                        (n > 0 ? "; backups were refreshed for " + listof({changed.begin(), changed.begin() + long(n)})
                               : "; nothing was changed"),
                    why);
    }
    stages[n].clear();
    baks.push_back(cfg.files[changed[n]].bak);
    placed(folderof(bak), baks.back());
  }
  for (size_t n = 0; n < changed.size(); ++n) {
    size_t i = changed[n];
    cfg.release(i);
    bool edited = false;
    if (!swapin(i, edited, reason)) {
      std::vector<size_t> done(changed.begin(), changed.begin() + long(n)), left(changed.begin() + long(n), changed.end());
      std::string kept = keepcopies(left);
      if (edited) left.erase(left.begin());
      std::string was = done.empty() ? std::string("nothing was replaced") : listof(done) + " was replaced";
      if (!left.empty())
        was += "; " + listof(left) + " still hold" + (left.size() == 1 ? "s" : "") + " the old content";
      return failed(edited ? reason + ", and the edit is in place; " + was + "; " + kept
                           : "cannot replace " + cfg.files[i].path + " (" + reason + "); " + was + "; " + kept,
                    why);
    }
    // Each replacement is durable before the next is made.
    std::string folder = folderof(cfg.files[i].target);
    placed(folder, cfg.files[i].path);
    troubles = joined(troubles, syncfolder(folder));
  }
  return true;
}

// Removes the copies an earlier run with -a may have left in the working
// folder under the names this run's files would be kept under, so that no
// squish.zel outlives the setsq.bat it was written with. A folder, or a
// file of the configuration, is never removed.
bool publisher::clearcopies(std::string& why) {
  std::vector<size_t> all;
  for (size_t i = 0; i < outs.size(); ++i) all.push_back(i);
  for (const std::string& name : copynames(all)) {
    fileinfo info;
    if (!statusof(fs, name, info) || info.directory) continue;
    bool ours = true;
    for (const configfile& file : cfg.files) ours = ours && !info.samefile(file.info);
    std::string reason;
    if (ours && !fs.remove(name, reason)) {
      why = "cannot remove the " + name + " an earlier run left (" + reason + ")";
        return false;
    }
  }
  return true;
}

// After the publish: a file edited in place after its swap has the edit in
// its backup, which is the file that was read.
bool publisher::checkbackups(const std::vector<size_t>& changed, std::string& why) {
  for (size_t i : changed) {
    std::string reason;
    if (linkedbaks[i] && !cfg.unchanged(i, reason, cfg.files[i].target + ".bak")) {
      why = reason + ", and the edit is in " + cfg.files[i].bak + "; " + listof(changed) + " was replaced";
      return false;
    }
  }
  return true;
}

// What publish() has published so far, for a failure's reason.
std::string publisher::donesofar(bool batchwritten) const {
  std::string done = baks.empty() ? "" : listof(changedfiles()) + " was replaced";
  if (batchwritten) done += (done.empty() ? "" : "; ") + std::string(batchname) + " was written";
  return done.empty() ? "nothing was changed" : done;
}

bool publisher::publish(bool batchwritten, std::string& why, bool clearold) {
  // Everything is published in one go that no interrupt can cut short.
  holdinterrupts();
  struct release {
    ~release() { releaseinterrupts(); }
  } held;
  inplace.reserve(3 * outs.size() + 2);
  unsyncednames.reserve(inplace.capacity());
  try {
    return publishall(batchwritten, clearold, why);
  } catch (const std::bad_alloc&) {
    std::string list;
    for (const std::string& name : inplace) list += (list.empty() ? "" : ", ") + name;
    return failed(list.empty() ? std::string("out of memory; nothing was changed")
                               : "out of memory while publishing, after " + list + (inplace.size() == 1 ? " was" : " were") +
                                     " put in place; nothing else was changed",
                  why);
  }
}

bool publisher::nameversions(bool batchwritten, std::string& why) {
  std::vector<size_t> read;
  for (size_t i = 0; i < outs.size(); ++i)
    if (replaces(i)) read.push_back(i);
  return nameall(read, batchwritten, why);
}

// Gives a name to the outputs of the files which, and to the batch's with
// batch, and closes them.
bool publisher::nameall(const std::vector<size_t>& which, bool batch, std::string& why) {
  for (size_t i : which) {
    output& o = outs[i];
    std::string folder = writeflag ? folderof(cfg.files[i].target) : ".", reason;
    if (!fs.nametemp(o.h, folder, o.temp, reason))
      return failed("cannot name " + o.what + " (" + reason + "); nothing was changed", why);
    bool ok = o.out.close();
    o.h = filesystem::nohandle;
    if (!ok) return failed(o.out.error(), why);
  }
  if (!batch) return true;
  std::string reason;
  if (!fs.nametemp(bath, ".", battemp, reason))
    return failed(std::string("cannot name the new ") + batchname + " (" + reason + "); nothing was changed", why);
  bool ok = bat.close();
  bath = filesystem::nohandle;
  return ok || failed(bat.error(), why);
}

// The outputs are named first, so that a journal can list them; a publish
// of more than one file is journaled before its first rename, so that the
// next run can finish it when this one is cut short.
bool publisher::publishall(bool batchwritten, bool clearold, std::string& why) {
  std::vector<size_t> outputs;
  for (size_t i = 0; i < outs.size(); ++i)
    if (outgoing(i)) outputs.push_back(i);
  if (!nameall(outputs, batchwritten, why)) return false;
  std::vector<size_t> changed = writeflag ? outputs : std::vector<size_t>{};
  std::vector<size_t> copies = writeflag ? std::vector<size_t>{} : outputs;
  if (!changed.empty() && !prepare(changed, why)) return false;
  namecopies(copies);
  journal record(fs);
  if (!beginjournal(record, changed, copies, batchwritten, why)) return false;

  if (!changed.empty() && !replace(changed, why)) return false;
  std::string replaced = changed.empty() ? "" : "; " + listof(changed) + " was replaced";
  if (batchwritten) {
    if (!fs.rename(battemp, batchname, why)) return failed(why + replaced, why);
    battemp.clear();
    placed(".", batchname);
  }
  if (!copies.empty()) {
    std::string kept = keepcopies(copies);
    for (size_t i : copies)
      if (!outs[i].temp.empty())
        return failed(kept + (batchwritten ? std::string("; ") + batchname + " was written" : ""), why);
  } else if (clearold && !secretflag && !clearcopies(why)) {
    return failed(why + "; " + donesofar(batchwritten), why);
  }
  // Every rename is durable before the journal that could finish it goes.
  troubles = joined(troubles, syncfolders());
  std::string reason;
  if (record.active() && !record.end(reason)) troubles = joined(troubles, reason);
  troubles = joined(troubles, discard());
  if (!checkbackups(changed, why)) return failed(why, why);
  return true;
}
