#include "morvil.h"

#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "listing.h"
#include "pass.h"
#include "preview.h"

namespace {

// The working folder's lock, held for the run.
struct folderlock {
  filesystem& fs;
  filesystem::handle h;
  ~folderlock() {
    if (h != filesystem::nohandle) fs.unlock(h);
  }
};

}  // namespace

int morvil(console& con, filesystem& fs, const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--help") {
    fullhelp(con);
    return exitok;
  }
  if (args.size() == 1 && args[0] == "--version") {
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
  con.clearscreen();
  con.write(titleblock() + "\nReading " + run.cfgpath + "  ");
  configfiles cfg(fs);
  if (!cfg.openmain(run.cfgpath, why)) return nofile(con, why);

  // One editor at a time, for the configuration and for the working
  // folder's setsq.bat and squish.zel.
  bool busy = false;
  if (!cfg.lockmain(busy, why))
    return fail(con, busy ? run.cfgpath + " is being edited by another morvil"
                          : "cannot lock " + run.cfgpath + " (" + why + ")");
  folderlock folder{fs, fs.lock(".", busy, why)};
  if (folder.h == filesystem::nohandle)
    return fail(con, busy ? std::string("another morvil is writing setsq.bat and squish.zel in this folder")
                          : "cannot lock the working folder (" + why + ")");

  int areact = 0;
  areatags tags;
  if (!countarea(con, cfg, areact, why, &tags)) return fail(con, why);

  if (run.allflag == runmode::all) {
    univread got = getuniv(con, areact, run);
    if (got == univread::escaped) {
      // The operator stopped before any area was touched; --diff has
      // nothing to show.
      std::string nothing;
      if (run.diffflag && previewtext(fs, cfg, {}, "", nothing, why)) {
        con.write(nothing);
      } else {
        closingtext(con, closing{});
      }
      return exitok;
    }
    if (got == univread::unreadable) {
      con.report(
          "morvil: all needs three numbers, Number Keep Days, each from 0 (which removes the limit) "
          "to 4294967294, Days to 65534; nothing was changed");
      return exitusage;
    }
  }
  return configpass(con, fs, run, cfg, tags);
}
