#include "tagbatch.h"

#include "text.h"

tagbatch::repeatline tagbatch::meet(const std::string& areatag, const tagreading& merged) {
  repeatline at;
  if (merged.lines < 2) return at;
  std::string key = lower(areatag);
  tagsofar& tag = sofar[key];
  if (!merged.path.empty()) tag.path = merged.path;
  at.later = tags.after(key, tag.met++);
  if (at.later) at.tag = &tag;
  return at;
}

bool tagbatch::stands(const repeatline& at, const limitwords& own, int lines, sqcfg& area) {
  if (!at.tag) return false;
  at.tag->written.add(own);
  return at.tag->met >= lines && laststands(*at.tag, area);
}

// The limits of the SQSET line, and of --apply, for a line of a tag defined
// on several lines, once the line is rewritten as out: what Squish reads
// for the tag then, each limit from the last line that sets it, the lines
// before as written. Area by area the lines after count as they stand, so
// that the last SQSET line written for the tag is what Squish reads even
// after an Escape, and those of the lines handled later come after it in
// the batch. In the other modes every line of the tag is handled in the
// same run and gets the same limits, which the lines after add nothing to.
void tagbatch::batchlimits(const repeatline& at, const std::string& out, sqcfg& r, bool stays) {
  if (!at.tag) return;
  tagsofar& tag = *at.tag;
  if (reread.seeset(out)) tag.written.add(limitwords::of(reread));
  limitwords reads = tag.written;
  if (perarea) reads.add(*at.later);
  if (!stays || perarea) r.univset(reads.number, reads.keep, reads.days);
  if (!tag.path.empty()) r.areapath = tag.path;
  tag.batched = true;
  tag.batch = {r.areatag, r.areapath, r.number, r.keep, r.days};
}

// Outside the area-by-area mode: when the last line of a tag stands as it
// is after lines that were written, the lines that stand after the last
// one written may set limits over it; the batch then ends with one more
// SQSET line for the tag, with what Squish reads, for the base its last
// SQSET line named (a line that stands may be a piece of a long line).
bool tagbatch::laststands(const tagsofar& tag, sqcfg& area) const {
  const limitwords& reads = tag.written;
  const setting& last = tag.batch;
  if (perarea || !tag.batched ||
      (last.number == reads.number && last.keep == reads.keep && last.days == reads.days))
    return false;
  area.areatag = last.tag;
  area.areapath = last.path;
  area.univset(reads.number, reads.keep, reads.days);
  return true;
}

// A line met again counts as written; area by area the lines after it
// count as they stand. The last SQSET line written for the tag then
// still says what Squish reads, or one more does.
bool tagbatch::again(const repeatline& at, const limitwords& own, sqcfg& area) {
  if (!at.tag) return false;
  tagsofar& tag = *at.tag;
  tag.written.add(own);
  limitwords reads = tag.written;
  if (perarea) reads.add(*at.later);
  setting& last = tag.batch;
  if (!tag.batched || (last.number == reads.number && last.keep == reads.keep && last.days == reads.days))
    return false;
  last.number = reads.number, last.keep = reads.keep, last.days = reads.days;
  area.areatag = last.tag;
  area.areapath = last.path;
  area.univset(reads.number, reads.keep, reads.days);
  return true;
}
