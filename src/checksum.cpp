/*
 * Sums a byte stream through four lanes in stripes of 32 bytes. add() passes whole stripes to
 * stripes() and holds back the remainder, fewer than 32 bytes between calls, so the cuts between
 * pieces leave no trace in the sum. value() folds the lanes, the count and the held bytes together
 * without changing the object, so adding may go on after it.
 */
#include "checksum.h"

#include <cstring>

namespace {

const uint64_t p1 = 0x9E3779B185EBCA87ull, p2 = 0xC2B2AE3D27D4EB4Full, p3 = 0x165667B19E3779F9ull,
               p4 = 0x85EBCA77C2B2AE63ull, p5 = 0x27D4EB2F165667C5ull;

// r must be from 1 to 63: a shift by 64 is undefined.
inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Little-endian loads, the same sum on any host.
inline uint64_t load64(const unsigned char* p) {
  uint64_t v;
  // Copied, since p need not be aligned for a uint64_t.
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}
inline uint64_t load32(const unsigned char* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}

inline uint64_t round(uint64_t lane, uint64_t input) { return rotl(lane + input * p2, 31) * p1; }
inline uint64_t merge(uint64_t sum, uint64_t lane) { return (sum ^ round(0, lane)) * p1 + p4; }

// Takes the whole stripes of 32 bytes at p; returns how many bytes it took.
size_t stripes(uint64_t lanes[4], const unsigned char* p, size_t size) {
  uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  size_t n = size / 32 * 32;
  for (const unsigned char *at = p, *end = p + n; at < end; at += 32) {
    a = round(a, load64(at));
    b = round(b, load64(at + 8));
    c = round(c, load64(at + 16));
    d = round(d, load64(at + 24));
  }
  lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
  return n;
}

}  // namespace

bytesum::bytesum() : lanes{p1 + p2, p2, 0, 0 - p1} {}

void bytesum::add(const char* data, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  total += size;
  if (heldsize > 0) {
    // Tops up the held stripe first. After 40 bytes 8 are held; 30 more give it 24, and 6 are held
    // anew.
    size_t n = size < 32 - heldsize ? size : 32 - heldsize;
    std::memcpy(held + heldsize, p, n);
    heldsize += n, p += n, size -= n;
    if (heldsize < 32) return;
    stripes(lanes, held, 32);
    heldsize = 0;
  }
  size_t n = stripes(lanes, p, size);
  std::memcpy(held, p + n, size - n);
  heldsize = size - n;
}

uint64_t bytesum::value() const {
  uint64_t sum;
  // Below 32 bytes no stripe was taken and the lanes hold only their start values.
  if (total >= 32) {
    sum = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
    for (uint64_t lane : lanes) sum = merge(sum, lane);
  } else {
    sum = p5;
  }
  sum += total;
  const unsigned char *p = held, *end = held + heldsize;
  // The held bytes go in by eights, then at most one four, then singly: 15 are 8, 4 and 3.
  for (; p + 8 <= end; p += 8) sum = rotl(sum ^ round(0, load64(p)), 27) * p1 + p4;
  if (p + 4 <= end) sum = rotl(sum ^ load32(p) * p1, 23) * p2 + p3, p += 4;
  for (; p < end; ++p) sum = rotl(sum ^ *p * p5, 11) * p1;
  sum ^= sum >> 33;
  sum *= p2;
  sum ^= sum >> 29;
  sum *= p3;
  return sum ^ sum >> 32;
}

uint64_t checksum(const char* data, size_t size) {
  bytesum sum;
  sum.add(data, size);
  return sum.value();
}
