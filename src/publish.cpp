#include "publish.h"

#include <new>

#include "apply.h"
#include "basestep.h"
#include "cfgfiles.h"
#include "journal.h"
#include "keep.h"
#include "process.h"
#include "pubhelp.h"

namespace {

// Sets each base planned, once every file is in place (publish step 8);
// false with what set at an I/O error, which fails the publish, and then
// no base counts as set, as all go back with the files.
bool setall(filesystem& fs, std::vector<baseplan>& bases, std::string& what) {
  for (baseplan& base : bases) {
    if (!base.planned) continue;
    base.state = putlimits(fs, base.sqd, base.old, base.fresh, base.why);
    if (base.state != basestate::ioerror) continue;
    what = "cannot set the base of " + base.area.tag + " (" + base.why + ")";
    for (baseplan& other : bases)
      if (other.planned) other.state = basestate::ioerror, other.why.clear();
    return false;
  }
  return true;
}

}  // namespace

publisher::publisher(filesystem& f, configfiles& config, bool w, bool s)
    : fs(f), cfg(config), writeflag(w), secretflag(s), outs(f, config, w, s), checks(f, config), inplace(f) {}

bool publisher::start(std::string& why) {
  std::string reason;
  return outs.start(reason) || failed(reason, why);
}

bool publisher::close(std::string& why) {
  std::string reason;
  return outs.close(reason) || failed(reason, why);
}

std::string publisher::discard() { return joined(outs.discard(), checks.discard()); }

bool publisher::failed(const std::string& reason, std::string& why) {
  std::string notes = joined(troubles, settle());
  // A journal none of whose steps was made goes here, not unsaid in its
  // destructor.
  std::string reason2;
  if (record && record->active() && !record->end(reason2)) notes = joined(notes, reason2);
  troubles.clear();
  why = joined(reason, notes);
  return false;
}

std::string publisher::settle() {
  std::string notes = inplace.syncall();
  return joined(notes, discard());
}

bool publisher::failedwhole(const std::string& what, std::string& why, const std::string& tail,
                            const std::string& state) {
  if (!record || !record->active()) return failed(joined(what, tail), why);
  // The new copies not in place go first, so that a journal left behind
  // reads as one to undo (publish.md, publish step 9).
  std::string left = discard(), undone, notes;
  baks.clear();
  bool back = record->undo(undone, notes);
  left = joined(left, notes);
  std::string said = what + (back ? "; " + state
                                  : "; not every file could be put back (" + undone + "); the next run puts back the rest");
  return failed(joined(joined(said, tail), left), why);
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

// Writes the journal of a publish that renames more than one file: the
// backups, the changed files, the batch and the copies, each with the
// name of its new version and the checksum taken as that was written (a
// backup that is a second name of its file has none). False with why set,
// nothing changed.
bool publisher::beginjournal(journal& record, const std::vector<size_t>& changed, const std::vector<size_t>& copies,
                             bool batchwritten, std::string& why) {
  std::vector<journalstep> steps;
  auto step = [&](const std::string& dest, const std::string& copy, const bytesum* sum) {
    steps.emplace_back();
    journalstep& s = steps.back();
    s.dest = dest, s.copy = copy, s.linked = !sum;
    if (sum) s.size = sum->size(), s.sum = sum->value();
  };
  for (size_t n = 0; n < changed.size(); ++n)
    step(cfg.files[changed[n]].target + ".bak", checks.stage(n),
         checks.linkedbackup(changed[n]) ? nullptr : &checks.stagesum(n));
  for (size_t i : changed) step(cfg.files[i].target, outs[i].temp, &outs[i].out.written());
  if (batchwritten) step(batchname, outs.batchtemp(), &outs.batch().written());
  for (size_t i : copies) step(outs[i].copy, outs[i].temp, &outs[i].out.written());
  for (const std::string& name : leftover) {
    steps.emplace_back();
    steps.back().dest = name;  // removed: no copy
  }
  for (size_t b = 0; bases && b < bases->size(); ++b)
    if ((*bases)[b].planned) {
      steps.emplace_back();
      journalstep& s = steps.back();
      s.base = true, s.dest = (*bases)[b].sqd, s.was = (*bases)[b].old, s.now = (*bases)[b].fresh;
    }
  std::string reason;
  // Where the run publishes (publish.md, "The names"): beside the
  // configuration with -w, in the working folder otherwise.
  std::string here = ".", ignored;
  if (!writeflag) fs.resolve(".", here, ignored);
  std::string where = journalname(fs, cfg.files[0].target, writeflag ? "" : here);
  if (steps.size() > 1 && !record.begin(where, steps, reason))
    return failed("cannot write the journal of the publish (" + reason + "); nothing was changed", why);
  return true;
}

// Puts every changed file's new version in its place: the backups renamed
// into theirs first, then the files one by one (publish.md, publish steps
// 5 and 6).
bool publisher::replace(const std::vector<size_t>& changed, std::string& why) {
  std::string reason;
  for (size_t n = 0; n < changed.size(); ++n) {
    std::string bak = cfg.files[changed[n]].target + ".bak";
    if (!checks.placebackup(n, bak, reason)) {
      std::string what = "cannot keep a backup of " + cfg.files[changed[n]].path + " (" + reason + ")";
      return n == 0 ? failed(what + "; nothing was changed", why) : failedwhole(what, why);
    }
    baks.push_back(cfg.files[changed[n]].bak);
    inplace.placed(folderof(bak), baks.back());
  }
  for (size_t n = 0; n < changed.size(); ++n) {
    size_t i = changed[n];
    cfg.release(i);
    bool edited = false;
    if (!checks.swapin(i, outs[i].temp, edited, reason, troubles)) {
      std::vector<size_t> left(changed.begin() + long(n), changed.end());
      std::string kept = keepcopies(fs, cfg, outs, left, inplace, troubles);
      if (edited)
        return failedwhole(reason + ", and the edit is in place", why, kept, "every other file is as it was");
      return failedwhole("cannot replace " + cfg.files[i].path + " (" + reason + ")", why, kept);
    }
    // The journal finishes or undoes whichever renames reach the disk, so
    // their folders are synced once, after the last (publishall()).
    inplace.placed(folderof(cfg.files[i].target), cfg.files[i].path);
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
  try {
    return publishall(batchwritten, clearold, why);
  } catch (const std::bad_alloc&) {
    std::string list;
    for (const std::string& name : inplace.names()) list += (list.empty() ? "" : ", ") + name;
    return failed(list.empty() ? std::string("out of memory; nothing was changed")
                               : "out of memory while publishing, after " + list +
                                     (inplace.names().size() == 1 ? " was" : " were") +
                                     " put in place; nothing else was changed",
                  why);
  }
}

bool publisher::nameversions(bool batchwritten, std::string& why) {
  std::vector<size_t> read;
  for (size_t i = 0; i < outs.size(); ++i)
    if (replaces(i)) read.push_back(i);
  std::string reason;
  return outs.name(read, batchwritten, reason) || failed(reason, why);
}

// The outputs are named first, so that a journal can list them; a publish
// of more than one file is journaled before its first rename, so that the
// next run can finish it when this one is cut short.
bool publisher::publishall(bool batchwritten, bool clearold, std::string& why) {
  std::vector<size_t> outputs;
  for (size_t i = 0; i < outs.size(); ++i)
    if (outs.outgoing(i)) outputs.push_back(i);
  std::string reason;
  if (!outs.name(outputs, batchwritten, reason)) return failed(reason, why);
  std::vector<size_t> changed = writeflag ? outputs : std::vector<size_t>{};
  std::vector<size_t> copies = writeflag ? std::vector<size_t>{} : outputs;
  bool notread = false;
  if (!changed.empty() && !checks.prepare(changed, notread, reason, troubles)) {
    if (notread) reason += "; nothing was replaced, and " + keepcopies(fs, cfg, outs, changed, inplace, troubles);
    return failed(reason, why);
  }
  namecopies(cfg, outs, copies);
  if (copies.empty() && clearold && !secretflag) leftover = leftcopies(fs, cfg);
  journal started(fs);
  if (!beginjournal(started, changed, copies, batchwritten, why)) return false;
  record = &started;
  struct forget {
    journal*& record;
    ~forget() { record = nullptr; }
  } done{record};
  try {
    return placeall(started, changed, copies, batchwritten, why);
  } catch (const std::bad_alloc&) {
    // Put back as any other failure; without a journal a single rename
    // was made or not, as publish() says.
    if (!started.active() || allplaced) throw;
    return failedwhole("out of memory while publishing", why);
  }
}

// Publish steps 5 to 11, once the journal is written (where it is).
bool publisher::placeall(journal& started, const std::vector<size_t>& changed, const std::vector<size_t>& copies,
                         bool batchwritten, std::string& why) {
  std::string reason;
  if (!changed.empty() && !replace(changed, why)) return false;
  std::string replaced = changed.empty() ? "" : "; " + listof(changed) + " was replaced";
  if (batchwritten) {
    if (!fs.rename(outs.batchtemp(), batchname, why)) return failedwhole(why + (started.active() ? "" : replaced), why);
    outs.batchtemp().clear();
    inplace.placed(".", batchname);
  }
  if (!copies.empty()) {
    std::string failures, kept = keepcopies(fs, cfg, outs, copies, inplace, troubles, &failures);
    for (size_t i : copies)
      if (!outs[i].temp.empty())
        return started.active()
                   ? failedwhole(failures, why)
                   : failed(kept + (batchwritten ? std::string("; ") + batchname + " was written" : ""), why);
  }
  for (const std::string& name : leftover) {
    if (fs.remove(name, reason)) continue;
    std::string what = "cannot remove the " + name + " an earlier run left (" + reason + ")";
    return started.active() ? failedwhole(what, why) : failed(what + "; " + donesofar(batchwritten), why);
  }
  std::string what;
  if (bases && !setall(fs, *bases, what)) return failedwhole(what, why);
  // Every rename is durable before the journal that could finish it goes;
  // from here nothing is put back (publish step 10).
  allplaced = true;
  troubles = joined(troubles, inplace.syncall());
  if (started.active() && !started.end(reason)) troubles = joined(troubles, reason);
  troubles = joined(troubles, discard());
  if (!checks.checkbackups(changed, listof(changed), why)) return failed(why, why);
  return true;
}
