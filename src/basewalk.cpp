#include "basewalk.h"

#include <cstring>
#include <vector>

#include "fshelp.h"

namespace {

const uint32_t frameid = 0xAFAE4453u;
const size_t headersize = 256, frameheader = 28;
const size_t messageheader = 238;  // attributes, names, subject, addresses, dates, replies, umsgid, date text
const size_t datesend = 172;       // the bytes of it read: up to the two dates
const size_t blocksize = 64 * 1024;


// Reads the file in blocks of a fixed size, so that frames next to each
// other cost one read between them.
class blockreader {
 public:
  blockreader(filesystem& fs, filesystem::handle h) : fs(fs), h(h), block(blocksize) {}
  // The size bytes at offset, or null when they cannot be read (why says
  // why; empty when the file ends before them).
  const unsigned char* at(uint64_t offset, size_t size, std::string& why) {
    if (offset < start || offset + size > start + have) {
      long n = fs.readat(h, offset, block.data(), block.size(), why);
      if (n < 0) return nullptr;
      start = offset;
      have = static_cast<size_t>(n);
      if (size > have) return why.clear(), nullptr;
    }
    return reinterpret_cast<const unsigned char*>(block.data()) + (offset - start);
  }

 private:
  filesystem& fs;
  filesystem::handle h;
  std::vector<char> block;
  uint64_t start = 0;
  size_t have = 0;
};

walkheader fields(const unsigned char* raw) {
  walkheader w;
  w.length = fieldat(raw, 0, 2);
  w.messages = fieldat(raw, 4, 4);
  w.high = fieldat(raw, 8, 4);
  w.keep = fieldat(raw, 12, 4);
  w.uid = fieldat(raw, 20, 4);
  w.begin = fieldat(raw, 104, 4);
  w.last = fieldat(raw, 108, 4);
  w.freeframe = fieldat(raw, 112, 4);
  w.lastfree = fieldat(raw, 116, 4);
  w.end = fieldat(raw, 120, 4);
  w.number = fieldat(raw, 124, 4);
  w.days = fieldat(raw, 128, 2);
  w.framesize = fieldat(raw, 130, 2);
  return w;
}

struct frame {
  uint32_t id, next, prev, length, msglength, clen, type;
};

std::string num(uint64_t n) { return std::to_string(n); }

// The walk of one chain of frames; each frame is checked, and at the first
// that fails the check what is wrong is said in broken.
class chainwalk {
 public:
  chainwalk(blockreader& file, uint64_t size, basewalk& out) : file(file), size(size), out(out) {}

  // Reads the frame header at offset, checked against the frame before it.
  // False at a break (out.broken says where) or an error (out.state).
  bool read(uint64_t offset, uint64_t prev, const char* what, frame& f) {
    // Made only for a frame that breaks: the walk of a sound base makes
    // no string.
    auto place = [&] { return std::string(what) + " at " + num(offset) + ": "; };
    if (offset < headersize) return broke(place() + "inside the header");
    if (offset + frameheader > size) return broke(place() + "past the end of the file (" + num(size) + " bytes)");
    std::string why;
    const unsigned char* raw = file.at(offset, frameheader, why);
    if (raw == nullptr) return failed(why);
    f = {fieldat(raw, 0, 4), fieldat(raw, 4, 4), fieldat(raw, 8, 4), fieldat(raw, 12, 4), fieldat(raw, 16, 4), fieldat(raw, 20, 4),
         fieldat(raw, 24, 2)};
    if (f.id != frameid) return broke(place() + "id " + hex(f.id) + ", not " + hex(frameid));
    if (f.prev != prev) return broke(place() + "back link " + num(f.prev) + ", not " + num(prev));
    if (offset + frameheader + f.length > size)
      return broke(place() + "length " + num(f.length) + " runs past the end of the file (" + num(size) + " bytes)");
    return true;
  }
  bool broke(const std::string& where) {
    out.broken = where;
    return false;
  }
  bool failed(const std::string& why) {
    if (why.empty()) return broke("the file ends inside a frame");
    out.state = basestate::ioerror;
    out.why = why;
    return false;
  }
  blockreader& file;

 private:
  static std::string hex(uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[v >> shift & 0xf];
    return s;
  }
  uint64_t size;
  basewalk& out;
};

void walkmessages(chainwalk& chain, basewalk& out, const messagevisit& visit) {
  uint64_t offset = out.header.begin, prev = 0;
  frame f{};
  std::string why;
  while (offset != 0) {
    if (out.chained == out.header.messages) {
      out.broken = "the chain holds more than the " + num(out.header.messages) + " messages the header counts";
      return;
    }
    if (!chain.read(offset, prev, "frame", f)) return;
    auto place = [offset] { return "frame at " + num(offset) + ": "; };
    if (f.type != 0) return void(chain.broke(place() + "type " + num(f.type) + " in the message chain"));
    if (f.msglength > f.length)
      return void(chain.broke(place() + "message length " + num(f.msglength) + " exceeds the frame length " +
                              num(f.length)));
    if (f.msglength < messageheader || f.clen > f.msglength - messageheader)
      return void(chain.broke(place() + "message length " + num(f.msglength) +
                              " cannot hold the message header and " + num(f.clen) + " bytes of control information"));
    const unsigned char* m = chain.file.at(offset + frameheader, datesend, why);
    if (m == nullptr) return void(chain.failed(why));
    walkedmessage w;
    w.position = out.chained;
    w.attributes = fieldat(m, 0, 4);
    w.written = fieldat(m, 164, 4);
    w.arrived = fieldat(m, 168, 4);
    w.framelength = f.length;
    w.msglength = f.msglength;
    if (visit) visit(w);
    out.slack += f.length - f.msglength;
    ++out.chained;
    prev = offset;
    offset = f.next;
  }
  if (out.chained != out.header.messages) {
    out.broken = "the chain holds " + num(out.chained) + " messages, the header counts " + num(out.header.messages);
  } else if (prev != out.header.last) {
    out.broken = "the chain ends at " + num(prev) + ", the header's last frame is " + num(out.header.last);
  }
}

void walkfree(chainwalk& chain, basewalk& out) {
  uint64_t offset = out.header.freeframe, prev = 0;
  frame f{};
  // A frame is at least its header long: more frames than that is a loop.
  uint64_t most = out.bytes / frameheader;
  while (offset != 0) {
    if (out.freeframes + out.chained >= most) return void(chain.broke("the free chain runs in a loop"));
    if (!chain.read(offset, prev, "free frame", f)) return;
    ++out.freeframes;
    out.freebytes += frameheader + f.length;
    prev = offset;
    offset = f.next;
  }
}

}  // namespace

std::string basewalk::refusal() const {
  if (header.messages != header.high)
    return "its count " + num(header.messages) + " and its high message " + num(header.high) + " differ";
  if (header.messages > 1000000) return num(header.messages) + " messages, more than the 1,000,000 msgapi opens";
  return "";
}

basewalk walkbase(filesystem& fs, const std::string& sqd, const messagevisit& visit, const headervisit& start) {
  basewalk out;
  std::string why;
  filesystem::handle h = fs.openread(sqd, why);
  if (h == filesystem::nohandle) return out;
  struct closer {
    filesystem& fs;
    filesystem::handle h;
    ~closer() { closefile(fs, h); }
  } held{fs, h};
  fileinfo info;
  if (!fs.status(h, info, why)) return out.state = basestate::ioerror, out.why = why, out;
  out.bytes = info.size;
  out.volume = info.volume;
  out.file = info.index;
  out.state = basestate::notsquish;
  if (!info.regular || info.size < headersize) return out;
  unsigned char first[headersize];
  long n = fs.readat(h, 0, reinterpret_cast<char*>(first), headersize, why);
  if (n < 0) return out.state = basestate::ioerror, out.why = why, out;
  if (static_cast<size_t>(n) < headersize) return out;
  out.header = fields(first);
  if (out.header.length != headersize || out.header.framesize != frameheader) return out;
  out.state = basestate::ok;
  if (start) start(out.header);

  fileinfo index;
  out.index = statusof(fs, indexof(sqd), index) && index.regular;
  out.indexbytes = out.index ? index.size : 0;

  blockreader file(fs, h);
  chainwalk chain(file, out.bytes, out);
  walkmessages(chain, out, visit);
  if (out.state == basestate::ok && out.broken.empty()) walkfree(chain, out);
  if (out.state != basestate::ok) return out;

  // A tosser that wrote meanwhile changed the header: what was read is not
  // one state of the base.
  unsigned char again[headersize];
  n = fs.readat(h, 0, reinterpret_cast<char*>(again), headersize, why);
  if (n < 0) return out.state = basestate::ioerror, out.why = why, out;
  if (static_cast<size_t>(n) < headersize || std::memcmp(first, again, headersize) != 0) out.state = basestate::inuse;
  return out;
}
