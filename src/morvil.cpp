#include "morvil.h"

#include "console.h"
#include "dostext.h"
#include "process.h"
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

// One pass over the configuration: the new configuration and the batch go
// into temporary files of this run, published by finish().
class configrun {
 public:
  configrun(console& c, filesystem& f, const runsettings& r, configfile& config)
      : con(c), fs(f), run(r), cfg(config), tag(lower(r.tag)) {}
  ~configrun() { discard(); }

  int pass();

 private:
  bool start();
  bool handle(std::string_view line);
  bool copy(std::string_view line) { return zel.write(line) || writefailed(); }
  bool writefailed() {
    problem = !zel.error().empty() ? zel.error() : bat.error();
    return false;
  }
  int finish();
  bool backup(std::string& bak, std::string& why);
  bool keepscratch(std::string& why);
  void closingtext(const std::string& bak);
  int failed(const std::string& why) {
    discard();
    return fail(con, why);
  }
  // Removes the run's temporary files.
  void discard();

  console& con;
  filesystem& fs;
  const runsettings& run;
  configfile& cfg;
  std::string tag;  // lower case

  dosreader reader;
  doswriter zel, bat;
  std::string zeltemp, battemp;
  std::string problem;  // why the pass stopped

  sqcfg r;          // one record serves every area in turn
  std::string out, batline;  // and one rewritten line and SQSET line
  swirly whoosh;
  bool escape = false;
  bool changed = false;  // the new configuration differs from the old
  int written = 0;       // areas written to the batch
  // The single-area mode: the limits of the first definition of the tag,
  // how many lines define it, and why it was not handled.
  bool found = false;
  uint32_t foundlimits[3] = {0, 0, 0};
  int definitions = 0;
  std::string notsquish;
  std::vector<std::string> suggestions;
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
  // With -w the new configuration is written beside the one it replaces, so
  // that a rename puts it in place.
  std::string folder = run.writeflag == 1 ? folderof(cfg.target) : ".";
  std::string why;
  filesystem::handle h = fs.createtemp(folder, zeltemp, why);
  if (h == filesystem::nohandle) {
    problem = run.writeflag == 1 ? "cannot write beside " + cfg.path + " (" + why + ")" : why;
    return false;
  }
  // Messages name the file as the operator knows it, and the temporary
  // file that stands in for it until the end.
  zel.attach(fs, h, (run.writeflag == 1 ? "the new " + cfg.path : std::string(scratchname)) + " (" + zeltemp + ")");
  h = fs.createtemp(".", battemp, why);
  if (h == filesystem::nohandle) {
    problem = why;
    return false;
  }
  bat.attach(fs, h, std::string(batchname) + " (" + battemp + ")");
  reader.attach(fs, cfg.h, cfg.path);
  return true;
}

void configrun::discard() {
  std::string ignored;
  zel.close();
  bat.close();
  for (std::string* temp : {&zeltemp, &battemp}) {
    if (!temp->empty()) fs.remove(*temp, ignored);
    temp->clear();
  }
}

bool configrun::handle(std::string_view line) {
  if (!r.seeset(line)) return copy(line);
  bool named = run.allflag == 2 && sametag(r.areatag, tag);
  if (run.allflag == 2 && !named) {
    if (!tag.empty() && containsnocase(r.areatag, tag) && suggestions.size() < maxsuggestions)
      suggestions.push_back(r.areatag);
    return copy(line);
  }
  if (r.passthru || r.type != basetype::squish) {
    if (named && notsquish.empty())
      notsquish = r.passthru ? "is a pass-through area" : std::string("is a ") + basetypename(r.type) + " area";
    return copy(line);
  }
  std::string why;
  if (!r.fits(why)) {
    con.report("morvil: " + r.areatag + ": the line is " + why + "; left unchanged");
    return copy(line);
  }
  bool ask = run.allflag == 0 || (run.allflag == 2 && !found);
  if (ask) {
    if (!zel.flush() || !bat.flush()) return writefailed();
    r.showcurrent(con);
    if (!r.newset(con)) {
      escape = true;
      return copy(line);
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
    if (!copy(line)) return false;
  } else {
    r.sqsetline(batline);
    if (!bat.write(batline) || !zel.write(out)) return writefailed();
    changed = changed || out != line;
    ++written;
  }

  if (run.allflag == 1) {
    whoosh.spinit(con);
  } else if (run.allflag == 0) {
    if (!zel.flush() || !bat.flush()) return writefailed();
    con.write(run.writeflag == 1 ? "\nEscape to exit and write bat and config files - any key to continue\n"
                                 : "\nEscape to exit and write bat file - any key to continue...\n");
    escape = con.readkey() == console::escape;
  }
  return true;
}

int configrun::pass() {
  if (!start()) return failed(problem);
  std::string_view line;
  while (!escape && reader.next(line))
    if (!handle(line)) return failed(problem);
  // After an early stop the rest of the configuration is copied unchanged.
  while (reader.next(line))
    if (!copy(line)) return failed(problem);
  if (!reader.copyrest(zel) && !reader.failed()) return failed(zel.error());
  if (reader.failed()) return failed(reader.error());
  return finish();
}

// Keeps the old configuration as its own name with .bak added, beside the
// file itself: a second name for it where the system allows one, which
// keeps its bytes and permission bits exactly, else a copy.
bool configrun::backup(std::string& bak, std::string& why) {
  bak = cfg.target + ".bak";
  std::string temp, ignored;
  if (!fs.link(cfg.target, folderof(cfg.target), temp, ignored)) {
    filesystem::handle h = fs.createtemp(folderof(cfg.target), temp, why);
    if (h == filesystem::nohandle) return false;
    doswriter copy;
    copy.attach(fs, h, temp);
    bool ok = fs.rewind(cfg.h, why);
    if (!ok) why = cfg.path + ": read error: " + why;
    char raw[1 << 16];
    while (ok) {
      long n = fs.read(cfg.h, raw, sizeof raw, why);
      if (n == 0) break;
      if (n < 0) why = cfg.path + ": read error: " + why;
      ok = n > 0 && copy.writeall(raw, static_cast<size_t>(n));
      if (n > 0 && !ok) why = copy.error();
    }
    if (ok && !(copy.copyattributes(cfg.info) && copy.sync() && copy.close())) ok = false, why = copy.error();
    copy.close();
    if (!ok) {
      fs.remove(temp, ignored);
      return false;
    }
  }
  if (!fs.rename(temp, bak, why)) {
    fs.remove(temp, ignored);
    return false;
  }
  return true;
}

// Puts the new configuration where the operator finds it, as squish.zel in
// the working folder, when it could not replace the configuration.
bool configrun::keepscratch(std::string& why) {
  if (fs.rename(zeltemp, scratchname, why)) {
    zeltemp.clear();
    return true;
  }
  // Another file system: copy it over.
  std::string temp, ignored;
  filesystem::handle in = fs.openread(zeltemp, why);
  if (in == filesystem::nohandle) return false;
  filesystem::handle out = fs.createtemp(".", temp, why);
  if (out == filesystem::nohandle) {
    fs.close(in, ignored);
    return false;
  }
  doswriter copy;
  copy.attach(fs, out, temp);
  dosreader from;
  from.attach(fs, in, zeltemp);
  std::string line;
  while (from.next(line) && copy.write(line)) {
  }
  bool ok = !from.failed() && from.copyrest(copy) && copy.close();
  fs.close(in, ignored);
  if (ok && fs.rename(temp, scratchname, why)) return true;
  why = from.failed() ? from.error() : !copy.error().empty() ? copy.error() : why;
  fs.remove(temp, ignored);
  return false;
}

int configrun::finish() {
  std::string why, bak;
  if (run.writeflag == 1 && changed) {
    if (!zel.copyattributes(cfg.info) || !zel.sync()) return failed(zel.error());
  }
  if (!zel.close() || !bat.close()) {
    writefailed();
    return failed(problem);
  }

  // Everything is published in one go that no interrupt can cut short.
  holdinterrupts();
  struct release {
    ~release() { releaseinterrupts(); }
  } held;
  if (run.writeflag == 1 && changed) {
    fileinfo now;
    if (!fs.status(cfg.target, now, why) || !now.unchanged(cfg.info)) {
      std::string kept;
      bool saved = keepscratch(kept);
      discard();
      return fail(con, cfg.path + " changed while morvil ran; it was not replaced, " +
                           (saved ? std::string("and the new configuration is in ") + scratchname
                                  : "and the new configuration could not be kept (" + kept + ")"));
    }
    if (!backup(bak, why)) return failed("cannot keep a backup of " + cfg.path + " (" + why + "); nothing was changed");
    if (!fs.rename(zeltemp, cfg.target, why)) {
      std::string kept;
      bool saved = keepscratch(kept);
      discard();
      return fail(con, "cannot replace " + cfg.path + " (" + why + "); it is unchanged, " + bak +
                           " now holds the same, and " +
                           (saved ? std::string("the new configuration is in ") + scratchname
                                  : "the new configuration could not be kept (" + kept + ")"));
    }
    zeltemp.clear();
    fs.syncfolder(folderof(cfg.target), why);
  }
  if (written > 0) {
    if (!fs.rename(battemp, batchname, why)) {
      discard();
      return fail(con, why + (run.writeflag == 1 && changed ? "; " + cfg.path + " was replaced" : ""));
    }
    battemp.clear();
  }
  if (run.secretflag == 1 && run.writeflag != 1) {
    if (!fs.rename(zeltemp, scratchname, why)) {
      discard();
      return fail(con, why + (written > 0 ? std::string("; ") + batchname + " was written" : ""));
    }
    zeltemp.clear();
  }
  discard();

  if (run.allflag == 2 && !found && !escape) {
    con.write("\n\nAreaTag:  " + upper(run.tag));
    if (!notsquish.empty()) {
      con.write(" " + notsquish + ", not a Squish message base; Morvil leaves it alone.\n\n");
      return exitnotfound;
    }
    con.write(" was NOT found.\nplease check your " + cfg.path + ".  Thankyou....\n\n");
    if (!suggestions.empty()) {
      std::string list = "Tags that contain " + upper(run.tag) + ":";
      for (const std::string& s : suggestions) list += " " + s;
      con.write(list + "\n\n");
    }
    return exitnotfound;
  }
  closingtext(bak);
  return exitok;
}

void configrun::closingtext(const std::string& bak) {
  con.write("\n\n................Thankyou for Using Morvil................\n");
  con.write("Run SETSQ.BAT to reset the *.sqd files for selected areas\n");
  if (definitions > 1)
    con.write(upper(run.tag) + " is defined on " + std::to_string(definitions) + " lines; all of them were changed\n");
  if (!bak.empty()) con.write("The previous configuration is kept in " + bak + "\n");
  con.write("\n");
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

bool settle(const std::vector<std::string>& args, runsettings& run) {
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

int countarea(console& con, dosreader& cfg) {
  swirly whoosh;
  int counter = 1;
  std::string_view line;
  while (cfg.next(line)) {
    whoosh.spinit(con);
    con.pause(1);
    if (line[0] != ';' && containsnocase(line, "echoarea")) ++counter;
  }
  if (cfg.failed()) return 0;
  con.write(" \n\n");
  return counter;
}

bool opencfg(filesystem& fs, const std::string& path, configfile& cfg, std::string& why) {
  cfg.path = path;
  fileinfo info;
  if (!fs.status(path, info, why)) return false;
  // A device or a FIFO would hang the run or be replaced by a plain file.
  if (!info.regular) {
    why = path + ": not a regular file";
    return false;
  }
  cfg.h = fs.openread(path, why);
  if (cfg.h == filesystem::nohandle) return false;
  std::string ignored;
  if (!fs.status(cfg.h, cfg.info, why) || !cfg.info.regular || !fs.resolve(path, cfg.target, why)) {
    if (why.empty() || !cfg.info.regular) why = path + ": not a regular file";
    fs.close(cfg.h, ignored);
    cfg.h = filesystem::nohandle;
    return false;
  }
  return true;
}

int configpass(console& con, filesystem& fs, const runsettings& run, configfile& cfg) {
  // The run's own files are published under these names; neither may be
  // the configuration itself.
  for (const char* name : {scratchname, batchname}) {
    fileinfo info;
    std::string ignored;
    if (fs.status(name, info, ignored) && info.samefile(cfg.info))
      return fail(con, cfg.path + ": is the file morvil writes as " + name + "; run morvil elsewhere");
  }
  configrun pass(con, fs, run, cfg);
  return pass.pass();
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

  con.clearscreen();
  runsettings run;
  if (!settle(args, run)) {
    help(con);
    return exitusage;
  }
  con.write(titleblock() + "\nReading " + run.cfgpath + "  ");
  configfile cfg;
  std::string why;
  if (!opencfg(fs, run.cfgpath, cfg, why)) {
    con.write("FILE NOT FOUND\n\n");
    help(con);
    con.report("morvil: " + why);
    return exitusage;
  }
  struct closer {
    filesystem& fs;
    configfile& cfg;
    filesystem::handle folder = filesystem::nohandle;
    ~closer() {
      std::string ignored;
      if (folder != filesystem::nohandle) fs.unlock(folder);
      fs.close(cfg.h, ignored);
    }
  } held{fs, cfg};

  // One editor at a time, for the configuration and for the working
  // folder's setsq.bat and squish.zel.
  bool busy = false;
  if (!fs.lock(cfg.h, busy, why))
    return fail(con, busy ? run.cfgpath + " is being edited by another morvil"
                          : "cannot lock " + run.cfgpath + " (" + why + ")");
  held.folder = fs.lock(".", busy, why);
  if (held.folder == filesystem::nohandle)
    return fail(con, busy ? std::string("another morvil is writing setsq.bat and squish.zel in this folder")
                          : "cannot lock the working folder (" + why + ")");

  dosreader counter;
  counter.attach(fs, cfg.h, run.cfgpath);
  int areact = countarea(con, counter);
  if (counter.failed()) return fail(con, counter.error());
  if (!fs.rewind(cfg.h, why)) return fail(con, run.cfgpath + ": read error: " + why);

  if (run.allflag == 1 && !getuniv(con, areact, run)) {
    con.report(
        "morvil: all needs three numbers, Number Keep Days, each from 0 (which removes the limit) "
        "to 4294967294, Days to 65534; nothing was changed");
    return exitusage;
  }
  return configpass(con, fs, run, cfg);
}
