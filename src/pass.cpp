#include "pass.h"

#include <array>
#include <map>
#include <new>
#include <set>

#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "dostext.h"
#include "fastline.h"
#include "preview.h"
#include "process.h"
#include "publish.h"
#include "sqbase.h"
#include "sqcfg.h"
#include "text.h"

void limitwords::add(const limitwords& later) {
  given |= later.given;
  if (later.given & 1u) number = later.number;
  if (later.given & 2u) keep = later.keep;
  if (later.given & 4u) days = later.days;
}

namespace {

// The filter: 2^23 bits, four of them for each tag. The tags kept, which
// are few, get one bit each of 2^20, so that most lines of a large
// configuration pass by them at the cost of one bit tested.
const uint64_t filterbits = uint64_t{1} << 23;
const int filterprobes = 4;
const uint64_t keptsize = uint64_t{1} << 20;

// FNV-1a of the tag in lower case.
uint64_t taghash(std::string_view tag) {
  uint64_t h = 14695981039346656037ull;
  for (char c : tag) h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
  return h;
}

}  // namespace

void areatags::see(std::string_view tag) {
  if (filter.empty()) filter.assign(filterbits / 64, 0);
  uint64_t h = taghash(tag), step = (h >> 32) | 1u;
  bool seen = true;
  for (int i = 0; i < filterprobes; ++i, h += step) {
    uint64_t bit = h & (filterbits - 1), mask = uint64_t{1} << (bit % 64);
    seen = seen && (filter[bit / 64] & mask);
    filter[bit / 64] |= mask;
  }
  if (!seen) return;
  if (keptbits.empty()) keptbits.assign(keptsize / 64, 0);
  h = taghash(tag) & (keptsize - 1);
  keptbits[h / 64] |= uint64_t{1} << (h % 64);
  tags.emplace(lower(std::string(tag)), tagreading());
}

bool areatags::kept(std::string_view tag) const {
  if (keptbits.empty()) return false;
  uint64_t h = taghash(tag) & (keptsize - 1);
  return keptbits[h / 64] & (uint64_t{1} << (h % 64));
}

void areatags::add(std::string_view line, sqcfg& r) {
  std::string_view tag;
  if (!areatagof(line, tag) || !kept(tag)) return;
  std::string key = lower(std::string(tag));
  auto found = tags.find(key);
  if (found == tags.end() || !r.seeset(line)) return;
  note(key, found->second, limitwords::of(r));
  found->second.add(r);
}

void areatags::add(const linescan& scan) {
  if (!scan.isarea() || !kept(scan.tag)) return;
  std::string key = lower(scan.tag);
  auto found = tags.find(key);
  if (found == tags.end()) return;
  note(key, found->second, limitwords::of(scan));
  found->second.add(scan);
}

// Line by line only once the tag proves to repeat: the first line's limits
// are then those merged so far.
void areatags::note(const std::string& key, const tagreading& merged, const limitwords& own) {
  if (merged.lines == 0) return;
  std::vector<limitwords>& lines = later[key];
  if (merged.lines == 1) lines.push_back(merged);
  lines.push_back(own);
}

void areatags::settle() {
  for (auto& tag : later) {
    limitwords behind;  // what the lines after the one at hand set
    for (auto line = tag.second.rbegin(); line != tag.second.rend(); ++line) {
      limitwords own = *line;
      *line = behind;
      own.add(behind);
      behind = own;
    }
  }
}

const limitwords* areatags::after(const std::string& tag, int k) const {
  auto found = later.find(tag);
  if (found == later.end() || k < 0 || static_cast<size_t>(k) >= found->second.size()) return nullptr;
  return &found->second[static_cast<size_t>(k)];
}

namespace {

template <typename reading>
tagreading readingof(const areatags& tags, const std::unordered_map<std::string, tagreading>& kept,
                     const std::string& tag, const reading& r) {
  if (tags.kept(tag)) {
    auto found = kept.find(lower(tag));
    if (found != kept.end() && found->second.lines > 0) return found->second;
  }
  tagreading alone;
  alone.add(r);
  return alone;
}

}  // namespace

tagreading areatags::of(const sqcfg& r) const { return readingof(*this, tags, r.areatag, r); }
tagreading areatags::of(const linescan& scan) const { return readingof(*this, tags, scan.tag, scan); }

namespace {

// Lines longer than this, line end included, are ones Squish does not read:
// they are read only so far and the rest streamed through.
const size_t cutlength = 4097;
// An Include name is followed past the cut up to this length, beyond what
// any system opens.
const size_t maxname = 32768;

// Whether line may be an Include line: one that begins with the keyword's
// first letter or a gap. Most lines are not, and are told by their first
// byte.
bool mayinclude(std::string_view line) {
  char c = line.empty() ? 0 : line[0];
  return c == 'i' || c == 'I' || isblank(c) || c == '\b';
}

// Whether the name of the Include line head runs on past the head: a head
// one character shorter then gives another name.
bool nameruns(std::string_view head, const std::string& name) {
  std::string shorter;
  return !includename(head.substr(0, head.size() - 1), shorter) || shorter != name;
}

// Reads the rest of a cut line piece by piece, holding none of it: sets
// found when it holds "echoarea" in any case, also across two pieces,
// continues name while name runs on (when name is given), and feeds scan
// (when given) until it knows the line's kind and tag. False on a read
// error.
bool readrest(dosreader& reader, std::string_view head, bool& found, std::string* name, linescan* scan) {
  const size_t keep = 7;  // one less than "echoarea"
  std::string tail(head.substr(head.size() - std::min(head.size(), keep)));
  for (std::string_view piece; reader.more(piece);) {
    if (scan && !scan->known()) scan->feed(piece);
    size_t n = 0;
    for (; name && n < piece.size() && name->size() < maxname; ++n) {
      char c = piece[n];
      if (isblank(c) || c == '\b' || c == ';' || c == '\0' || c == '\r' || c == '\n') break;
      *name += c;
    }
    if (name && (n < piece.size() || name->size() == maxname)) name = nullptr;
    if (found) continue;
    std::string across = tail;
    across.append(piece.substr(0, keep));
    found = containsnocase(across, "echoarea") || containsnocase(piece, "echoarea");
    tail = (tail + std::string(piece.substr(piece.size() - std::min(piece.size(), keep))));
    tail.erase(0, tail.size() - std::min(tail.size(), keep));
  }
  return !reader.failed();
}

}  // namespace

configwalk::configwalk(console& c, configfiles& config, std::function<void(std::string_view)> e)
    : con(c), cfg(config), each(std::move(e)) {}

bool configwalk::file(size_t i, std::string& why) {
  chain.push_back(i);
  if (!cfg.keep(i, why)) return false;
  dosreader reader;
  reader.attach(cfg.fsys(), cfg.files[i].h, cfg.files[i].path);
  // A walk that hands its lines over hands them whole.
  if (!each) reader.cutat(cutlength);
  std::string_view line;
  std::string name;
  for (int lineno = 1; reader.next(line); ++lineno) {
    if (each) {
      each(line);
    } else {
      whoosh.spinit(con);
      con.pause(1);
    }
    bool comment = line[0] == ';';
    // Most lines that hold the word begin with it.
    bool counts = !comment && (isechoarea(line, 0) || containsnocase(line, "echoarea"));
    bool include = mayinclude(line) && includename(line, name);
    if (reader.cut()) {
      // The rest of the line overwrites its start.
      bool found = comment || counts;
      linescan scan;
      scan.feed(line);
      if (!readrest(reader, line, found, include && nameruns(line, name) ? &name : nullptr, tags ? &scan : nullptr))
        break;
      scan.finish();
      counts = !comment && found;
      if (counts) ++counter;
      if (counts && tags && scan.isarea()) tags->see(scan.tag);
    } else if (counts) {
      ++counter;
      std::string_view tag;
      if (tags && areatagof(line, tag)) tags->see(tag);
    }
    if (!include) continue;
    size_t known = cfg.files.size(), k = 0;
    if (!cfg.include(i, name, lineno, chain, k, why) || (k >= known && !file(k, why))) return false;
  }
  if (reader.failed()) {
    why = reader.error();
    return false;
  }
  chain.pop_back();
  return true;
}

namespace {

// Reads the files again, from file i on, in the order Squish reads them,
// and hands each line but the Include lines to each. A line too long to
// hold goes to eachcut with the reader of its rest, when eachcut is given,
// and is passed over otherwise.
bool readagain(configfiles& cfg, size_t i, const std::function<void(std::string_view)>& each,
               std::vector<bool>& visited, std::string& why,
               const std::function<void(std::string_view, dosreader&)>& eachcut = nullptr) {
  visited[i] = true;
  configfile& source = cfg.files[i];
  if (!cfg.fsys().rewind(source.h, why)) {
    why = source.path + ": read error: " + why;
    return false;
  }
  dosreader reader;
  reader.attach(cfg.fsys(), source.h, source.path);
  reader.cutat(cutlength);
  std::string_view line;
  std::string name;
  size_t child = 0;
  while (reader.next(line)) {
    if (mayinclude(line) && includename(line, name)) {
      size_t next = child < source.children.size() ? source.children[child++] : visited.size();
      if (next < visited.size() && !visited[next] && !readagain(cfg, next, each, visited, why, eachcut)) return false;
    } else if (reader.cut()) {
      if (eachcut) eachcut(line, reader);
    } else {
      each(line);
    }
  }
  if (!reader.failed()) return true;
  why = reader.error();
  return false;
}

}  // namespace

bool readlines(configfiles& cfg, const std::function<void(std::string_view)>& each, std::string& why,
               const std::function<void(std::string_view, dosreader&)>& eachcut) {
  std::vector<bool> visited(cfg.files.size(), false);
  return readagain(cfg, 0, each, visited, why, eachcut);
}

bool mergetags(configfiles& cfg, areatags& tags, std::string& why) {
  if (!tags.repeats()) return true;
  sqcfg r;
  auto each = [&](std::string_view line) { tags.add(line, r); };
  // A line too long to hold is read in pieces, and only so far unless its
  // tag is one of those kept.
  auto eachcut = [&](std::string_view head, dosreader& reader) {
    linescan scan;
    scan.feed(head);
    std::string_view piece;
    while (!scan.known() && reader.more(piece)) scan.feed(piece);
    if (!scan.known()) scan.finish();
    if (!scan.isarea() || !tags.kept(scan.tag)) return;
    while (reader.more(piece)) scan.feed(piece);
    scan.finish();
    tags.add(scan);
  };
  if (!readlines(cfg, each, why, eachcut)) return false;
  tags.settle();
  return true;
}

bool countarea(console& con, configfiles& cfg, int& areact, std::string& why, areatags* tags) {
  configwalk count(con, cfg);
  count.tags = tags;
  if (!count.file(0, why) || (tags && !mergetags(cfg, *tags, why))) return false;
  con.write(" \n\n");
  areact = count.counter;
  return true;
}

bool countgroup(console& con, configfiles& cfg, const std::string& pattern, int& areact, areatags& tags,
                std::vector<std::string>& group, std::string& why) {
  if (!countarea(con, cfg, areact, why, &tags)) return false;
  sqcfg r;
  std::set<std::string> seen;  // lower case
  std::string toolong;
  return readlines(
      cfg,
      [&](std::string_view line) {
        if (r.seeset(line) && tagmatches(pattern, r.areatag) && tags.of(r).squish() && r.fits(toolong) &&
            seen.insert(lower(r.areatag)).second)
          group.push_back(r.areatag);
      },
      why);
}

namespace {

const size_t maxsuggestions = 5;

bool sametag(const std::string& tag, const std::string& lowered) {
  return tag.size() == lowered.size() && equalnocase(tag, 0, lowered);
}

// An area's three limits: Number, Keep, Days.
using limits = std::array<uint32_t, 3>;

// An area written with --apply, and the limits its base gets.
struct setting {
  std::string tag, path;
  uint32_t number, keep, days;
};

// Sets the bases of the areas as SQSET would, the paths taken from folder;
// applied receives what became of each, and each base that could not be set
// is reported on standard error as well, so that a script sees why the run
// failed. A base named more than once, as by the lines of a tag defined on
// several of them, is set once, where it is first named, to the limits it
// was given last, as running the batch leaves it. False when one could not
// be set.
bool applybases(console& con, filesystem& fs, const std::string& folder, const std::vector<setting>& areas,
                std::string& applied) {
  std::vector<std::pair<std::string, setting>> bases;  // each .sqd file, or each path without one
  std::map<std::string, size_t> named;                 // where in bases
  for (const setting& area : areas) {
    std::string sqd = findbase(fs, area.path, folder);
    auto at = named.emplace(sqd.empty() ? "\n" + area.path : sqd, bases.size());
    if (at.second) {
      bases.emplace_back(sqd, area);
    } else {
      bases[at.first->second].second = area;
    }
  }
  int set = 0;
  for (const auto& base : bases) {
    const std::string& sqd = base.first;
    const setting& area = base.second;
    std::string why;
    baseheader was;
    basestate state = sqd.empty() ? basestate::missing : setbase(fs, sqd, area.number, area.keep, area.days, was, why);
    applied += area.tag + ": ";
    if (state == basestate::ok) {
      ++set;
      applied += std::to_string(area.number) + " " + std::to_string(area.keep) + " " + std::to_string(area.days) +
                 " (was " + std::to_string(was.number) + " " + std::to_string(was.keep) + " " +
                 std::to_string(was.days) + ")\n";
    } else {
      std::string said = basestatename(state) + (state == basestate::ioerror && !why.empty() ? " (" + why + ")" : "");
      applied += said + "\n";
      con.report("morvil: " + area.tag + ": the base was not set: " + said);
    }
  }
  applied += "Bases set: " + std::to_string(set) + "\n";
  return set == static_cast<int>(bases.size());
}

// One pass over the configuration: the new version of every file and the
// batch are written through the publisher, which publishes them at the end.
class linepass {
 public:
  linepass(console& c, filesystem& f, const runsettings& r, configfiles& config, const areatags& t)
      : con(c), fs(f), run(r), cfg(config), tags(t), tag(lower(r.tag)),
        // --diff publishes nothing: its new versions are written where a
        // run without -w writes them, and only read back.
        pub(f, config, r.writeflag && !r.diffflag, r.secretflag && !r.diffflag),
        visited(config.files.size(), false), from(config.files.size()), fast(r.num, r.kep, r.dys) {}

  int pass() {
    if (!pub.start(problem) || !passfile(0)) return stopped();
    return finish();
  }

 private:
  bool passfile(size_t file);
  bool handle(size_t file, std::string_view line);
  bool leftalone(const std::string& areatag, const tagreading& merged);
  void unreadable(const std::string& areatag, const std::string& why);
  bool rewrite(size_t file, std::string_view line);
  bool handlelong(size_t file, std::string_view head, dosreader& reader);
  bool copy(size_t file, std::string_view line) { return pub.file(file).write(line) || writefailed(pub.file(file)); }
  bool writefailed(const doswriter& w) {
    problem = w.error();
    return false;
  }
  int finish();
  int showdiff();
  // After publishing: the closing text, and the bases set with --apply;
  // notfound: no area had the tag asked for.
  int closingof(bool notfound);
  int stopped() {
    std::string left = pub.discard();
    return fail(con, problem + (left.empty() ? "" : "; " + left));
  }
  // Whether everything written to standard output so far got there; a
  // run that cannot show what it does stops before it changes anything.
  bool outputok() {
    std::string why = con.takeoutputerror();
    if (why.empty()) return true;
    problem = "standard output: " + why + "; nothing was changed";
    return false;
  }

  console& con;
  filesystem& fs;
  const runsettings& run;
  configfiles& cfg;
  const areatags& tags;
  std::string tag;  // lower case
  publisher pub;
  std::vector<bool> visited;  // for each file of cfg
  std::vector<std::string> from;  // for each file of cfg: its name as its Include line gives it
  std::string problem;        // why the pass stopped

  sqcfg r;                    // one record serves every area in turn
  std::string out, batline;  // and one rewritten line and SQSET line
  swirly whoosh;
  bool escape = false;
  int written = 0;  // areas written to the batch
  // The single-area mode: the limits answered for the tag, how many lines
  // define it, and why it was not handled.
  bool found = false;
  uint32_t foundlimits[3] = {0, 0, 0};
  int definitions = 0;
  std::string notsquish;  // why the named area is left alone
  std::vector<std::string> suggestions;
  std::vector<setting> toapply;  // --apply: the areas written
  fastline fast;                 // the common line in the universal mode
  // The group mode: the limits each tag (lower case) got at its first line,
  // which its other lines get too.
  std::map<std::string, limits> grouplimits;
  void groupset(const tagreading& merged);
  // Each tag defined on several lines (lower case), as the pass goes: how
  // many of its lines it has met, what they set as written, and its last
  // SQSET line.
  struct tagsofar {
    int met = 0;
    limitwords written;
    bool batched = false;
    setting batch = {};
  };
  std::unordered_map<std::string, tagsofar> sofar;
  // A line of such a tag that is handled: the tag's state, and what the
  // lines after it set as they stand. Null for a tag defined once.
  struct repeatline {
    tagsofar* tag = nullptr;
    const limitwords* later = nullptr;
  };
  repeatline meet(const std::string& areatag, const tagreading& merged);
  bool stands(const repeatline& at, const limitwords& own, int lines);
  sqcfg reread;  // a rewritten line read back
  void batchlimits(tagsofar& tag, const limitwords& later);
  bool laststands(const tagsofar& tag);
  bool batchit(const sqcfg& area);
};

// Counts one more handled line of areatag, when Squish merges its tag from
// several lines.
linepass::repeatline linepass::meet(const std::string& areatag, const tagreading& merged) {
  repeatline at;
  if (merged.lines < 2) return at;
  std::string key = lower(areatag);
  tagsofar& tag = sofar[key];
  at.later = tags.after(key, tag.met++);
  if (at.later) at.tag = &tag;
  return at;
}

// A handled line left as it stands, own being what it sets: for a tag
// defined on several lines it counts as written, and when it is the tag's
// last, laststands() may add a SQSET line.
bool linepass::stands(const repeatline& at, const limitwords& own, int lines) {
  if (!at.tag) return true;
  at.tag->written.add(own);
  return at.tag->met < lines || laststands(*at.tag);
}

// The limits of the SQSET line, and of --apply, for a line of a tag defined
// on several lines, once the line is rewritten as out: what Squish reads
// for the tag then, each limit from the last line that sets it, the lines
// before as written. Area by area the lines after count as they stand, so
// that the last SQSET line written for the tag is what Squish reads even
// after an Escape, and those of the lines handled later come after it in
// the batch. In the other modes every line of the tag is handled in the
// same run and gets the same limits, which the lines after add nothing to.
void linepass::batchlimits(tagsofar& tag, const limitwords& later) {
  if (reread.seeset(out)) tag.written.add(limitwords::of(reread));
  limitwords reads = tag.written;
  if (run.allflag == runmode::perarea) reads.add(later);
  r.univset(reads.number, reads.keep, reads.days);
  tag.batched = true;
  tag.batch = {r.areatag, r.areapath, reads.number, reads.keep, reads.days};
}

// Outside the area-by-area mode: when the last line of a tag stands as it
// is after lines that were written, the lines that stand after the last
// one written may set limits over it; the batch then ends with one more
// SQSET line for the tag, with what Squish reads, for the base its last
// SQSET line named (a line that stands may be one too long to hold).
bool linepass::laststands(const tagsofar& tag) {
  const limitwords& reads = tag.written;
  const setting& last = tag.batch;
  if (run.allflag == runmode::perarea || !tag.batched ||
      limits{last.number, last.keep, last.days} == limits{reads.number, reads.keep, reads.days})
    return true;
  sqcfg area;
  area.areatag = last.tag;
  area.areapath = last.path;
  area.univset(reads.number, reads.keep, reads.days);
  return batchit(area);
}

// Writes area's SQSET line to the batch, and keeps it for --apply.
bool linepass::batchit(const sqcfg& area) {
  area.sqsetline(batline);
  if (!pub.batch().write(batline)) return writefailed(pub.batch());
  ++written;
  if (run.applyflag) toapply.push_back({area.areatag, area.areapath, area.number, area.keep, area.days});
  return true;
}

// The limits of an area of the group: those the operator set, and for the
// others what Squish reads for its tag. A tag defined on several lines is
// one area: every line gets what the first got.
void linepass::groupset(const tagreading& merged) {
  auto first = grouplimits.find(lower(r.areatag));
  if (first != grouplimits.end()) return r.univset(first->second[0], first->second[1], first->second[2]);
  r.univset(run.groupsets[0] ? run.num : merged.number, run.groupsets[1] ? run.kep : merged.keep,
            run.groupsets[2] ? run.dys : merged.days);
  grouplimits[lower(r.areatag)] = {r.number, r.keep, r.days};
}


// Whether the area line of areatag, whose tag Squish reads as merged, is
// left as it is: in the single-area mode every other area, and any area
// that is not a Squish base. Notes what the closing text says of it.
bool linepass::leftalone(const std::string& areatag, const tagreading& merged) {
  bool single = run.allflag == runmode::single;
  bool named = single && sametag(areatag, tag);
  if (single && !named) {
    if (!tag.empty() && containsnocase(areatag, tag) && suggestions.size() < maxsuggestions)
      suggestions.push_back(areatag);
    return true;
  }
  if (run.allflag == runmode::group && !tagmatches(run.tag, areatag)) return true;
  if (!merged.squish()) {
    if (named && notsquish.empty())
      notsquish = (merged.passthru                     ? std::string("is a pass-through area")
                   : merged.type == basetype::unknown ? std::string("is of a kind Morvil does not know")
                                                      : std::string("is a ") + basetypename(merged.type) + " area") +
                  ", not a Squish message base";
    return true;
  }
  return false;
}

// Reports a line of a handled area that Squish cannot read whole (why says
// how), which is left as it is.
void linepass::unreadable(const std::string& areatag, const std::string& why) {
  con.report("morvil: " + areatag + ": the line is " + why + "; left unchanged");
  if (run.allflag == runmode::single && sametag(areatag, tag) && notsquish.empty())
    notsquish = "has a line that Squish cannot read whole";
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
  whoosh.spinit(con);
  return true;
}

// A line too long for Squish to read, its start in head and the rest in
// reader: copied through as it is, and reported when it is an area line
// that would be changed. A line of a tag defined on several lines counts
// as one that stands.
bool linepass::handlelong(size_t file, std::string_view head, dosreader& reader) {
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
  if (escape || !scan.isarea()) return true;
  tagreading merged = tags.of(scan);
  if (leftalone(scan.tag, merged)) return true;
  repeatline at = meet(scan.tag, merged);
  std::string why;
  if (!scan.fits(why)) unreadable(scan.tag, why);
  return stands(at, limitwords::of(scan), merged.lines);
}

bool linepass::handle(size_t file, std::string_view line) {
  // The fast path takes the common line of the universal mode, but not one
  // whose tag may be defined on other lines too: the lines of those keep
  // their count in sofar.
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
  tagreading merged = tags.of(r);
  if (leftalone(r.areatag, merged)) return copy(file, line);
  // A tag defined on several lines: what its lines before this one set as
  // written, and, area by area, what those after it set as they stand.
  repeatline at = meet(r.areatag, merged);
  const limitwords asread = limitwords::of(r);
  auto stand = [&]() { return copy(file, line) && stands(at, asread, merged.lines); };
  std::string why;
  if (!r.fits(why)) {
    unreadable(r.areatag, why);
    return stand();
  }
  bool single = run.allflag == runmode::single;
  // What Squish read for the area: area by area, the line's own limits, as
  // the line is offered where it stands; else those of all its tag's lines.
  const limits was = run.allflag == runmode::perarea ? limits{r.number, r.keep, r.days}
                                                     : limits{merged.number, merged.keep, merged.days};
  if (run.allflag == runmode::perarea || (single && !found)) {
    if (!pub.flush(problem) || !outputok()) return false;
    if (single) r.univset(merged.number, merged.keep, merged.days);
    showcurrent(con, r, from[file], merged.lines);
    if (!newset(con, r)) {
      escape = true;
      return stand();
    }
  } else if (run.allflag == runmode::all) {
    r.univset(run.num, run.kep, run.dys);
  } else if (run.allflag == runmode::group) {
    groupset(merged);
  } else {
    r.univset(foundlimits[0], foundlimits[1], foundlimits[2]);
  }
  if (single) {
    if (!found) foundlimits[0] = r.number, foundlimits[1] = r.keep, foundlimits[2] = r.days;
    found = true;
    ++definitions;
  }

  if (!r.arealine(out, why)) {
    con.report("morvil: " + r.areatag + ": the rewritten line would be " + why + "; left unchanged");
    if (!stand()) return false;
  } else {
    // A new layout alone does not make -w replace the file; a new limit does.
    bool newlimit = limits{r.number, r.keep, r.days} != was;
    if (at.tag) batchlimits(*at.tag, *at.later);
    if (!batchit(r)) return false;
    if (!pub.file(file).write(out)) return writefailed(pub.file(file));
    if (out != line) pub.markchanged(file, newlimit);
  }

  if (run.allflag == runmode::all || run.allflag == runmode::group) {
    whoosh.spinit(con);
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
    if (!(escape ? copy(file, line) : handle(file, line))) return false;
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

int linepass::finish() {
  std::string why;
  if (!pub.close(why)) return fail(con, why);
  if (!outputok()) return stopped();
  if (run.diffflag) return showdiff();
  // From here the run goes to its end before an interrupt is acted on: what
  // was published is followed by the bases set and the closing text that
  // says where the backups are.
  holdinterrupts();
  struct release {
    ~release() { releaseinterrupts(); }
  } held;
  // A run that found no area for its tag publishes nothing of its own, and
  // so removes no copy an earlier run left.
  bool notfound = run.allflag == runmode::single && !found && !escape;
  if (!pub.publish(written > 0, why, !notfound)) return fail(con, why);

  int status = exitok;
  try {
    status = closingof(notfound);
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

int linepass::closingof(bool notfound) {
  if (notfound) {
    tagnotfound(con, run, notsquish, suggestions);
    return exitnotfound;
  }
  closing end;
  bool allset = !run.applyflag || applybases(con, fs, folderof(run.cfgpath), toapply, end.applied);
  end.tag = run.tag;
  end.definitions = definitions;
  end.backups = pub.backups();
  end.mainreplaced = pub.published(0);
  for (size_t i = 0; run.writeflag && i < cfg.files.size(); ++i)
    if (!pub.published(i)) end.leftalone.push_back(from[i].empty() ? cfg.files[i].path : from[i]);
  for (size_t i = 1; i < cfg.files.size(); ++i)
    if (!pub.keptas(i).empty()) end.kept.push_back("The new " + cfg.files[i].path + " is kept as " + pub.keptas(i));
  closingtext(con, end);
  return allset ? exitok : exitfailed;
}

// --diff: in place of publishing and the closing text, what -w would have
// changed and what setsq.bat would hold. Nothing is left of the run.
int linepass::showdiff() {
  if (run.allflag == runmode::single && !found && !escape) {
    tagnotfound(con, run, notsquish, suggestions);
    return exitnotfound;
  }
  std::string text, why;
  if (!pub.nameversions(written > 0, why)) return fail(con, why);
  std::vector<std::string> news;
  for (size_t i = 0; i < cfg.files.size(); ++i) news.push_back(pub.replaces(i) ? pub.newversion(i) : "");
  bool ok = previewtext(fs, cfg, news, written > 0 ? pub.newbatch() : "", text, why);
  std::string left = pub.discard();
  if (!ok) return fail(con, why + (left.empty() ? "" : "; " + left));
  con.write(text);
  return left.empty() ? exitok : fail(con, left);
}

}  // namespace

int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, const areatags& tags) {
  linepass pass(con, fs, run, cfg, tags);
  return pass.pass();
}
