#include "pass.h"

#include <array>
#include <ctime>

#include "apply.h"
#include "areachoice.h"
#include "arealook.h"
#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "dostext.h"
#include "fastline.h"
#include "finish.h"
#include "publish.h"
#include "removals.h"
#include "rereading.h"
#include "sqcfg.h"
#include "tagbatch.h"
#include "text.h"

namespace {

// An area's three limits: Number, Keep, Days.
using limits = std::array<uint32_t, 3>;

// Whether everything written to standard output so far got there; a run
// that cannot show what it does stops before it changes anything, with
// problem saying why.
bool outputok(console& con, std::string& problem) {
  std::string why = con.takeoutputerror();
  if (why.empty()) return true;
  problem = "standard output: " + why + "; nothing was changed";
  return false;
}

// A line of another keyword than EchoArea keeps its keyword when it is
// written back.
void keepkeyword(std::string& line, areakind kind) {
  if (kind != areakind::echo && line.compare(0, 9, "Echoarea ") == 0) line.replace(0, 8, areakeyword(kind));
}

// One pass over the configuration: the new version of every file and the
// batch are written through the publisher, and finishpass() publishes them
// at the end.
class linepass {
 public:
  linepass(console& c, filesystem& f, const runsettings& r, configfiles& config, areatags& t, int offered)
      : con(c), fs(f), run(r), cfg(config), tags(t), screens(offered),
        // --diff publishes nothing: its new versions are written where a
        // run without -w writes them, and only read back.
        pub(f, config, r.writeflag && !r.diffflag, r.secretflag && !r.diffflag),
        visits(config.files.size(), 0), from(config.files.size()), holds(config.files.size(), false),
        layout(config.files.size(), false), choice(r),
        repeats(t, r.allflag == runmode::perarea), fast(r.num, r.kep, r.dys, r.canonicalflag), later(t) {}

  int pass() {
    if (!pub.start(problem) || !passfile(0)) return stopped();
    // A file whose new version changes no limit of its own is left as it
    // stands, unless Squish would then read a tag otherwise.
    for (size_t file : later.needed(layout)) pub.markchanged(file, true);
    std::string why;
    if (!pub.close(why)) return fail(con, why);
    if (!outputok(con, problem)) return stopped();
    return finishpass(con, fs, run, cfg, pub, {written, choice.notfound() && !escape, choice, toapply, from, holds});
  }

 private:
  bool passfile(size_t file);
  bool handle(size_t file, std::string_view line, lineplace where, bool piece);
  bool rewrite(size_t file, std::string_view line);
  // Marks file's new version as changed, in a limit when newlimit.
  void changed(size_t file, bool newlimit) { pub.markchanged(file, newlimit), layout[file] = !pub.replaces(file); }
  bool copy(size_t file, std::string_view line) { return pub.file(file).write(line) || writefailed(pub.file(file)); }
  bool writefailed(const doswriter& w) {
    problem = w.error();
    return false;
  }
  int stopped() {
    std::string left = pub.discard();
    return fail(con, problem + (left.empty() ? "" : "; " + left));
  }

  console& con;
  filesystem& fs;
  const runsettings& run;
  configfiles& cfg;
  areatags& tags;
  bearings screens;  // which area of how many each screen shows
  publisher pub;
  std::vector<unsigned> visits;  // for each file of cfg: how often it was read
  std::vector<std::string> from;  // for each file of cfg: its name as its Include line gives it
  std::vector<bool> holds;    // for each file of cfg: whether it holds an area line
  std::vector<bool> layout;  // for each file of cfg: its new version changes no limit, yet differs
  std::string problem;        // why the pass stopped

  sqcfg r;                    // one record serves every area in turn
  std::string out, batline;  // and one rewritten line and SQSET line
  swirly whoosh;
  const bool animated = con.animated();  // the spinner shows
  bool escape = false;
  int written = 0;  // areas written to the batch
  areachoice choice;  // which areas are handled, and the named area's lines
  tagbatch repeats;   // the SQSET lines of tags defined on several lines
  std::vector<setting> toapply;  // --apply, --diff: the areas written
  fastline fast;                 // the common line in the universal mode
  sqcfg reread;                  // a written line read back
  rereading later;               // what Squish reads after the run
  // A handled line left as it stands, own being what it sets, of a tag
  // defined on as many lines as lines says; after the tag's last line the
  // batch may get one more SQSET line for it.
  bool stands(const tagbatch::repeatline& at, const limitwords& own, int lines);
  bool batchit(const sqcfg& area);
};

bool linepass::stands(const tagbatch::repeatline& at, const limitwords& own, int lines) {
  sqcfg area;
  return !repeats.stands(at, own, lines, area) || batchit(area);
}

// Writes area's SQSET line to the batch, and keeps it for --apply.
bool linepass::batchit(const sqcfg& area) {
  area.sqsetline(batline);
  if (!pub.batch().write(batline)) return writefailed(pub.batch());
  ++written;
  if (run.applyflag || run.diffflag) toapply.push_back({area.areatag, area.areapath, area.number, area.keep, area.days});
  return true;
}

// The common line of the universal mode, rewritten by the fast path.
bool linepass::rewrite(size_t file, std::string_view line) {
  doswriter& bat = pub.batch();
  char* to = bat.room(fast.setlength());
  if (!to) return writefailed(bat);
  bat.wrote(static_cast<size_t>(fast.sqsetline(to) - to));
  doswriter& out = pub.file(file);
  to = out.room(fast.arealength());
  if (!to) return writefailed(out);
  size_t size = static_cast<size_t>(fast.arealine(to) - to);
  // A new layout alone does not make -w replace the file; a new limit does.
  if (std::string_view(to, size) != line) changed(file, limits{run.num, run.kep, run.dys} != fast.was);
  out.wrote(size);
  ++written;
  if (run.applyflag || run.diffflag) toapply.push_back({std::string(fast.tag), std::string(fast.path), run.num, run.kep, run.dys});
  if (animated) whoosh.spinit(con);
  return true;
}

bool linepass::handle(size_t file, std::string_view line, lineplace where, bool piece) {
  // The fast path takes the common line of the universal mode, but not one
  // whose tag may be defined on other lines too: the lines of those keep
  // their count in repeats. A piece of a long line is never rewritten.
  if (run.everylimit() && !piece) {
    fastline::verdict taken = fast.see(line);
    // A line that is no EchoArea line may declare an area by another
    // keyword, which counts in its tag.
    bool other = taken == fastline::verdict::copied && fast.tag.empty() && mayotherkind(line);
    if (taken != fastline::verdict::general && !other && (fast.tag.empty() || !tags.kept(fast.tag))) {
      if (taken == fastline::verdict::copied) return copy(file, line);
      return rewrite(file, line);
    }
  }
  if (!r.seeset(line)) return copy(file, line);
  // Whether the area is handled, and in the single-area mode the limits
  // it has, Squish decides from all the lines that define its tag.
  tagreading merged = tags.of(r, where);
  const tagreading asread = merged.lines < 2 ? tagreading() : readingof(r);
  if (choice.leftalone(r.areatag, merged)) {
    later.note(r, where, merged, asread, asread, false);
    return copy(file, line);
  }
  // A tag defined on several lines: what its lines before this one set as
  // written, and, area by area, what those after it set as they stand.
  tagbatch::repeatline at = repeats.meet(r.areatag, merged);
  const limitwords own = limitwords::of(r);
  auto stand = [&]() {
    later.note(r, where, merged, asread, asread, true);
    return copy(file, line) && stands(at, own, merged.lines);
  };
  // A NetArea, BadArea or DupeArea line counts in its tag's reading, and
  // is handled itself only where the operator names its tag.
  if (r.kind != areakind::echo && run.allflag != runmode::single) return stand();
  std::string why;
  // A piece of a long line is read by Squish as a line of its own, but the
  // line stays as it stands.
  if (piece || !r.fits(why)) {
    con.report("morvil: " + r.areatag + ": the line is " + (piece ? "longer than 4095 characters" : why) +
               "; left unchanged");
    choice.unreadable(r.areatag);
    return stand();
  }
  // What Squish read for the area: area by area, the line's own limits, as
  // the line is offered where it stands; else those of all its tag's lines.
  const limits was = run.allflag == runmode::perarea ? limits{r.number, r.keep, r.days}
                                                     : limits{merged.number, merged.keep, merged.days};
  if (choice.asks()) {
    if (!pub.flush(problem) || !outputok(con, problem)) return false;
    if (run.allflag == runmode::single) r.univset(merged.number, merged.keep, merged.days);
    showcurrent(con, r, from[file], merged.lines, screens.next(animated));
    // On a terminal, what the base holds, and what the answers remove.
    std::string folder = folderof(run.cfgpath);
    if (con.interactive()) con.write(holdsline(fs, folder, r.areapath, {merged.number, merged.keep, merged.days},
                                      std::time(nullptr)));
    if (!newset(con, r)) {
      escape = true;
      return stand();
    }
    if (con.interactive())
      con.write(newlimitsline(fs, folder, r.areapath, {r.number, r.keep, r.days}, std::time(nullptr)));
  } else {
    choice.setlimits(r, merged);
    if (!choice.note().empty()) con.write("\n    " + choice.note() + "\n");
  }
  choice.took(r);

  // A line after which Squish reads what it read before is copied as it
  // stands; else only its limit words change, unless --canonical, whose
  // line keeps the line's keyword.
  const limits now{r.number, r.keep, r.days};
  bool fits = run.canonicalflag ? r.arealine(out, why)
              : now == was      ? (out.assign(line), true)
                                : r.keptline(line, out, why);
  if (fits && run.canonicalflag) keepkeyword(out, r.kind);
  if (!fits) {
    con.report("morvil: " + r.areatag + ": the rewritten line would be " + why + "; left unchanged");
    if (!stand()) return false;
  } else {
    // A new layout alone does not make -w replace the file; a new limit does.
    bool newlimit = now != was;
    repeats.batchlimits(at, out, r, now == was);
    if (!batchit(r)) return false;
    if (!pub.file(file).write(out)) return writefailed(pub.file(file));
    if (out != line) changed(file, newlimit);
    if (merged.lines >= 2 && reread.seeset(out)) later.note(r, where, merged, asread, readingof(reread), true);
  }

  if (run.allflag != runmode::perarea && run.allflag != runmode::single) {
    if (animated) whoosh.spinit(con);
  } else if (run.allflag == runmode::perarea) {
    if (!pub.flush(problem)) return false;
    escape = askescape(con, run.writeflag);
  }
  return true;
}

// Handles one file line by line, and each file it includes at the point of
// its Include line, as Squish reads them. After an early stop the rest is
// copied unchanged.
bool linepass::passfile(size_t file) {
  const unsigned visit = visits[file]++;
  const configfile& source = cfg.files[file];
  dosreader reader;
  if (!startreading(cfg, file, reader, problem)) return false;
  std::string_view line;
  std::string name;
  size_t child = 0;
  // A file read once more: nothing is written, but its lines count again
  // in their tags, as written where the file was first read.
  auto again = [&](const sqcfg& r, const tagreading& merged, const tagreading& written) {
    sqcfg area;
    return !repeats.again(repeats.meet(r.areatag, merged), written, area) || batchit(area);
  };
  auto replay = [&](size_t next) { return later.replay(cfg, next, visits, again, problem); };
  while (reader.next(line)) {
    const lineplace where{file, reader.where(), visit};
    if (mayinclude(line) && includename(line, name)) {
      if (!copy(file, line)) return false;
      // The included file is read afresh below, so the line is kept first.
      // A file named again is read again as Squish reads it, but its lines
      // were handled where it was first read.
      size_t next = child < source.children.size() ? source.children[child++] : visits.size();
      if (next < from.size() && from[next].empty()) from[next] = name;
      if (next < visits.size() && !(visits[next] == 0 ? escape || passfile(next) : replay(next))) return false;
      continue;
    }
    // Until a file shows an area line each of its lines is read as one.
    if (!holds[file] && r.seeset(line)) holds[file] = true;
    // After an Escape a line is copied; Squish reads it as it stands.
    if (escape) later.copied(line, where);
    if (!(escape ? copy(file, line) : handle(file, line, where, reader.piece()))) return false;
  }
  if (reader.failed()) {
    problem = reader.error();
    return false;
  }
  if (!reader.copyrest(pub.file(file))) {
    problem = reader.failed() ? reader.error() : pub.file(file).error();
    return false;
  }
  return true;
}

}  // namespace

int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, areatags& tags, int offered) {
  linepass pass(con, fs, run, cfg, tags, offered);
  return pass.pass();
}
