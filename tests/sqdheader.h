// The 256-byte header of a Squish base, as the tests write one.
#ifndef MORVIL_TESTS_SQDHEADER_H
#define MORVIL_TESTS_SQDHEADER_H

#include <cstdint>
#include <string>

inline std::string sqdheader(uint32_t number, uint32_t keep, uint32_t days, uint32_t messages) {
  std::string h(256, '\0');
  auto set = [&](size_t at, uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) h[at + size_t(b)] = char(value >> (8 * b) & 0xff);
  };
  set(0, 256, 2);
  set(4, messages, 4);
  set(8, messages, 4);  // high_msg, the same
  set(12, keep, 4);
  set(124, number, 4);
  set(128, days, 2);
  set(130, 28, 2);
  return h;
}

#endif
