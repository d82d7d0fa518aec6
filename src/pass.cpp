#include "pass.h"

#include <array>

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
#include "sqcfg.h"
#include "tagbatch.h"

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
        visited(config.files.size(), false), from(config.files.size()), holds(config.files.size(), false), choice(r),
        repeats(t, r.allflag == runmode::perarea), fast(r.num, r.kep, r.dys) {}

  int pass() {
    if (!pub.start(problem) || !passfile(0)) return stopped();
    std::string why;
    if (!pub.close(why)) return fail(con, why);
    if (!outputok(con, problem)) return stopped();
    return finishpass(con, fs, run, cfg, pub, {written, choice.notfound() && !escape, choice, toapply, from, holds});
  }

 private:
  bool passfile(size_t file);
  bool handle(size_t file, std::string_view line, lineplace where);
  void unreadable(const std::string& areatag, const std::string& why);
  bool rewrite(size_t file, std::string_view line);
  bool handlelong(size_t file, std::string_view head, dosreader& reader);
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
  std::vector<bool> visited;  // for each file of cfg
  std::vector<std::string> from;  // for each file of cfg: its name as its Include line gives it
  std::vector<bool> holds;    // for each file of cfg: whether it holds an area line
  std::string problem;        // why the pass stopped

  sqcfg r;                    // one record serves every area in turn
  std::string out, batline;  // and one rewritten line and SQSET line
  swirly whoosh;
  const bool animated = con.animated();  // the spinner shows
  bool escape = false;
  int written = 0;  // areas written to the batch
  areachoice choice;  // which areas are handled, and the named area's lines
  tagbatch repeats;   // the SQSET lines of tags defined on several lines
  std::vector<setting> toapply;  // --apply: the areas written
  fastline fast;                 // the common line in the universal mode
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
  if (run.applyflag) toapply.push_back({area.areatag, area.areapath, area.number, area.keep, area.days});
  return true;
}

// Reports a line of a handled area that Squish cannot read whole (why says
// how), which is left as it is.
void linepass::unreadable(const std::string& areatag, const std::string& why) {
  con.report("morvil: " + areatag + ": the line is " + why + "; left unchanged");
  choice.unreadable(areatag);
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
  if (std::string_view(to, size) != line) pub.markchanged(file, limits{run.num, run.kep, run.dys} != fast.was);
  out.wrote(size);
  ++written;
  if (run.applyflag) toapply.push_back({std::string(fast.tag), std::string(fast.path), run.num, run.kep, run.dys});
  if (animated) whoosh.spinit(con);
  return true;
}

// A line too long for Squish to read, its start in head and the rest in
// reader: copied through as it is, and reported when it is an area line
// that would be changed. A line of a tag defined on several lines counts
// as one that stands.
bool linepass::handlelong(size_t file, std::string_view head, dosreader& reader) {
  const lineplace where{file, reader.where()};
  doswriter& out = pub.file(file);
  if (!copy(file, head)) return false;
  linescan scan;
  scan.feed(head);
  for (std::string_view piece; reader.more(piece);) {
    scan.feed(piece);
    if (!out.write(piece)) return writefailed(out);
  }
  if (reader.failed()) {
    problem = reader.error();
    return false;
  }
  scan.finish();
  holds[file] = holds[file] || scan.isarea();
  if (escape || !scan.isarea()) return true;
  tagreading merged = tags.of(scan, where);
  if (choice.leftalone(scan.tag, merged)) return true;
  tagbatch::repeatline at = repeats.meet(scan.tag, merged);
  std::string why;
  if (!scan.fits(why)) unreadable(scan.tag, why);
  return stands(at, limitwords::of(scan), merged.lines);
}

bool linepass::handle(size_t file, std::string_view line, lineplace where) {
  // The fast path takes the common line of the universal mode, but not one
  // whose tag may be defined on other lines too: the lines of those keep
  // their count in repeats.
  if (run.allflag == runmode::all) {
    fastline::verdict taken = fast.see(line);
    if (taken != fastline::verdict::general && (fast.tag.empty() || !tags.kept(fast.tag))) {
      if (taken == fastline::verdict::copied) return copy(file, line);
      return rewrite(file, line);
    }
  }
  if (!r.seeset(line)) return copy(file, line);
  // Whether the area is handled, and in the single-area mode the limits
  // it has, Squish decides from all the lines that define its tag.
  tagreading merged = tags.of(r, where);
  if (choice.leftalone(r.areatag, merged)) return copy(file, line);
  // A tag defined on several lines: what its lines before this one set as
  // written, and, area by area, what those after it set as they stand.
  tagbatch::repeatline at = repeats.meet(r.areatag, merged);
  const limitwords asread = limitwords::of(r);
  auto stand = [&]() { return copy(file, line) && stands(at, asread, merged.lines); };
  std::string why;
  if (!r.fits(why)) {
    unreadable(r.areatag, why);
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
    if (!newset(con, r)) {
      escape = true;
      return stand();
    }
  } else {
    choice.setlimits(r, merged);
    if (!choice.note().empty()) con.write("\n    " + choice.note() + "\n");
  }
  choice.took(r);

  if (!r.arealine(out, why)) {
    con.report("morvil: " + r.areatag + ": the rewritten line would be " + why + "; left unchanged");
    if (!stand()) return false;
  } else {
    // A new layout alone does not make -w replace the file; a new limit does.
    bool newlimit = limits{r.number, r.keep, r.days} != was;
    repeats.batchlimits(at, out, r);
    if (!batchit(r)) return false;
    if (!pub.file(file).write(out)) return writefailed(pub.file(file));
    if (out != line) pub.markchanged(file, newlimit);
  }

  if (run.allflag == runmode::all || run.allflag == runmode::group) {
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
  visited[file] = true;
  const configfile& source = cfg.files[file];
  std::string why;
  if (!fs.rewind(source.h, why)) {
    problem = source.path + ": read error: " + why;
    return false;
  }
  dosreader reader;
  reader.attach(fs, source.h, source.path);
  std::string_view line;
  std::string name;
  size_t child = 0;
  reader.cutat(cutlength);
  while (reader.next(line)) {
    if (mayinclude(line) && includename(line, name)) {
      if (!copy(file, line)) return false;
      if (reader.cut() && !reader.copyline(pub.file(file))) {
        problem = reader.failed() ? reader.error() : pub.file(file).error();
        return false;
      }
      // The included file is read afresh below, so the line is kept first.
      size_t next = child < source.children.size() ? source.children[child++] : visited.size();
      if (next < from.size() && from[next].empty()) from[next] = name;
      if (!escape && next < visited.size() && !visited[next] && !passfile(next)) return false;
      continue;
    }
    if (reader.cut()) {
      if (!handlelong(file, line, reader)) return false;
      continue;
    }
    // Until a file shows an area line each of its lines is read as one.
    if (!holds[file] && r.seeset(line)) holds[file] = true;
    if (!(escape ? copy(file, line) : handle(file, line, {file, reader.where()}))) return false;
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
