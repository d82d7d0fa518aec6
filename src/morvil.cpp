#include "morvil.h"

#include <ctime>
#include <new>

#include "arealook.h"
#include "basecheck.h"
#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "fshelp.h"
#include "limitrange.h"
#include "listing.h"
#include "journal.h"
#include "journaltrust.h"
#include "outputs.h"
#include "pass.h"
#include "preset.h"
#include "preview.h"
#include "recovery.h"
#include "removals.h"
#include "tempfiles.h"
#include "text.h"
#include "walk.h"

namespace {

// The working folder's lock, held for the run.
struct folderlock {
  filesystem& fs;
  filesystem::handle h;
  ~folderlock() {
    if (h != filesystem::nohandle) fs.unlock(h);
  }
};

// The end of a run the operator stopped by Escape before any area was
// touched, or of one over a configuration without area lines (noareas):
// the closing text, or with --diff that nothing would change.
int stopped(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, bool noareas = false) {
  std::string nothing, why;
  if (run.diffflag && previewtext(fs, cfg, {}, "", nothing, why)) {
    con.write(nothing);
  } else {
    closing end;
    if (noareas) end.noareas = run.cfgpath;
    closingtext(con, end);
  }
  return exitok;
}

// Finishes or undoes the publish of every journal an earlier run of cfg
// left (journal.h names where), reporting what it did and each journal it
// refused; refused receives those. Busy when one's run still publishes,
// failed with said telling why, finished when files were replaced.
earlier lookback(console& con, configfiles& cfg, std::vector<std::string>& claimed, std::vector<fileinfo>& refused,
                 std::string& said) {
  filesystem& fs = cfg.fsys();
  earlier found = earlier::none;
  std::vector<journalscope> scope;  // made once a journal is found
  for (const std::string& journal : journalnames(fs, cfg.files[0].target)) {
    fileinfo seen;
    if (!statusof(fs, journal, seen)) continue;
    if (scope.empty()) scope.push_back(scopeof(fs, cfg.files[0].path, cfg.files[0].target, tempmark()));
    earlier one = finishearlier(fs, scope[0], journal, said, claimed);
    if (one == earlier::busy || one == earlier::failed) return one;
    if (!said.empty()) con.report(said);
    if (one == earlier::refused) refused.push_back(seen);
    if (one == earlier::finished || one == earlier::undone) found = earlier::finished;
  }
  return found;
}

// Whether the run may write in every folder it publishes into: beside
// each file of cfg with -w, and in the working folder (setsq.bat, the
// .zel copies) in every mode. False with why set.
bool canpublish(filesystem& fs, const runsettings& run, const configfiles& cfg, std::string& why) {
  std::vector<fileinfo> checked;
  auto check = [&](const std::string& folder, const std::string& what) {
    fileinfo info;
    std::string reason;
    if (statusof(fs, folder, info)) {
      for (const fileinfo& c : checked)
        if (c.samefile(info)) return true;
      checked.push_back(info);
    }
    if (fs.canwrite(folder, reason)) return true;
    why = what.empty() ? notwritable(reason) : "cannot write beside " + what + " (" + reason + "); nothing was changed";
    return false;
  };
  for (size_t i = 0; run.writeflag && i < cfg.files.size(); ++i)
    if (!check(folderof(cfg.files[i].target), cfg.files[i].path)) return false;
  return check(".", "");
}

// The end of a group run whose pattern matched no Squish base: what it
// matched instead, when it matched anything.
int nogroup(console& con, configfiles& cfg, areatags& tags, const runsettings& run) {
  arealook look;
  std::string why;
  if (!lookareas(cfg, tags, run.tag, look, why)) return fail(con, why);
  int matched = look.msg + look.passthru + look.other;
  tagnotfound(con, run,
              matched == 0   ? ""
              : matched == 1 ? matchedkinds(look) + ", not a Squish message base"
                             : matchedkinds(look) + ", none of them a Squish message base",
              {}, matched > 1);
  return exitnotfound;
}

// Opens and locks the main configuration, first finishing (or undoing) a
// publish that an earlier run left cut short. A journal that appears
// after the lock was taken belongs to a run that published meanwhile: then
// the look is made again; one refused is reported and left as it is.
// claimed receives the temporaries a journal names. False with the exit
// status in status.
bool lockconfiguration(console& con, const runsettings& run, configfiles& cfg, std::vector<std::string>& claimed,
                       int& status) {
  std::string why, said;
  filesystem& fs = cfg.fsys();
  for (int tries = 0; tries < 3; ++tries) {
    if (!cfg.openmain(run.cfgpath, why)) return status = nofile(con, why), false;
    marktemporaries(fs, cfg.files[0].target);
    std::vector<fileinfo> refused;
    earlier found = lookback(con, cfg, claimed, refused, said);
    if (found == earlier::busy) break;
    if (found == earlier::failed) return status = fail(con, said), false;
    if (found == earlier::finished) continue;  // the files were replaced: opened again
    bool busy = false;
    if (!cfg.lockmain(busy, why)) {
      if (busy) break;
      return status = fail(con, "cannot lock " + run.cfgpath + " (" + why + ")"), false;
    }
    bool appeared = false;
    for (const std::string& journal : journalnames(fs, cfg.files[0].target)) {
      fileinfo info;
      if (!statusof(fs, journal, info)) continue;
      bool known = false;
      for (const fileinfo& r : refused) known = known || r.samefile(info);
      appeared = appeared || !known;
    }
    if (!appeared) return true;
  }
  return status = fail(con, run.cfgpath + " is being edited by another morvil"), false;
}

int drive(console& con, filesystem& fs, const std::vector<std::string>& args) {
  if (args.size() == 1 && helpword(args[0])) {
    fullhelp(con);
    return exitok;
  }
  if (args.size() == 1 && lower(args[0]) == "--version") {
    con.write(std::string(titleline) + "\n");
    return exitok;
  }

  runsettings run;
  std::string why;
  if (!settle(args, run, why)) {
    con.clearscreen();
    con.report("morvil: " + why);
    help(con);
    return exitusage;
  }
  if (run.listflag) return listareas(con, fs, run);
  if (run.checkflag) return checkbases(con, fs, run);
  if (run.allflag == runmode::policy && !loadpolicy(fs, run.policy, why)) {
    con.report("morvil: " + why + "; nothing was changed");
    return exitusage;
  }
  con.clearscreen();
  con.write(titleblock() + "\nReading " + run.cfgpath + "  ");
  configfiles cfg(fs);
  // One editor at a time, for the configuration and for the working
  // folder's setsq.bat and squish.zel.
  int status = exitok;
  std::vector<std::string> claimed;
  if (!lockconfiguration(con, run, cfg, claimed, status)) return status;
  bool busy = false;
  folderlock folder{fs, fs.lock(".", busy, why)};
  if (folder.h == filesystem::nohandle)
    return fail(con, busy ? std::string("another morvil is writing setsq.bat and squish.zel in this folder")
                          : "cannot lock the working folder (" + why + ")");

  int areact = 0;
  areatags tags;
  std::vector<std::string> group;
  // Limits given without the dialogue are said with the count of the
  // areas they reach, which the group's count gives.
  bool counted = run.allflag == runmode::group || run.presetflag
                     ? countgroup(con, cfg, presetpattern(run), areact, tags, group, why)
                     : countarea(con, cfg, areact, why, &tags);
  if (!counted) return fail(con, why);
  // With every file locked, what earlier runs of this configuration left
  // beside its files and here is theirs, and they are gone.
  std::vector<std::string> folders{"."};
  for (const configfile& f : cfg.files) folders.push_back(folderof(f.target));
  std::string said;
  if (!sweeptemporaries(fs, folders, tempmark(), claimed, said)) return fail(con, said);
  if (!said.empty()) con.report(said);

  // Area by area the dialogue counts its screens. A configuration without
  // area lines (no line holds the word) is said to be one.
  arealook look;
  if (run.allflag == runmode::perarea && !lookareas(cfg, tags, "", look, why)) return fail(con, why);
  bool noareas = run.allflag == runmode::perarea ? look.arealines == 0 : areact == 1;
  if (noareas && (run.allflag == runmode::perarea || run.allflag == runmode::all))
    return stopped(con, fs, run, cfg, true);
  if (!canpublish(fs, run, cfg, why)) return fail(con, why);

  if (run.presetflag) {
    if (run.allflag == runmode::policy) keepruled(run.policy, group);
    if (run.allflag == runmode::group && group.empty()) return nogroup(con, cfg, tags, run);
    // A tag not found, or not a Squish area, is said by the pass.
    if (run.allflag != runmode::single || !group.empty()) con.write(presetline(run, group.size()));
    return configpass(con, fs, run, cfg, tags);
  }

  if (run.allflag == runmode::all) {
    univread got = getuniv(con, areact, run);
    if (got == univread::escaped) return stopped(con, fs, run, cfg);
    if (got == univread::unreadable) {
      con.report(
          "morvil: all needs three numbers, Number Keep Days, each from 0 (which removes the limit) "
          "to what Squish handles: Number 2147483647, Keep 65535, Days 32767; nothing was changed. To keep a "
          "limit as each area has it, leave its field empty in --set (all --set 500,,30) or its answer empty "
          "after the pattern '*'");
      return exitusage;
    }
    if (got == univread::unsafe) {
      con.report("morvil: all: " + keepnumbernote(run.num, run.kep) + "; nothing was changed");
      return exitusage;
    }
  }
  if (run.allflag == runmode::group) {
    if (group.empty()) return nogroup(con, cfg, tags, run);
    if (!getgroup(con, group, run)) return stopped(con, fs, run, cfg);
  }
  // On a terminal, what the values remove, and whether to go on; --diff
  // writes nothing, and is not asked.
  if ((run.allflag == runmode::all || run.allflag == runmode::group) && con.interactive()) {
    std::string line;
    if (!run.diffflag) {
      if (!summaryline(fs, cfg, tags, run, std::time(nullptr), line, why)) return fail(con, why);
      con.write(line + "Write? [y/N] ");
      int key = con.readkey();
      con.write("\n");
      if (key != 'y' && key != 'Y') return stopped(con, fs, run, cfg);
    }
    if (run.allflag == runmode::all) resetting(con, areact);
    if (run.allflag == runmode::group) settingareas(con, group.size());
  }
  return configpass(con, fs, run, cfg, tags, look.offered);
}

}  // namespace

// Running out of memory ends the run like any other failure: everything
// the run made is gone with the objects that made it, and before the
// publish nothing was changed (the publish and what follows it say for
// themselves what they did).
int morvil(console& con, filesystem& fs, const std::vector<std::string>& args) {
  try {
    return drive(con, fs, args);
  } catch (const std::bad_alloc&) {
    con.report("morvil: out of memory; nothing was changed");
    return exitfailed;
  }
}
