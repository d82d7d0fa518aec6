// The checksum that journals and the copies they list are checked by: 64
// bits over a stream of bytes taken in pieces of any size, the same for the
// same bytes however they are cut. It reads eight bytes at a time in four
// independent lanes (the xxHash64 function), so that it can be taken while
// a file is written at little cost, and every input bit reaches every bit
// of the sum: a copy cut short, torn or changed anywhere shows.
#ifndef MORVIL_CHECKSUM_H
#define MORVIL_CHECKSUM_H

#include <cstddef>
#include <cstdint>

class bytesum {
 public:
  bytesum();
  // Adds the next size bytes of the stream.
  void add(const char* data, size_t size);
  // The sum of every byte added so far, and their count.
  uint64_t value() const;
  uint64_t size() const { return total; }

 private:
  uint64_t lanes[4];
  unsigned char held[32];  // the start of a stripe of 32 bytes not yet taken
  size_t heldsize = 0;
  uint64_t total = 0;
};

// The sum of size bytes at data.
uint64_t checksum(const char* data, size_t size);

#endif
