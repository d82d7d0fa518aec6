#include "tags.h"

#include <algorithm>
#include <cstring>

#include "text.h"

void limitwords::add(const limitwords& later) {
  given |= later.given;
  if (later.given & 1u) number = later.number;
  if (later.given & 2u) keep = later.keep;
  if (later.given & 4u) days = later.days;
}

void tagreading::addlater(const tagreading& later) {
  lines += later.lines;
  kinds |= later.kinds;
  if (later.typed) type = later.type, typed = true;
  passthru = passthru || later.passthru;
  limitwords::add(later);
  if (!later.path.empty()) path = later.path;
}

namespace {

// The filter's bits come in blocks of 512, a cache line each, and each tag
// sets eight bits of one block: with few tags in a block hardly any tag
// is mistaken for another. The tags kept, which are few, get one bit
// each of 2^20, so that most lines of a large configuration pass by them
// at the cost of one bit tested.
const int filterprobes = 8;
const uint64_t blockbits = 512;
const uint64_t keptsize = uint64_t{1} << 20;

// Eight bytes of text, one in each lane of x, with A to Z made lower case.
uint64_t lowered(uint64_t x) {
  // A byte of bit 7 clear is an upper-case letter when adding 0x3F sets
  // its bit 7 and adding 0x25 does not; neither sum carries into the next
  // byte.
  const uint64_t ones = 0x0101010101010101u, highs = ones * 0x80;
  uint64_t low7 = x & ~highs;
  uint64_t upper = (low7 + ones * 0x3F) & ~(low7 + ones * 0x25) & ~x & highs;
  return x | upper >> 2;
}

template <typename word>
uint64_t load(const char* p) {
  word x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The last n bytes of a tag, 1 to 7, in the lanes of one word: some bytes
// may be taken twice, which a hash allows.
uint64_t tailof(const char* p, size_t n) {
  if (n >= 4) return load<uint32_t>(p) << 32 | load<uint32_t>(p + n - 4);
  auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
}

// A hash of the tag in lower case, eight bytes at a time, the length
// mixed in and the result mixed so that every bit depends on every byte.
uint64_t taghash(std::string_view tag) {
  const uint64_t mul = 0x9E3779B97F4A7C15u;
  uint64_t h = tag.size() * mul;
  size_t i = 0;
  for (; i + 8 <= tag.size(); i += 8) h = (h ^ lowered(load<uint64_t>(tag.data() + i))) * mul, h ^= h >> 29;
  if (i < tag.size()) h = (h ^ lowered(tailof(tag.data() + i, tag.size() - i))) * mul;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

}  // namespace

areatags::areatags(int filterlog) : mostbits(uint64_t{1} << std::max(filterlog, 9)), filterbits(mostbits) {}

void areatags::expect(uint64_t bytes) {
  if (!filter.empty()) return;
  uint64_t bits = uint64_t{1} << 20;
  while (bits < bytes / 2 && bits < mostbits) bits *= 2;
  filterbits = std::min(bits, mostbits);
}

// The block from the hash's high bits; the filter is made at the first.
uint64_t* areatags::blockof(uint64_t hash) {
  if (filter.empty()) filter.assign(filterbits / 64, 0);
  return &filter[((hash >> 40) & (filterbits / blockbits - 1)) * (blockbits / 64)];
}

uint64_t areatags::fetch(std::string_view tag) {
  uint64_t h = taghash(tag);
#if defined(__GNUC__)
  __builtin_prefetch(blockof(h), 1);
#endif
  return h;
}

bool areatags::see(std::string_view tag, lineplace where) { return see(tag, where, taghash(tag)); }

bool areatags::see(std::string_view tag, lineplace where, uint64_t hash) {
  uint64_t h = hash;
  // The bits in the block nine bits at a time from the hash's low bits,
  // then from the high bits of the hash mixed once more.
  uint64_t* block = blockof(h);
  uint64_t more = (h * 0x9E3779B97F4A7C15u) >> 28;
  bool seen = true;
  for (int i = 0; i < filterprobes; ++i, h >>= 9) {
    if (i == filterprobes / 2) h = more;
    uint64_t bit = h & (blockbits - 1), mask = uint64_t{1} << (bit % 64);
    seen = seen && (block[bit / 64] & mask);
    block[bit / 64] |= mask;
  }
  if (!seen) return false;
  if (keptbits.empty()) keptbits.assign(keptsize / 64, 0);
  h = hash & (keptsize - 1);
  keptbits[h / 64] |= uint64_t{1} << (h % 64);
  current = tags.emplace(lower(std::string(tag)), keptag()).first;
  if (current->second.seen.lines == 0) current->second.first = where;
  return true;
}

bool areatags::kept(std::string_view tag) const {
  if (keptbits.empty()) return false;
  uint64_t h = taghash(tag) & (keptsize - 1);
  return keptbits[h / 64] & (uint64_t{1} << (h % 64));
}

// Line by line only once the tag proves to repeat: the first line's limits
// are then those merged so far.
void areatags::merge(const sqcfg& r) {
  tagreading& seen = current->second.seen;
  if (seen.lines > 0) {
    std::vector<limitwords>& lines = later[current->first];
    if (seen.lines == 1) lines.push_back(seen);
    lines.push_back(limitwords::of(r));
  }
  seen.add(r);
}

void areatags::add(const sqcfg& r) { merge(r); }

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

tagreading areatags::of(const sqcfg& r, lineplace where) {
  const std::string& tag = r.areatag;
  tagreading alone;
  alone.add(r);
  if (!kept(tag)) return alone;
  auto found = tags.find(lower(tag));
  if (found == tags.end() || found->second.seen.lines == 0) return alone;
  keptag& t = found->second;
  if (t.front == keptag::lead::unknown) {
    // The first line of the tag that a pass meets: the first seen, or the
    // one line before it.
    t.front = where == t.first ? keptag::lead::none : keptag::lead::before;
    t.merged = t.front == keptag::lead::none ? tagreading() : alone;
    t.merged.addlater(t.seen);
  }
  return t.merged;
}


const limitwords* areatags::after(const std::string& tag, int k) const {
  auto found = tags.find(tag);
  if (found == tags.end() || found->second.merged.lines < 2 || k < 0 || k >= found->second.merged.lines)
    return nullptr;
  if (found->second.front == keptag::lead::before && k-- == 0) return &found->second.seen;
  auto lines = later.find(tag);
  if (lines == later.end()) return k == 0 ? &nothing : nullptr;
  return static_cast<size_t>(k) < lines->second.size() ? &lines->second[static_cast<size_t>(k)] : nullptr;
}
