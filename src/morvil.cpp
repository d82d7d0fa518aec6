#include "morvil.h"

#include <algorithm>
#include <functional>

#include "cfgfiles.h"
#include "console.h"
#include "dostext.h"
#include "process.h"
#include "sqbase.h"
#include "sqcfg.h"
#include "swirly.h"

namespace {

const char scratchname[] = "squish.zel";
const char batchname[] = "setsq.bat";
const size_t maxsuggestions = 5;

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// contains() for a lower-case part, the case of text's letters aside.
bool containsnocase(std::string_view text, std::string_view part) {
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (equalnocase(text, i, part)) return true;
  return false;
}

bool sametag(const std::string& tag, const std::string& lowered) {
  return tag.size() == lowered.size() && equalnocase(tag, 0, lowered);
}

bool iswhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isdigit(int c) { return c >= '0' && c <= '9'; }

// The option words -w and -a, in either case and also with '/'.
char optionof(const std::string& word) {
  std::string w = lower(word);
  if (w.size() != 2 || (w[0] != '-' && w[0] != '/')) return 0;
  return w[1] == 'w' || w[1] == 'a' ? w[1] : 0;
}

void setoption(char option, runsettings& run) {
  if (option == 'w') run.writeflag = 1;
  if (option == 'a') run.secretflag = 1;
}

// One universal value: white space (line ends included) skipped, an
// optional '+', decimal digits up to the first other character, which
// stays unread. False when there is no number from 0 to max.
bool readuniv(console& con, uint32_t max, uint32_t& value) {
  con.flush();
  while (iswhite(con.peekbyte())) con.getbyte();
  size_t ahead = con.peekbyte() == '+' ? 1 : 0;
  if (!isdigit(con.peekbyte(ahead))) return false;
  while (ahead-- > 0) con.getbyte();
  uint64_t v = 0;
  bool fits = true;
  while (isdigit(con.peekbyte())) {
    v = v * 10 + static_cast<uint64_t>(con.getbyte() - '0');
    if (v > max) fits = false, v = max + uint64_t{1};
  }
  if (!fits) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

int fail(console& con, const std::string& why) {
  con.report("morvil: " + why);
  return exitfailed;
}

// A configuration that cannot be opened as one: the usage text follows.
int notfound(console& con, const std::string& why) {
  con.write("FILE NOT FOUND\n\n");
  help(con);
  con.report("morvil: " + why);
  return exitusage;
}

// One pass over the configuration: the new version of every file and the
// batch go into temporary files of this run, published by finish().
class configrun {
 public:
  configrun(console& c, filesystem& f, const runsettings& r, configfiles& config)
      : con(c), fs(f), run(r), cfg(config), tag(lower(r.tag)), outs(config.files.size()) {}
  ~configrun() { discard(); }

  int pass();

 private:
  // The new version of one file of the configuration.
  struct output {
    doswriter out;
    std::string temp;
    bool changed = false;  // differs from the file
    bool visited = false;
    std::string copy;      // its name in the working folder when kept there
  };

  bool start();
  bool passfile(size_t file);
  bool handle(output& to, std::string_view line);
  bool copy(output& to, std::string_view line) { return to.out.write(line) || writefailed(to.out); }
  bool writefailed(const doswriter& w) {
    problem = w.error();
    return false;
  }
  int finish();
  int replace(std::vector<std::string>& baks);
  std::string keepcopies(const std::vector<size_t>& which);
  void closingtext(const std::vector<std::string>& baks);
  // Sets the bases of the written areas; false when one could not be set.
  bool applybases();
  int failed(const std::string& why) {
    discard();
    return fail(con, why);
  }
  // Removes the run's temporary files.
  void discard();
  // Hands everything written so far to the system, before the operator is
  // asked anything.
  bool flushall();
  std::vector<size_t> changedfiles() const;
  std::string listof(const std::vector<size_t>& which) const;

  console& con;
  filesystem& fs;
  const runsettings& run;
  configfiles& cfg;
  std::string tag;  // lower case

  std::vector<output> outs;  // one for each file of cfg
  doswriter bat;
  std::string battemp;
  std::string problem;  // why the pass stopped

  sqcfg r;                    // one record serves every area in turn
  std::string out, batline;  // and one rewritten line and SQSET line
  swirly whoosh;
  bool escape = false;
  int written = 0;  // areas written to the batch
  // The single-area mode: the limits of the first definition of the tag,
  // how many lines define it, and why it was not handled.
  bool found = false;
  uint32_t foundlimits[3] = {0, 0, 0};
  int definitions = 0;
  std::string notsquish;  // why the named area is left alone
  std::vector<std::string> suggestions;
  // --apply: the areas written, and what became of their bases.
  struct setting {
    std::string tag, path;
    uint32_t number, keep, days;
  };
  std::vector<setting> toapply;
  std::string applied;
};

bool configrun::start() {
  // A folder in the way of a name the run publishes is found before any
  // question is asked.
  for (const char* name : {batchname, scratchname}) {
    fileinfo info;
    std::string ignored;
    bool published = name == batchname || (run.secretflag == 1 && run.writeflag != 1);
    if (published && fs.status(name, info, ignored) && info.directory) {
      problem = std::string(name) + ": Is a directory";
      return false;
    }
  }
  // With -w each new version is written beside the file it replaces, so
  // that a rename puts it in place. Messages name the file as the operator
  // knows it, and the temporary file that stands in for it.
  for (size_t i = 0; i < outs.size(); ++i) {
    const configfile& file = cfg.files[i];
    if (run.writeflag == 1 && file.info.readonly) {
      problem = file.path + " is read-only and cannot be replaced; nothing was changed";
      return false;
    }
    std::string folder = run.writeflag == 1 ? folderof(file.target) : ".", why;
    filesystem::handle h = fs.createtemp(folder, outs[i].temp, why);
    if (h == filesystem::nohandle) {
      problem = run.writeflag == 1 ? "cannot write beside " + file.path + " (" + why + ")" : why;
      return false;
    }
    std::string name = run.writeflag == 1 ? "the new " + file.path
                       : i == 0           ? std::string(scratchname)
                                          : "the copy of " + file.path;
    outs[i].out.attach(fs, h, name + " (" + outs[i].temp + ")", run.writeflag == 1);
  }
  std::string why;
  filesystem::handle h = fs.createtemp(".", battemp, why);
  if (h == filesystem::nohandle) {
    problem = why;
    return false;
  }
  bat.attach(fs, h, std::string(batchname) + " (" + battemp + ")");
  return true;
}

bool configrun::flushall() {
  for (output& o : outs)
    if (!o.out.flush()) return writefailed(o.out);
  return bat.flush() || writefailed(bat);
}

std::vector<size_t> configrun::changedfiles() const {
  std::vector<size_t> changed;
  for (size_t i = 0; i < outs.size(); ++i)
    if (outs[i].changed) changed.push_back(i);
  return changed;
}

void configrun::discard() {
  std::string ignored;
  bat.close();
  if (!battemp.empty()) fs.remove(battemp, ignored);
  battemp.clear();
  for (output& o : outs) {
    o.out.close();
    if (!o.temp.empty()) fs.remove(o.temp, ignored);
    o.temp.clear();
  }
}

bool configrun::handle(output& to, std::string_view line) {
  if (!r.seeset(line)) return copy(to, line);
  bool named = run.allflag == 2 && sametag(r.areatag, tag);
  if (run.allflag == 2 && !named) {
    if (!tag.empty() && containsnocase(r.areatag, tag) && suggestions.size() < maxsuggestions)
      suggestions.push_back(r.areatag);
    return copy(to, line);
  }
  if (r.passthru || r.type != basetype::squish) {
    if (named && notsquish.empty())
      notsquish = (r.passthru                     ? std::string("is a pass-through area")
                   : r.type == basetype::unknown ? std::string("is of a kind Morvil does not know")
                                                 : std::string("is a ") + basetypename(r.type) + " area") +
                  ", not a Squish message base";
    return copy(to, line);
  }
  std::string why;
  if (!r.fits(why)) {
    con.report("morvil: " + r.areatag + ": the line is " + why + "; left unchanged");
    if (named && notsquish.empty()) notsquish = "has a line that Squish cannot read whole";
    return copy(to, line);
  }
  bool ask = run.allflag == 0 || (run.allflag == 2 && !found);
  if (ask) {
    if (!flushall()) return false;
    r.showcurrent(con);
    if (!r.newset(con)) {
      escape = true;
      return copy(to, line);
    }
  } else if (run.allflag == 1) {
    r.univset(run.num, run.kep, run.dys);
  } else {
    r.univset(foundlimits[0], foundlimits[1], foundlimits[2]);
  }
  if (run.allflag == 2) {
    if (!found) foundlimits[0] = r.number, foundlimits[1] = r.keep, foundlimits[2] = r.days;
    found = true;
    ++definitions;
  }

  if (!r.arealine(out, why)) {
    con.report("morvil: " + r.areatag + ": the rewritten line would be " + why + "; left unchanged");
    if (!copy(to, line)) return false;
  } else {
    r.sqsetline(batline);
    if (!bat.write(batline)) return writefailed(bat);
    if (!to.out.write(out)) return writefailed(to.out);
    to.changed = to.changed || out != line;
    ++written;
    if (run.applyflag) toapply.push_back({r.areatag, r.areapath, r.number, r.keep, r.days});
  }

  if (run.allflag == 1) {
    whoosh.spinit(con);
  } else if (run.allflag == 0) {
    if (!flushall()) return false;
    con.write(run.writeflag == 1 ? "\nEscape to exit and write bat and config files - any key to continue\n"
                                 : "\nEscape to exit and write bat file - any key to continue...\n");
    escape = con.readkey() == console::escape;
  }
  return true;
}

// Handles one file line by line, and each file it includes at the point of
// its Include line, as Squish reads them. After an early stop the rest is
// copied unchanged.
bool configrun::passfile(size_t file) {
  output& to = outs[file];
  to.visited = true;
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
  while (reader.next(line)) {
    if (includename(line, name)) {
      if (!copy(to, line)) return false;
      // The included file is read afresh below, so the line is kept first.
      size_t next = child < source.children.size() ? source.children[child++] : outs.size();
      if (!escape && next < outs.size() && !outs[next].visited && !passfile(next)) return false;
      continue;
    }
    if (!(escape ? copy(to, line) : handle(to, line))) return false;
  }
  if (reader.failed()) {
    problem = reader.error();
    return false;
  }
  if (!reader.copyrest(to.out)) {
    problem = reader.failed() ? reader.error() : to.out.error();
    return false;
  }
  return true;
}

int configrun::pass() {
  if (!start() || !passfile(0)) return failed(problem);
  return finish();
}

std::string configrun::listof(const std::vector<size_t>& which) const {
  std::string list;
  for (size_t i : which) list += (list.empty() ? "" : ", ") + cfg.files[i].path;
  return list;
}

// Keeps the new versions of the given files in the working folder: the
// main file's as squish.zel, each other one's named after the file with
// the extension .zel, a number added where two would meet. Returns what
// it says of them.
std::string configrun::keepcopies(const std::vector<size_t>& which) {
  std::vector<std::string> used;
  std::string said;
  for (size_t i : which) {
    output& o = outs[i];
    if (i == 0) {
      o.copy = scratchname;
    } else {
      std::string stem = nameof(cfg.files[i].path);
      size_t dot = stem.rfind('.');
      if (dot != std::string::npos && dot > 0) stem.resize(dot);
      o.copy = stem + ".zel";
      for (int n = 2; o.copy == scratchname || std::find(used.begin(), used.end(), o.copy) != used.end(); ++n)
        o.copy = stem + "." + std::to_string(n) + ".zel";
    }
    used.push_back(o.copy);
    std::string why;
    if (keepas(fs, o.temp, o.copy, why)) {
      o.temp.clear();
      said += (said.empty() ? "" : ", ") + std::string("the new ") + cfg.files[i].path + " is in " + o.copy;
    } else {
      said += (said.empty() ? "" : ", ") + std::string("the new ") + cfg.files[i].path +
              " could not be kept (" + why + ")";
    }
  }
  return said;
}

// Puts every changed file's new version in its place: all of them checked
// and backed up first, then renamed one by one.
int configrun::replace(std::vector<std::string>& baks) {
  std::vector<size_t> changed = changedfiles();
  std::string why;
  for (size_t i : changed)
    if (!cfg.unchanged(i, why)) {
      std::string kept = keepcopies(changed);
      discard();
      return fail(con, why + "; nothing was replaced, and " + kept);
    }
  // The backups are made under temporary names first, so that a failure
  // leaves every earlier backup as it was.
  std::vector<std::string> stages;
  for (size_t i : changed) {
    std::string stage;
    if (!stagebackup(fs, cfg.files[i], stage, why)) {
      std::string ignored;
      for (const std::string& s : stages) fs.remove(s, ignored);
      return failed("cannot keep a backup of " + cfg.files[i].path + " (" + why + "); nothing was changed");
    }
    stages.push_back(stage);
  }
  for (size_t n = 0; n < changed.size(); ++n) {
    std::string bak = cfg.files[changed[n]].target + ".bak";
    if (!fs.rename(stages[n], bak, why)) {
      std::string ignored;
      for (size_t m = n; m < stages.size(); ++m) fs.remove(stages[m], ignored);
      return failed("cannot keep a backup of " + cfg.files[changed[n]].path + " (" + why + ")" +
                    (n > 0 ? "; backups were refreshed for " + listof({changed.begin(), changed.begin() + long(n)})
                           : "; nothing was changed"));
    }
    baks.push_back(cfg.files[changed[n]].bak);
  }
  for (size_t n = 0; n < changed.size(); ++n) {
    size_t i = changed[n];
    cfg.release(i);
    if (!fs.rename(outs[i].temp, cfg.files[i].target, why)) {
      std::vector<size_t> done(changed.begin(), changed.begin() + long(n)), left(changed.begin() + long(n), changed.end());
      std::string kept = keepcopies(left);
      discard();
      return fail(con, "cannot replace " + cfg.files[i].path + " (" + why + "); " +
                           (done.empty() ? std::string("nothing was replaced") : listof(done) + " was replaced") +
                           "; " + listof(left) + " still hold" + (left.size() == 1 ? "s" : "") +
                           " the old content; " + kept);
    }
    outs[i].temp.clear();
    fs.syncfolder(folderof(cfg.files[i].target), why);
  }
  return exitok;
}

int configrun::finish() {
  bool changes = false;
  for (size_t i = 0; i < outs.size(); ++i) {
    output& o = outs[i];
    changes = changes || o.changed;
    if (run.writeflag == 1 && o.changed && (!o.out.copyattributes(cfg.files[i].info) || !o.out.sync()))
      return failed(o.out.error());
    if (!o.out.close()) return failed(o.out.error());
  }
  if (!bat.close()) return failed(bat.error());

  // Everything is published in one go that no interrupt can cut short.
  holdinterrupts();
  struct release {
    ~release() { releaseinterrupts(); }
  } held;
  std::vector<std::string> baks;
  if (run.writeflag == 1 && changes) {
    int status = replace(baks);
    if (status != exitok) return status;
  }
  std::string why;
  if (written > 0) {
    if (!fs.rename(battemp, batchname, why)) {
      discard();
      return fail(con, why + (baks.empty() ? "" : "; " + listof(changedfiles()) + " was replaced"));
    }
    battemp.clear();
  }
  std::vector<size_t> copies;
  if (run.secretflag == 1 && run.writeflag != 1) {
    for (size_t i = 0; i < outs.size(); ++i)
      if (i == 0 || outs[i].changed) copies.push_back(i);
    std::string kept = keepcopies(copies);
    for (size_t i : copies)
      if (!outs[i].temp.empty()) {
        discard();
        return fail(con, kept + (written > 0 ? std::string("; ") + batchname + " was written" : ""));
      }
  }
  discard();

  if (run.allflag == 2 && !found && !escape) {
    con.write("\n\nAreaTag:  " + upper(run.tag));
    if (!notsquish.empty()) {
      con.write(" " + notsquish + "; Morvil leaves it alone.\n\n");
      return exitnotfound;
    }
    con.write(" was NOT found.\nplease check your " + run.cfgpath + ".  Thankyou....\n\n");
    if (!suggestions.empty()) {
      std::string list = "Tags that contain " + upper(run.tag) + ":";
      for (const std::string& s : suggestions) list += " " + s;
      con.write(list + "\n\n");
    }
    return exitnotfound;
  }
  bool allset = applybases();
  closingtext(baks);
  return allset ? exitok : exitfailed;
}

bool configrun::applybases() {
  if (!run.applyflag) return true;
  int set = 0;
  std::string folder = folderof(run.cfgpath);
  for (const setting& area : toapply) {
    std::string sqd = findbase(fs, area.path, folder), why;
    baseheader was;
    basestate state = sqd.empty() ? basestate::missing : setbase(fs, sqd, area.number, area.keep, area.days, was, why);
    applied += area.tag + ": ";
    if (state == basestate::ok) {
      ++set;
      applied += std::to_string(area.number) + " " + std::to_string(area.keep) + " " + std::to_string(area.days) +
                 " (was " + std::to_string(was.number) + " " + std::to_string(was.keep) + " " +
                 std::to_string(was.days) + ")\n";
    } else {
      applied += std::string(basestatename(state)) + (state == basestate::ioerror && !why.empty() ? " (" + why + ")" : "") + "\n";
    }
  }
  applied += "Bases set: " + std::to_string(set) + "\n";
  return set == static_cast<int>(toapply.size());
}

void configrun::closingtext(const std::vector<std::string>& baks) {
  con.write("\n\n................Thankyou for Using Morvil................\n");
  con.write("Run SETSQ.BAT to reset the *.sqd files for selected areas\n");
  if (definitions > 1)
    con.write(upper(run.tag) + " is defined on " + std::to_string(definitions) + " lines; all of them were changed\n");
  for (size_t n = 0; n < baks.size(); ++n)
    con.write((n == 0 && outs[0].changed ? std::string("The previous configuration is kept in ")
                                         : "A previous version is kept in ") +
              baks[n] + "\n");
  for (size_t i = 1; i < outs.size(); ++i)
    if (!outs[i].copy.empty()) con.write("The new " + cfg.files[i].path + " is kept as " + outs[i].copy + "\n");
  con.write(applied + "\n");
}

}  // namespace

void help(console& con) {
  con.write(std::string("\n\n\n") + "MORVIL v1.0 by the Morvil project - a Squishing Utility\n\n" +
            "Use one of these formats:\n\n" +
            "   Syntax:   Morvil squish.cfg\n" +
            "   Syntax:   Morvil x:\\pathto\\squish.cfg\n" +
            "   Syntax:   Morvil squish.cfg all\n" +
            "   Syntax:   Morvil squish.cfg AREATAG -w\n\n" +
            "Adding '-w' to any of the above will result in\n" +
            "changes to your squish.cfg file reflecting those\n" +
            "requested via the various prompts - see morvil.txt\n" +
            "for detailed information...........\n\n\n\n");
}

bool settle(const std::vector<std::string>& all, runsettings& run) {
  std::vector<std::string> args;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0 && all[i] == "--list") {
      run.listflag = true;
    } else if (i > 0 && all[i] == "--apply") {
      run.applyflag = true;
    } else {
      args.push_back(all[i]);
    }
  }
  if (run.listflag && (args.size() != 1 || run.applyflag)) return false;
  if (args.empty() || args.size() > 3) return false;
  run.cfgpath = args[0];
  if (args.size() >= 2) {
    const std::string& mode = args[1];
    if (mode.size() < 2) return false;
    if (char option = optionof(mode)) {
      setoption(option, run);
    } else if (lower(mode) == "all") {
      run.allflag = 1;
    } else if (mode[0] == '-') {
      return false;
    } else {
      run.allflag = 2;
      run.tag = mode;
    }
  }
  if (args.size() == 3) {
    char option = optionof(args[2]);
    if (!option) return false;
    setoption(option, run);
  }
  return true;
}

bool getuniv(console& con, int areact, runsettings& run) {
  run.allflag = 1;
  con.write(" \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\n");
  con.write("Number: ");
  bool ok = readuniv(con, maxnumber, run.num);
  con.write("  Keep: ");
  ok = ok && readuniv(con, maxnumber, run.kep);
  con.write("  Days: ");
  ok = ok && readuniv(con, maxdays, run.dys);
  con.write("\n");
  if (ok) con.write("Resetting for " + std::to_string(areact) + "  frigging areas.....");
  return ok;
}

namespace {

// Reads one file and the files it includes, in the order Squish reads
// them, opening the included ones into cfg as they are met; counts the
// area lines, the spinner turning, and hands each line to each when given.
struct counting {
  console& con;
  filesystem& fs;
  configfiles& cfg;
  std::function<void(std::string_view)> each;
  swirly whoosh;
  int counter = 1;
  std::vector<size_t> chain;  // the files being read, the main one first

  bool file(size_t i, std::string& why) {
    chain.push_back(i);
    dosreader reader;
    reader.attach(fs, cfg.files[i].h, cfg.files[i].path);
    std::string_view line;
    std::string name;
    for (int lineno = 1; reader.next(line); ++lineno) {
      if (each) {
        each(line);
      } else {
        whoosh.spinit(con);
        con.pause(1);
      }
      if (line[0] != ';' && containsnocase(line, "echoarea")) ++counter;
      if (!includename(line, name)) continue;
      size_t known = cfg.files.size();
      long k = cfg.include(i, name, lineno, chain, why);
      if (k < 0 || (static_cast<size_t>(k) >= known && !file(static_cast<size_t>(k), why))) return false;
    }
    if (reader.failed()) {
      why = reader.error();
      return false;
    }
    chain.pop_back();
    return true;
  }
};

}  // namespace

int countarea(console& con, configfiles& cfg, std::string& why) {
  counting count{con, cfg.fsys(), cfg, nullptr, swirly(), 1, {}};
  if (!count.file(0, why)) return 0;
  con.write(" \n\n");
  return count.counter;
}

int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg) {
  // The run's own files are published under these names; neither may be
  // a file of the configuration.
  for (const char* name : {scratchname, batchname}) {
    fileinfo info;
    std::string ignored;
    if (!fs.status(name, info, ignored)) continue;
    for (const configfile& file : cfg.files)
      if (info.samefile(file.info))
        return fail(con, file.path + ": is the file morvil writes as " + name + "; run morvil elsewhere");
  }
  configrun pass(con, fs, run, cfg);
  return pass.pass();
}

namespace {

// A table whose columns line up: text columns to the left, numbers to the
// right, no blanks at the ends of its lines.
class table {
 public:
  explicit table(std::vector<bool> right) : right(std::move(right)) {}
  void add(std::vector<std::string> row) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], row[c].size());
    }
    rows.push_back(std::move(row));
  }
  std::string text() const {
    std::string all;
    for (const auto& row : rows) {
      std::string line;
      for (size_t c = 0; c < row.size(); ++c) {
        std::string pad(widths[c] - row[c].size(), ' ');
        line += (c > 0 ? "  " : "") + (right[c] ? pad + row[c] : row[c] + pad);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      all += line + "\n";
    }
    return all;
  }

 private:
  std::vector<bool> right;
  std::vector<size_t> widths;
  std::vector<std::vector<std::string>> rows;
};

std::string number(uint64_t value) { return std::to_string(value); }

}  // namespace

int listareas(console& con, filesystem& fs, const runsettings& run) {
  configfiles cfg(fs, false);
  std::string why;
  if (!cfg.openmain(run.cfgpath, why)) return notfound(con, why);
  table rows({false, false, true, true, true, false, true, true, true, true, true});
  rows.add({"Tag", "Type", "Number", "Keep", "Days", "Base", "Number", "Keep", "Days", "Messages", "Bytes"});
  std::string folder = folderof(run.cfgpath);
  uint64_t areas = 0, squish = 0, found = 0, messages = 0, bytes = 0, differ = 0;
  sqcfg r;
  counting walk{con, fs, cfg, [&](std::string_view line) {
                  if (!r.seeset(line)) return;
                  ++areas;
                  bool isquish = !r.passthru && r.type == basetype::squish;
                  std::string type = r.passthru ? "pass-through" : basetypename(r.type);
                  if (!isquish) {
                    rows.add({r.areatag, type, "-", "-", "-"});
                    return;
                  }
                  ++squish;
                  std::vector<std::string> row = {r.areatag, type, number(r.number), number(r.keep), number(r.days)};
                  baseheader base;
                  std::string sqd = findbase(fs, r.areapath, folder);
                  basestate state = sqd.empty() ? basestate::missing : readbase(fs, sqd, base);
                  if (state != basestate::ok) {
                    row.push_back(basestatename(state));
                  } else {
                    ++found;
                    messages += base.messages;
                    bytes += base.bytes;
                    bool same = base.number == r.number && base.keep == r.keep && base.days == r.days;
                    differ += same ? 0 : 1;
                    row.insert(row.end(), {same ? "found" : "DIFFERS", number(base.number), number(base.keep),
                                           number(base.days), number(base.messages), number(base.bytes)});
                  }
                  rows.add(row);
                },
                swirly(), 1, {}};
  if (!walk.file(0, why)) return fail(con, why);
  con.write(rows.text());
  con.write("\n" + number(areas) + " areas, " + number(squish) + " Squish areas, " + number(found) +
            " bases found, " + number(messages) + " messages, " + number(bytes) + " bytes\n");
  if (differ > 0) con.write("DIFFERS: the base holds other limits than the configuration gives\n");
  return exitok;
}

int morvil(console& con, filesystem& fs, const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--help") {
    help(con);
    return exitok;
  }
  if (args.size() == 1 && args[0] == "--version") {
    con.write(std::string(titleline) + "\n");
    return exitok;
  }

  runsettings run;
  if (!settle(args, run)) {
    con.clearscreen();
    help(con);
    return exitusage;
  }
  if (run.listflag) return listareas(con, fs, run);
  con.clearscreen();
  con.write(titleblock() + "\nReading " + run.cfgpath + "  ");
  configfiles cfg(fs);
  std::string why;
  if (!cfg.openmain(run.cfgpath, why)) return notfound(con, why);

  // One editor at a time, for the configuration and for the working
  // folder's setsq.bat and squish.zel.
  bool busy = false;
  if (!cfg.lockmain(busy, why))
    return fail(con, busy ? run.cfgpath + " is being edited by another morvil"
                          : "cannot lock " + run.cfgpath + " (" + why + ")");
  struct folderlock {
    filesystem& fs;
    filesystem::handle h;
    ~folderlock() {
      if (h != filesystem::nohandle) fs.unlock(h);
    }
  } folder{fs, fs.lock(".", busy, why)};
  if (folder.h == filesystem::nohandle)
    return fail(con, busy ? std::string("another morvil is writing setsq.bat and squish.zel in this folder")
                          : "cannot lock the working folder (" + why + ")");

  int areact = countarea(con, cfg, why);
  if (areact == 0) return fail(con, why);

  if (run.allflag == 1 && !getuniv(con, areact, run)) {
    con.report(
        "morvil: all needs three numbers, Number Keep Days, each from 0 (which removes the limit) "
        "to 4294967294, Days to 65534; nothing was changed");
    return exitusage;
  }
  return configpass(con, fs, run, cfg);
}
