/*
 * Reads the configuration twice. A first walk gathers the tags and settle() completes them; the
 * second reading then hands over each area line with its tag's merged reading, so a tag's first
 * line already carries what later ones add. lineat() turns a byte offset into a line number by
 * counting the newlines before it.
 */
#include "arealines.h"

#include <algorithm>
#include <set>
#include <vector>

#include "cfgfiles.h"
#include "fshelp.h"
#include "text.h"
#include "walk.h"

bool eacharealine(console& con, configfiles& cfg, const arealinehandler& each, std::string& why) {
  areatags tags;
  configwalk walk(con, cfg, false);
  walk.tags = &tags;
  if (!walk.file(0, why)) return false;
  tags.settle();
  std::set<std::string> met;  // the tags defined more than once, in lower case
  sqcfg r;
  // A piece of a long line is a line of its own to Squish.
  auto line = [&](std::string_view text, lineplace where, bool) {
    if (!r.seeset(text)) return;
    tagreading area = tags.of(r, where);
    // A tag on one line skips the set; for a tag on three, first is true, false, false.
    bool first = area.lines <= 1 || met.insert(lower(r.areatag)).second;
    each(r, area, where, first);
  };
  return readlines(cfg, line, why);
}

uint64_t lineat(filesystem& fs, const std::string& path, uint64_t offset) { return lineat(fs, path, offset, 0, 1); }

uint64_t lineat(filesystem& fs, const std::string& path, uint64_t offset, uint64_t from, uint64_t fromline) {
  std::string why;
  filesystem::handle h = fs.openread(path, why);
  if (h == filesystem::nohandle) return 0;
  std::vector<char> block(64 * 1024);
  uint64_t line = fromline, at = from;
  while (at < offset) {
    long n = fs.readat(h, at, block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), offset - at)), why);
    if (n <= 0) break;
    for (long i = 0; i < n && at < offset; ++i, ++at) line += block[static_cast<size_t>(i)] == '\n';
  }
  closefile(fs, h);
  // A file that ends or fails before offset gives 0, not a count cut short.
  return at < offset ? 0 : line;
}
