// A shorthand over the shared test base writer (sqdwriter.h) for the
// tests of the walk and the rules: messages given by attributes, dates,
// text length and slack, in chain order, then freed frames after them.
#ifndef MORVIL_TESTS_SQDFRAMES_H
#define MORVIL_TESTS_SQDFRAMES_H

#include <cstdint>
#include <string>
#include <vector>

#include "sqdwriter.h"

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

  sqdw::base written() const {
    sqdw::base b;
    b.number = number, b.keep = keep, b.days = days;
    for (const testmessage& m : messages) {
      sqdw::frame f = sqdw::message(m.written, m.arrived, m.attributes);
      f.text.assign(m.text, 'x');
      f.slack = m.slack;
      b.frames.push_back(f);
    }
    for (uint32_t length : freed) b.frames.push_back(sqdw::freed(length));
    b.index = indexentries < 0 ? sqdw::base::whole : indexentries;
    return b;
  }
  // Offsets of the frames, messages first, then the freed ones.
  std::vector<uint32_t> offsets() const { return sqdw::detail::lay(written()).offset; }
  std::string sqd() const { return sqdw::sqd(written()); }
  std::string sqi() const { return sqdw::sqi(written()); }

  static void put(std::string& b, size_t at, uint32_t value, int bytes) { sqdw::detail::put(b, at, value, bytes); }
};

#endif
