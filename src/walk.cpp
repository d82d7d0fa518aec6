#include "walk.h"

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

namespace {

// An Include name is followed past the cut up to this length, beyond what
// any system opens.
const size_t maxname = 32768;

// Whether the name of the Include line head runs on past the head: a head
// one character shorter then gives another name.
bool nameruns(std::string_view head, const std::string& name) {
  std::string shorter;
  return !includename(head.substr(0, head.size() - 1), shorter) || shorter != name;
}

// Reads the rest of a cut line piece by piece, holding none of it: sets
// found when it holds "echoarea" in any case, also across two pieces,
// continues name while name runs on (when name is given), and feeds scan
// (when given) until it knows the line's kind and tag, and on to the end
// when whole is set then. known is called each time scan has been fed.
// False on a read error.
bool readrest(dosreader& reader, std::string_view head, bool& found, std::string* name, linescan* scan,
              const std::function<void()>& known, const bool& whole) {
  const size_t keep = 7;  // one less than "echoarea"
  std::string tail(head.substr(head.size() - std::min(head.size(), keep)));
  for (std::string_view piece; reader.more(piece);) {
    if (scan && (!scan->known() || whole)) {
      scan->feed(piece);
      known();
    }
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

configwalk::configwalk(console& c, configfiles& config, bool spin) : con(c), cfg(config), spinning(spin) {}

bool configwalk::file(size_t i, std::string& why) {
  chain.push_back(i);
  if (!cfg.keep(i, why)) return false;
  if (tags) {
    // The filter is sized when the first area line is met, for the files
    // opened by then: those included before it count.
    uint64_t bytes = 0;
    for (const configfile& f : cfg.files) bytes += f.info.size;
    tags->expect(bytes);
  }
  dosreader reader;
  reader.attach(cfg.fsys(), cfg.files[i].h, cfg.files[i].path);
  reader.cutat(cutlength);
  std::string_view line, nexttag;
  const char* nextline = nullptr;  // where the line of nexttag begins
  uint64_t nexthash = 0;
  std::string name;
  const bool animated = spinning && con.animated();
  for (int lineno = 1; reader.next(line); ++lineno) {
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
    lineplace where{i, reader.where()};
    if (reader.cut()) {
      // The rest of the line overwrites its start.
      bool found = comment || counts;
      linescan scan;
      scan.feed(line);
      // Once its tag is known, a line whose tag is kept is read to its end
      // for the reading that tags merges.
      bool asked = false, whole = false;
      auto known = [&]() {
        if (asked || !tags || !scan.known()) return;
        asked = true;
        whole = scan.isarea() && tags->see(scan.tag, where);
      };
      known();
      if (!readrest(reader, line, found, include && nameruns(line, name) ? &name : nullptr, tags ? &scan : nullptr,
                    known, whole))
        break;
      scan.finish();
      known();
      counts = !comment && found;
      if (counts) ++counter;
      if (whole) tags->add(scan);
    } else if (counts) {
      ++counter;
      // The tag of a line of the common shape was found, and its hash
      // taken, when the line before it ended.
      std::string_view tag;
      bool seen = false;
      if (tags && line.data() == nextline) {
        seen = tags->see(nexttag, where, nexthash);
      } else if (tags && areatagof(line, tag)) {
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
// and hands each line but the Include lines to each, with its place. A
// line too long to hold goes to eachcut with the reader of its rest, when
// eachcut is given, and is passed over otherwise.
bool readagain(configfiles& cfg, size_t i, const linehandler& each, std::vector<bool>& visited, std::string& why,
               const cutlinehandler& eachcut) {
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
      if (eachcut) eachcut(line, reader, lineplace{i, reader.where()});
    } else {
      each(line, lineplace{i, reader.where()});
    }
  }
  if (!reader.failed()) return true;
  why = reader.error();
  return false;
}

}  // namespace

bool readlines(configfiles& cfg, const linehandler& each, std::string& why, const cutlinehandler& eachcut) {
  std::vector<bool> visited(cfg.files.size(), false);
  return readagain(cfg, 0, each, visited, why, eachcut);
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
  auto each = [&](std::string_view line, lineplace where) {
    if (r.seeset(line) && tagmatches(pattern, r.areatag) && tags.of(r, where).squish() && r.fits(toolong) &&
        seen.insert(lower(r.areatag)).second)
      group.push_back(r.areatag);
  };
  // A line too long for Squish joins no group, but it is met as one of its
  // tag's lines.
  auto eachcut = [&](std::string_view head, dosreader& reader, lineplace where) {
    linescan scan;
    scan.feed(head);
    for (std::string_view piece; reader.more(piece);) scan.feed(piece);
    scan.finish();
    if (scan.isarea() && tagmatches(pattern, scan.tag)) tags.of(scan, where);
  };
  return readlines(cfg, each, why, eachcut);
}
