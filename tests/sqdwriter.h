// Test bases written byte for byte in Squish's own layout: the 256-byte
// header, the frames (messages with chosen dates, attributes and slack, and
// freed frames on the free chain) and the .sqi index, whole, short or left
// out. A test fills in a sqdw::base and takes its two files as strings
// (sqd(), sqi()) to put into the fake file system, or writes them to disk
// (write()). Everything a test leaves alone is what msgapi itself writes
// for such a base, so a base with no overrides is one Squish opens.
//
//   sqdw::base b;
//   b.number = 100; b.keep = 5; b.days = 30;
//   b.frames = {sqdw::message(sqdw::dosdate(2026, 12, 1)),
//               sqdw::freed(400),
//               sqdw::message(sqdw::dosdate(2026, 12, 2), 0, sqdw::attr_local)};
//   b.frames[2].slack = 64;   // frame_length = msg_length + 64
//   b.index = sqdw::base::noindex;
//   fs.put("msg/fido.sqd", sqdw::sqd(b));
//
// All numbers are little-endian. Offsets: the header's fields as named
// below (sqdw::at_...), a frame's header 28 bytes, a message header 238.
#ifndef MORVIL_TESTS_SQDWRITER_H
#define MORVIL_TESTS_SQDWRITER_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqdw {

// Where the header's fields lie in the .sqd.
enum : size_t {
  at_len = 0, at_num_msg = 4, at_high_msg = 8, at_skip_msg = 12, at_high_water = 16, at_uid = 20, at_name = 24,
  at_begin_frame = 104, at_last_frame = 108, at_free_frame = 112, at_last_free_frame = 116, at_end_frame = 120,
  at_max_msg = 124, at_keep_days = 128, at_sz_sqhdr = 130
};
constexpr uint32_t frame_id = 0xAFAE4453;
constexpr size_t header_size = 256, frame_header_size = 28, message_header_size = 238, index_entry_size = 12;

// Message attributes.
constexpr uint32_t attr_private = 0x1, attr_read = 0x4, attr_sent = 0x8, attr_kill = 0x80, attr_local = 0x100,
                   attr_hold = 0x200, attr_scanned = 0x10000;

// A DOS date and time as Squish keeps it: the date in the low 16 bits (day,
// month, year - 1980), the time in the high 16 (seconds / 2, minutes,
// hours). 0 is no date.
constexpr uint32_t dosdate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return uint32_t(day) | uint32_t(month) << 5 | uint32_t(year - 1980) << 9 | uint32_t(second / 2) << 16 |
         uint32_t(minute) << 21 | uint32_t(hour) << 27;
}

// One frame of the .sqd, in file order: a message, or a freed frame.
struct frame {
  bool freed = false;
  uint32_t length = 0;  // a freed frame's frame_length
  // A message's fields; a freed frame's are not written.
  uint32_t written = 0, arrived = 0;  // DOS dates (dosdate), 0 for none
  uint32_t attr = 0;
  std::string from = "Sysop", to = "All", subject = "Test";
  std::string control;               // control information, clen bytes
  std::string text = "A message.\r";  // the text after it
  uint32_t slack = 0;                // unused bytes: frame_length = msg_length + slack
  uint32_t umsgid = 0;               // 0: the message's place in the chain, from 1
  uint32_t hash = 0;                 // its index entry's hash
};

inline frame message(uint32_t written, uint32_t arrived = 0, uint32_t attr = 0) {
  frame f;
  f.written = written;
  f.arrived = arrived;
  f.attr = attr;
  return f;
}

inline frame freed(uint32_t length) {
  frame f;
  f.freed = true;
  f.length = length;
  return f;
}

struct base {
  uint32_t number = 0, keep = 0, days = 0;  // max_msg, skip_msg, keep_days (16 bits written)
  std::vector<frame> frames;                // from offset 256, in file order
  // The messages' chain order, as indexes among the message frames (0 the
  // first message frame in the file); empty: file order. Squish reuses a
  // freed frame for a new message, so a newer message may lie earlier.
  std::vector<size_t> order;
  // Header values that differ from what the frames give; unset: as msgapi
  // writes them (num_msg and high_msg the message count).
  std::optional<uint32_t> num_msg, high_msg;
  uint16_t len = 256;
  // Entries in the .sqi: whole (one per message), none at all (no file),
  // or a given number (fewer: a short index; more: padded with zero
  // entries, as msgapi grows it).
  enum : long { whole = -1, noindex = -2 };
  long index = whole;
};

namespace detail {
inline void put(std::string& s, size_t at, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) s[at + size_t(b)] = char(value >> (8 * b) & 0xff);
}
inline void text(std::string& s, size_t at, const std::string& value, size_t size) {
  s.replace(at, value.size() < size ? value.size() : size - 1, value.substr(0, size - 1));
}
inline uint32_t msglength(const frame& f) {
  return uint32_t(message_header_size + f.control.size() + f.text.size());
}
inline uint32_t framelength(const frame& f) { return f.freed ? f.length : msglength(f) + f.slack; }

struct layout {
  std::vector<uint32_t> offset;    // every frame's offset, file order
  std::vector<size_t> chain;       // message frames (indexes into frames) in chain order
  std::vector<size_t> freechain;   // freed frames in file order
  uint32_t end = header_size;
};

inline layout lay(const base& b) {
  layout l;
  std::vector<size_t> messages;
  for (size_t i = 0; i < b.frames.size(); ++i) {
    l.offset.push_back(l.end);
    l.end += uint32_t(frame_header_size) + framelength(b.frames[i]);
    (b.frames[i].freed ? l.freechain : messages).push_back(i);
  }
  if (b.order.empty()) {
    l.chain = messages;
  } else {
    if (b.order.size() != messages.size()) throw std::logic_error("sqdw: order must name every message once");
    for (size_t m : b.order) l.chain.push_back(messages.at(m));
  }
  return l;
}

inline void link(std::string& s, const layout& l, const std::vector<size_t>& chain) {
  for (size_t k = 0; k < chain.size(); ++k) {
    uint32_t at = l.offset[chain[k]];
    put(s, at + 4, k + 1 < chain.size() ? l.offset[chain[k + 1]] : 0, 4);
    put(s, at + 8, k > 0 ? l.offset[chain[k - 1]] : 0, 4);
  }
}
}  // namespace detail

// The bytes of the .sqd.
inline std::string sqd(const base& b) {
  using namespace detail;
  layout l = lay(b);
  std::string s(l.end, '\0');
  uint32_t count = uint32_t(l.chain.size());
  put(s, at_len, b.len, 2);
  put(s, at_num_msg, b.num_msg ? *b.num_msg : count, 4);
  put(s, at_high_msg, b.high_msg ? *b.high_msg : count, 4);
  put(s, at_skip_msg, b.keep, 4);
  put(s, at_uid, count + 1, 4);
  put(s, at_begin_frame, l.chain.empty() ? 0 : l.offset[l.chain.front()], 4);
  put(s, at_last_frame, l.chain.empty() ? 0 : l.offset[l.chain.back()], 4);
  put(s, at_free_frame, l.freechain.empty() ? 0 : l.offset[l.freechain.front()], 4);
  put(s, at_last_free_frame, l.freechain.empty() ? 0 : l.offset[l.freechain.back()], 4);
  put(s, at_end_frame, l.end, 4);
  put(s, at_max_msg, b.number, 4);
  put(s, at_keep_days, b.days, 2);
  put(s, at_sz_sqhdr, frame_header_size, 2);
  for (size_t i = 0; i < b.frames.size(); ++i) {
    const frame& f = b.frames[i];
    uint32_t at = l.offset[i];
    put(s, at, frame_id, 4);
    put(s, at + 12, framelength(f), 4);
    put(s, at + 24, f.freed ? 1 : 0, 2);
    if (f.freed) continue;
    put(s, at + 16, msglength(f), 4);
    put(s, at + 20, uint32_t(f.control.size()), 4);
    size_t m = at + frame_header_size;
    put(s, m, f.attr, 4);
    text(s, m + 4, f.from, 36);
    text(s, m + 40, f.to, 36);
    text(s, m + 76, f.subject, 72);
    put(s, m + 164, f.written, 4);
    put(s, m + 168, f.arrived, 4);
    s.replace(m + message_header_size, f.control.size() + f.text.size(), f.control + f.text);
  }
  link(s, l, l.chain);
  link(s, l, l.freechain);
  for (size_t k = 0; k < l.chain.size(); ++k) {
    const frame& f = b.frames[l.chain[k]];
    put(s, l.offset[l.chain[k]] + frame_header_size + 214, f.umsgid ? f.umsgid : uint32_t(k + 1), 4);
  }
  return s;
}

// The bytes of the .sqi: 12 bytes a message in chain order (frame offset,
// umsgid, hash), cut or padded as index asks. Empty for noindex.
inline std::string sqi(const base& b) {
  using namespace detail;
  layout l = lay(b);
  std::string s;
  if (b.index == base::noindex) return s;
  size_t entries = b.index == base::whole ? l.chain.size() : size_t(b.index);
  s.assign(entries * index_entry_size, '\0');
  for (size_t k = 0; k < l.chain.size() && k < entries; ++k) {
    const frame& f = b.frames[l.chain[k]];
    put(s, k * index_entry_size, l.offset[l.chain[k]], 4);
    put(s, k * index_entry_size + 4, f.umsgid ? f.umsgid : uint32_t(k + 1), 4);
    put(s, k * index_entry_size + 8, f.hash, 4);
  }
  return s;
}

// The frame offsets of the messages, in chain order.
inline std::vector<uint32_t> messageoffsets(const base& b) {
  detail::layout l = detail::lay(b);
  std::vector<uint32_t> out;
  for (size_t i : l.chain) out.push_back(l.offset[i]);
  return out;
}

// A little-endian field of bytes (1, 2 or 4 wide) at offset at.
inline uint32_t field(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int b = size - 1; b >= 0; --b) v = v << 8 | uint8_t(bytes.at(at + size_t(b)));
  return v;
}

// Writes path + sqdext and, unless index is noindex, path + sqiext.
inline void write(const std::string& path, const base& b, const std::string& sqdext = ".sqd",
                  const std::string& sqiext = ".sqi") {
  auto out = [](const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f.flush()) throw std::runtime_error("sqdw: cannot write " + name);
  };
  out(path + sqdext, sqd(b));
  if (b.index != base::noindex) out(path + sqiext, sqi(b));
}

}  // namespace sqdw

#endif
