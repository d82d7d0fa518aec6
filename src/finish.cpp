#include "finish.h"

#include <ctime>
#include <new>

#include "apply.h"
#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "fsys.h"
#include "preview.h"
#include "process.h"
#include "publish.h"
#include "removals.h"

namespace {

// The end of one run, over what its pass left.
class passend {
 public:
  passend(console& c, filesystem& f, const runsettings& r, configfiles& config, publisher& p, const passresult& g)
      : con(c), fs(f), run(r), cfg(config), pub(p), got(g) {}
  int finish();

 private:
  int showdiff();
  // After publishing: the closing text, and the bases set with --apply.
  int closingof();
  // Whether setsq.bat is published.
  bool batchout() const;

  console& con;
  filesystem& fs;
  const runsettings& run;
  configfiles& cfg;
  publisher& pub;
  const passresult& got;
  std::vector<baseplan> bases;  // --apply: set by the publish
};

bool passend::batchout() const {
  if (got.written == 0) return false;
  if (!run.writeflag) return true;
  for (size_t i = 0; i < cfg.files.size(); ++i)
    if (pub.replaces(i)) return true;
  return false;
}

int passend::finish() {
  // The spinner's last frame does not stay behind the text.
  if (con.animated()) con.drawinplace(' ');
  if (run.diffflag) return showdiff();
  // From here the run goes to its end before an interrupt is acted on: what
  // was published is followed by the bases set and the closing text that
  // says where the backups are.
  holdinterrupts();
  interruptnote("Interrupted once the run had published its files; what it changed is said above.");
  struct release {
    ~release() { releaseinterrupts(); }
  } held;
  // A run that found no area for its tag publishes nothing of its own, and
  // so removes no copy an earlier run left.
  std::string why;
  if (run.applyflag && !got.notfound) {
    bases = planbases(fs, folderof(run.cfgpath), got.toapply);
    // A base that cannot be read stops the publish before it begins.
    for (const baseplan& b : bases)
      if (b.state == basestate::ioerror)
        return fail(con, "cannot read the base of " + b.area.tag + " (" + (b.why.empty() ? b.sqd : b.why) +
                             "); nothing was changed");
    pub.setbases(bases);
  }
  if (!pub.publish(batchout(), why, !got.notfound)) {
    // A publish that failed once all was in place kept the bases it set.
    std::string set;
    for (const baseplan& b : bases)
      if (b.state == basestate::ok) set += (set.empty() ? "" : ", ") + b.area.tag;
    return fail(con, why + (set.empty() ? "" : "; the bases of " + set + " were set"));
  }

  int status = exitok;
  try {
    status = closingof();
  } catch (const std::bad_alloc&) {
    con.report("morvil: out of memory after the files were published");
    status = exitfailed;
  }
  // What went wrong once the files were in place is said last.
  std::string lost = con.takeoutputerror();
  if (!lost.empty()) {
    con.report("morvil: standard output: " + lost + "; the files were published all the same");
    status = exitfailed;
  }
  if (!pub.trouble().empty()) status = fail(con, pub.trouble());
  return status;
}

int passend::closingof() {
  if (got.notfound) {
    tagnotfound(con, run, got.choice.notsquish(), got.choice.suggestions());
    return exitnotfound;
  }
  closing end;
  applyresult result;
  if (run.applyflag) result = reportbases(con, bases, end.applied);
  end.applyflag = run.applyflag;
  end.oldlimitsstay = run.applyflag && !run.writeflag && result.set > 0;
  end.tag = run.tag;
  end.definitions = got.choice.definitions();
  end.backups = pub.backups();
  end.mainreplaced = pub.published(0);
  end.batchwritten = batchout();
  for (size_t i = 0; run.writeflag && i < cfg.files.size(); ++i)
    if (!pub.published(i) && got.holds[i]) end.leftalone.push_back(got.from[i].empty() ? cfg.files[i].path : got.from[i]);
  for (size_t i = 1; i < cfg.files.size(); ++i)
    if (!pub.keptas(i).empty()) end.kept.push_back("The new " + cfg.files[i].path + " is kept as " + pub.keptas(i));
  closingtext(con, end);
  return result.failed == 0 ? exitok : exitfailed;
}

// --diff: in place of publishing and the closing text, what -w would have
// changed and what setsq.bat would hold. Nothing is left of the run.
int passend::showdiff() {
  if (got.notfound) {
    tagnotfound(con, run, got.choice.notsquish(), got.choice.suggestions());
    return exitnotfound;
  }
  std::string text, why;
  // The batch as the run would publish it: with -w, not after a run that
  // changes no limit.
  const bool batch = batchout();
  if (!pub.nameversions(batch, why)) return fail(con, why);
  std::vector<std::string> news;
  for (size_t i = 0; i < cfg.files.size(); ++i) news.push_back(pub.replaces(i) ? pub.newversion(i) : "");
  bool ok = previewtext(fs, cfg, news, batch ? pub.newbatch() : "", text, why);
  std::string left = pub.discard();
  if (!ok) return fail(con, why + (left.empty() ? "" : "; " + left));
  con.write(text);
  // What the new limits remove from the bases, beside the patch.
  std::string removed = removallines(fs, folderof(run.cfgpath), got.toapply, std::time(nullptr));
  if (!removed.empty()) {
    removed.pop_back();
    con.report(removed);
  }
  return left.empty() ? exitok : fail(con, left);
}

}  // namespace

int finishpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, publisher& pub,
               const passresult& got) {
  return passend(con, fs, run, cfg, pub, got).finish();
}
