#include "walk.h"

#include <algorithm>
#include <set>

#include "cfgfiles.h"
#include "console.h"
#include "dostext.h"
#include "settings.h"
#include "sqcfg.h"
#include "text.h"

bool mayinclude(std::string_view line) {
  char c = line.empty() ? 0 : line[0];
  return c == 'i' || c == 'I' || isblank(c) || c == '\b';
}

bool startreading(configfiles& cfg, size_t i, dosreader& reader, std::string& why) {
  const configfile& file = cfg.files[i];
  if (!cfg.fsys().rewind(file.h, why)) {
    why = file.path + ": read error: " + why;
    return false;
  }
  reader.attach(cfg.fsys(), file.h, file.path);
  reader.piecesof(squishpiece);
  return true;
}

bool mayotherkind(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (isblank(line[i]) || line[i] == '\b')) ++i;
  char c = i < line.size() ? lower(line[i]) : 0;
  return c == 'n' || c == 'b' || c == 'd';
}

configwalk::configwalk(console& c, configfiles& config, bool spin) : con(c), cfg(config), spinning(spin) {}

bool configwalk::file(size_t i, std::string& why) {
  if (visits.size() < cfg.files.size()) visits.resize(cfg.files.size(), 0);
  const unsigned visit = visits[i]++;
  chain.push_back(i);
  // A file is read again at each Include line that names it, from its
  // start; its bytes are kept for the change check at the first.
  dosreader reader;
  if ((visit == 0 && !cfg.keep(i, why)) || !startreading(cfg, i, reader, why)) return false;
  if (tags) {
    // The filter is sized when the first area line is met, for the files
    // opened by then: those included before it count.
    uint64_t bytes = 0;
    for (const configfile& f : cfg.files) bytes += f.info.size;
    tags->expect(bytes);
  }
  std::string_view line, nexttag;
  const char* nextline = nullptr;  // where the line of nexttag begins
  uint64_t nexthash = 0;
  std::string name;
  size_t child = 0;
  const bool animated = spinning && con.animated();
  for (int lineno = 1; reader.next(line); lineno += reader.lineends()) {
    // Once the pauses are spent the spinner turns less often: each frame
    // is a call to the console, slow on some.
    if (animated && (paused < maxpause || ++unpaused % laterturns == 0)) {
      whoosh.spinit(con);
      if (paused < maxpause) con.pause(1), ++paused;
    }
    bool comment = line[0] == ';';
    // Most lines that hold the word begin with it.
    bool counts = !comment && (isechoarea(line, 0) || containsnocase(line, "echoarea"));
    bool include = mayinclude(line) && includename(line, name);
    if (counts) ++counter;
    if (tags && !comment && (counts || mayotherkind(line))) {
      const lineplace where{i, reader.where(), visit};
      // The tag of a line of the common shape was found, and its hash
      // taken, when the line before it ended; a piece of a longer line may
      // end inside what was found.
      std::string_view tag;
      bool seen = false;
      if (line.data() == nextline && !reader.piece()) {
        seen = tags->see(nexttag, where, nexthash);
      } else if (areatagof(line, tag)) {
        seen = tags->see(tag, where);
      }
      if (seen && reading.seeset(line)) tags->add(reading);
    }
    // The next line's part of the filter is fetched while this one is
    // done with.
    nextline = nullptr;
    std::string_view rest = reader.ahead();
    if (tags && commontag(rest, nexttag)) {
      nextline = rest.data();
      nexthash = tags->fetch(nexttag);
    }
    if (!include) continue;
    // The files an Include line names are opened at the file's first
    // reading; a later one follows them in the same order.
    size_t k = 0;
    if (visit == 0 && !cfg.include(i, name, lineno, chain, k, why)) return false;
    if (visit > 0) k = child < cfg.files[i].children.size() ? cfg.files[i].children[child] : cfg.files.size();
    ++child;
    if (k < visits.size() && visits[k] > 0) {
      reread += std::max<uint64_t>(cfg.files[k].info.size, 4096);
      if (reread > mostreread) {
        why = cfg.files[k].path + " (included by " + cfg.files[i].path + " line " + std::to_string(lineno) +
              "): the Include lines read the files again more than 256 MiB in all";
        return false;
      }
    }
    if (k < cfg.files.size() && !file(k, why)) return false;
  }
  if (reader.failed()) {
    why = reader.error();
    return false;
  }
  chain.pop_back();
  return true;
}

namespace {

// Reads file i again, and the files it includes where their Include lines
// stand, each at every Include line that names it, and hands each line
// but the Include lines to each, with its place. visits counts the
// readings of each file.
bool readagain(configfiles& cfg, size_t i, const linehandler& each, std::vector<unsigned>& visits, std::string& why) {
  const unsigned visit = visits[i]++;
  const configfile& source = cfg.files[i];
  dosreader reader;
  if (!startreading(cfg, i, reader, why)) return false;
  std::string_view line;
  std::string name;
  size_t child = 0;
  while (reader.next(line)) {
    if (mayinclude(line) && includename(line, name)) {
      size_t next = child < source.children.size() ? source.children[child++] : visits.size();
      if (next < visits.size() && !readagain(cfg, next, each, visits, why)) return false;
    } else {
      each(line, lineplace{i, reader.where(), visit}, reader.piece());
    }
  }
  if (!reader.failed()) return true;
  why = reader.error();
  return false;
}

}  // namespace

bool readlines(configfiles& cfg, const linehandler& each, std::string& why) {
  std::vector<unsigned> visits(cfg.files.size(), 0);
  return readagain(cfg, 0, each, visits, why);
}

bool countarea(console& con, configfiles& cfg, int& areact, std::string& why, areatags* tags) {
  configwalk count(con, cfg);
  count.tags = tags;
  if (!count.file(0, why)) return false;
  if (tags) tags->settle();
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
  auto each = [&](std::string_view line, lineplace where, bool piece) {
    // A pattern takes EchoArea lines that Squish reads whole only; the
    // others count in their tag's reading.
    if (r.seeset(line) && tagmatches(pattern, r.areatag) && tags.of(r, where).squish() &&
        r.kind == areakind::echo && !piece && r.fits(toolong) && seen.insert(lower(r.areatag)).second)
      group.push_back(r.areatag);
  };
  return readlines(cfg, each, why);
}
