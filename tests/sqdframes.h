// Squish bases as the tests make them: a header, the messages' frames in
// chain order (each with its attributes, dates, text and slack), freed
// frames after them on the free chain, and the index. The bytes come back
// as strings, to be put in the fake file system or written to disk, and
// may be changed afterwards to break the base.
#ifndef MORVIL_TESTS_SQDFRAMES_H
#define MORVIL_TESTS_SQDFRAMES_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct testmessage {
  uint32_t attributes = 0;
  uint32_t written = 0, arrived = 0;  // DOS dates
  uint32_t text = 10;                 // bytes of text after the message header
  uint32_t slack = 0;                 // frame bytes beyond the message
};

struct testbase {
  uint32_t number = 0, keep = 0, days = 0;
  std::vector<testmessage> messages;
  std::vector<uint32_t> freed;  // lengths of freed frames, after the messages
  long indexentries = -1;       // entries in the .sqi; -1: one a message

  // Offsets of the frames, messages first, then the freed ones.
  std::vector<uint32_t> offsets() const {
    std::vector<uint32_t> at;
    uint32_t next = 256;
    for (const testmessage& m : messages) at.push_back(next), next += 28 + 238 + m.text + m.slack;
    for (uint32_t f : freed) at.push_back(next), next += 28 + f;
    return at;
  }

  static void put(std::string& b, size_t at, uint32_t value, int bytes) {
    for (int n = 0; n < bytes; ++n) b[at + size_t(n)] = char(value >> (8 * n) & 0xff);
  }

  std::string sqd() const {
    std::vector<uint32_t> at = offsets();
    size_t count = messages.size();
    std::string b(256, '\0');
    put(b, 0, 256, 2);
    put(b, 4, uint32_t(count), 4);
    put(b, 8, uint32_t(count), 4);
    put(b, 12, keep, 4);
    put(b, 20, uint32_t(count + 1), 4);
    put(b, 104, count ? at[0] : 0, 4);
    put(b, 108, count ? at[count - 1] : 0, 4);
    put(b, 112, freed.empty() ? 0 : at[count], 4);
    put(b, 116, freed.empty() ? 0 : at.back(), 4);
    put(b, 124, number, 4);
    put(b, 128, days, 2);
    put(b, 130, 28, 2);
    auto frame = [&](size_t i, size_t first, size_t last, uint32_t length, uint32_t msglength, uint16_t type) {
      std::string f(28, '\0');
      put(f, 0, 0xAFAE4453u, 4);
      put(f, 4, i + 1 < last ? at[i + 1] : 0, 4);
      put(f, 8, i > first ? at[i - 1] : 0, 4);
      put(f, 12, length, 4);
      put(f, 16, msglength, 4);
      put(f, 24, type, 2);
      return f;
    };
    for (size_t i = 0; i < count; ++i) {
      const testmessage& m = messages[i];
      std::string body(238 + m.text + m.slack, 'x');
      std::fill(body.begin(), body.begin() + 238, '\0');
      put(body, 0, m.attributes, 4);
      put(body, 164, m.written, 4);
      put(body, 168, m.arrived, 4);
      put(body, 214, uint32_t(i + 1), 4);
      b += frame(i, 0, count, 238 + m.text + m.slack, 238 + m.text, 0) + body;
    }
    for (size_t i = count; i < at.size(); ++i) b += frame(i, count, at.size(), freed[i - count], 0, 1) + std::string(freed[i - count], 'f');
    put(b, 120, uint32_t(b.size()), 4);
    return b;
  }

  std::string sqi() const {
    size_t entries = indexentries < 0 ? messages.size() : size_t(indexentries);
    std::vector<uint32_t> at = offsets();
    std::string b(12 * entries, '\0');
    for (size_t i = 0; i < entries && i < messages.size(); ++i) put(b, 12 * i, at[i], 4), put(b, 12 * i + 4, uint32_t(i + 1), 4);
    return b;
  }
};

#endif
