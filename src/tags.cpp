#include "tags.h"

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
