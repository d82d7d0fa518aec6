/*
 * Keeps, for tags defined on several lines, each line as it was read and as the run leaves it, in
 * reading order, and decides from that which unchanged files must still be replaced. note() and
 * copied() record lines during the pass, replay() adds those of a file included again, and
 * needed() runs last, over the complete record. The order of the lines matters, because the
 * reading of a tag is built by adding them one after another.
 */
#include "rereading.h"

#include "cfgfiles.h"
#include "dostext.h"
#include "text.h"
#include "walk.h"

tagreading readingof(const sqcfg& r) {
  tagreading alone;
  alone.add(r);
  return alone;
}

namespace {

// Whether two lines say the same to Squish: the same words for the same
// limits, and the same type and pass-through.
bool sameline(const tagreading& a, const tagreading& b) {
  return a.given == b.given && a.typed == b.typed && a.readsas(b);
}

}  // namespace

void rereading::note(const sqcfg& read, lineplace where, const tagreading& merged, const tagreading& before,
                     const tagreading& after, bool met) {
  // A tag with a single line cannot be read differently through another file, so it is not
  // recorded.
  if (merged.lines < 2) return;
  lines[lower(read.areatag)].push_back({where.file, before, after});
  // Only the first reading is stored by offset; replay() looks up there what the run wrote for the
  // same line.
  if (where.visit == 0) firstread[{where.file, where.offset}] = {after, met};
}

void rereading::copied(std::string_view line, lineplace where) {
  std::string_view tag;
  // The tag is tested first, so that seeset() parses only lines of tags that are kept. A copied
  // line has equal before and after, and met is false.
  if (!areatagof(line, tag) || !tags.kept(tag) || !r.seeset(line)) return;
  tagreading asread = readingof(r);
  note(r, where, tags.of(r, where), asread, asread, false);
}

bool rereading::replay(configfiles& cfg, size_t file, std::vector<unsigned>& visits, const countagain& again,
                       std::string& why) {
  // Counted before any recursion, so a nested Include of this same file gets the next visit
  // number.
  const unsigned visit = visits[file]++;
  const configfile& source = cfg.files[file];
  dosreader reader;
  if (!startreading(cfg, file, reader, why)) return false;
  std::string_view text, tag;
  std::string name;
  size_t child = 0;
  while (reader.next(text)) {
    if (mayinclude(text) && includename(text, name)) {
      // children is matched to the Include lines by order, so child advances even when the file is
      // then skipped. Files with no earlier reading are not replayed.
      size_t next = child < source.children.size() ? source.children[child++] : visits.size();
      if (next < visits.size() && visits[next] > 0 && !replay(cfg, next, visits, again, why)) return false;
      continue;
    }
    if (!areatagof(text, tag) || !tags.kept(tag) || !r.seeset(text)) continue;
    tagreading merged = tags.of(r, {file, reader.where(), visit});
    if (merged.lines < 2) continue;
    auto first = firstread.find({file, reader.where()});
    const tagreading asread = readingof(r);
    // A line not noted at its first reading was not changed by the run, so it stands as read.
    const tagreading& after = first == firstread.end() ? asread : first->second.after;
    lines[lower(r.areatag)].push_back({file, asread, after});
    if (first != firstread.end() && first->second.met && !again(r, merged, after)) return false;
  }
  // The loop ends alike at the end of the file and on a read error; only failed() tells them
  // apart.
  if (!reader.failed()) return true;
  why = reader.error();
  return false;
}

std::vector<size_t> rereading::needed(std::vector<bool> left) const {
  std::vector<size_t> files;
  // A file taken out of those left can make another tag read otherwise
  // only through its own lines, which are then read as written: once no
  // tag reads otherwise, none will.
  for (bool more = true; more;) {
    // Each further round needs a file newly taken out of left, so the loop ends after at most one
    // round per file and one more.
    more = false;
    for (const auto& tag : lines) {
      tagreading decided, got;
      for (const line& l : tag.second) {
        decided.addlater(l.after);
        // got is what Squish would read now: the old line from a file left as it stands, the new
        // one from a replaced file.
        got.addlater(left[l.file] ? l.before : l.after);
      }
      if (got.readsas(decided)) continue;
      for (const line& l : tag.second) {
        // Only files whose own line of this tag differs are taken. With files 0 and 1 both left
        // and just the line in 1 changed, 1 alone is returned.
        if (!left[l.file] || sameline(l.before, l.after)) continue;
        left[l.file] = false;
        files.push_back(l.file);
        more = true;
      }
    }
  }
  return files;
}
