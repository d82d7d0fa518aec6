#include "dostext.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char eofmark = 26;
const size_t chunk = 1 << 18;
// Room kept beside a chunk for the unfinished line it follows, so that the
// buffer of a file of ordinary lines never grows past its first size.
const size_t slack = 1 << 14;
// The writer's buffer runs this far past its block, so that text formatted
// in place at the block's end need not wait for a block of its own.
const size_t roomslack = 1 << 14;
// The writeback of a file to be flushed is asked for a megabyte at a time:
// block by block the requests cost the system more than they save.
const uint64_t writebackspan = 1 << 20;

// The first LF of the size bytes at p, or null. Most lines are short: the
// first 128 bytes are looked at sixteen at a time here, the rest by the
// library.
const char* findnewline(const char* p, size_t size) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= size && i < 128; i += 16) {
    int hit = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lf));
    if (hit) return p + i + __builtin_ctz(static_cast<unsigned>(hit));
  }
#endif
  return static_cast<const char*>(std::memchr(p + i, '\n', size - i));
}

}  // namespace

void dosreader::attach(filesystem& system, filesystem::handle handle, const std::string& path) {
  fs = &system;
  h = handle;
  name = path;
  err.clear();
  rest.clear();
  len = pos = scanned = 0;
  taken = linestart = 0;
  cutting = pending = ended = marked = false;
  inpiece = midline = false;
}

bool dosreader::readfailed(const std::string& why) {
  err = name + ": read error: " + why;
  ended = true;
  pending = false;
  return false;
}

// Makes room for size bytes after len, keeping what is there.
void dosreader::reserve(size_t size) {
  if (cap - len >= size) return;
  size_t grown = std::max(cap == 0 ? chunk + slack : 2 * cap, len + size);
  std::unique_ptr<char[]> bigger(new char[grown]);
  if (len > 0) std::memcpy(bigger.get(), buf.get(), len);
  buf = std::move(bigger);
  cap = grown;
}

// Reads the next chunk of the file after what is left to hand over, up to
// the end-of-file mark, straight into the buffer. False when nothing more
// can be read.
bool dosreader::fill() {
  if (ended || !fs) return false;
  if (pos > 0) {
    std::memmove(buf.get(), buf.get() + pos, len - pos);
    len -= pos;
    pos = 0;
  }
  reserve(chunk);
  std::string why;
  long n = fs->read(h, buf.get() + len, chunk, why);
  if (n < 0) return readfailed(why);
  if (n == 0) {
    ended = true;
    return false;
  }
  char* start = buf.get() + len;
  len += static_cast<size_t>(n);
  char* mark = static_cast<char*>(std::memchr(start, eofmark, static_cast<size_t>(n)));
  if (!mark) return true;
  rest.assign(mark, buf.get() + len);
  len = static_cast<size_t>(mark - buf.get());
  ended = marked = true;
  return true;
}

std::string_view dosreader::take(size_t size) {
  std::string_view part(buf.get() + pos, size);
  pos += size;
  taken += size;
  scanned = 0;
  return part;
}

bool dosreader::next(std::string& line) {
  std::string_view view;
  if (!next(view)) return false;
  line.assign(view);
  return true;
}

bool dosreader::next(std::string_view& line) {
  if (failed()) return false;
  for (std::string_view piece; pending;)
    if (!more(piece) && failed()) return false;
  cutting = false;
  linestart = taken;
  if (piecesize > 0) return nextpiece(line);
  for (;;) {
    size_t have = len - pos;
    size_t look = cutlimit > 0 ? std::min(have, cutlimit) : have;
    // Only the new bytes are searched each time, so a long line costs time
    // linear in its length.
    if (scanned < look) {
      const char* from = buf.get() + pos;
      const char* nl = findnewline(from + scanned, look - scanned);
      if (nl) {
        line = take(static_cast<size_t>(nl - from) + 1);
        return true;
      }
      scanned = look;
    }
    // One byte past the limit and no line end: the line is longer.
    if (cutlimit > 0 && have > cutlimit) {
      line = take(cutlimit);
      cutting = pending = true;
      return true;
    }
    if (!fill()) break;
  }
  if (pos == len || failed()) return false;
  line = take(len - pos);  // the last line, without a line end
  return true;
}

// The next line, or piece of one: the bytes up to the next LF when the
// text before its line end (LF or CR LF) is at most piecesize long, else
// the next piecesize bytes. Enough is read to see a piece and a CR LF.
bool dosreader::nextpiece(std::string_view& line) {
  while (len - pos < piecesize + 2 && fill()) {
  }
  if (failed() || pos == len) return false;
  const char* from = buf.get() + pos;
  size_t have = len - pos, size = std::min(have, piecesize);
  const char* found = findnewline(from, std::min(have, piecesize + 2));
  bool ends = true;
  if (found) {
    size_t n = static_cast<size_t>(found - from) + 1;
    size_t text = n - 1 - (n >= 2 && from[n - 2] == '\r' ? 1 : 0);
    if (text <= piecesize) size = n;
    else ends = false;
  } else if (have > piecesize) {
    ends = false;
  } else {
    size = have;  // the file's last line, without a line end
  }
  inpiece = midline || !ends;
  midline = !ends;
  line = take(size);
  return true;
}

bool dosreader::more(std::string_view& piece) {
  if (!pending || failed()) return false;
  if (pos == len && !fill()) {
    pending = false;  // the file or its end-of-file mark ends the line
    return false;
  }
  const char* from = buf.get() + pos;
  const void* nl = std::memchr(from, '\n', len - pos);
  pending = nl == nullptr;
  piece = take(nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) + 1 : len - pos);
  return true;
}

bool dosreader::copyline(doswriter& out) {
  for (std::string_view piece; more(piece);)
    if (!out.write(piece)) return false;
  return !failed();
}

bool dosreader::copyrest(doswriter& out) {
  if (failed()) return false;
  if (!marked) return true;
  if (!out.write(rest)) return false;
  rest.clear();
  // The lines are done with, so their buffer carries the rest.
  len = pos = 0;
  reserve(chunk);
  for (;;) {
    std::string why;
    long n = fs->read(h, buf.get(), chunk, why);
    if (n < 0) return readfailed(why);
    if (n == 0) return true;
    if (!out.writeall(buf.get(), static_cast<size_t>(n))) return false;
  }
}

doswriter::~doswriter() {
  if (isopen()) close();
}

void doswriter::attach(filesystem& system, filesystem::handle handle, const std::string& path, bool synced) {
  if (isopen()) close();
  fs = &system;
  h = handle;
  name = path;
  err.clear();
  used = 0;
  offset = unasked = 0;
  early = synced;
  sum = bytesum();
  if (!buf) buf.reset(new char[chunk + roomslack]);
}

bool doswriter::fail(const std::string& why) {
  if (err.empty()) err = name + ": " + why;
  return false;
}

bool doswriter::put(const char* data, size_t size) {
  std::string why;
  if (!fs->write(h, data, size, why)) return fail(why);
  offset += size;
  if (early && offset - unasked >= writebackspan) {
    fs->writeback(h, unasked, offset - unasked);
    unasked = offset;
  }
  sum.add(data, size);
  return true;
}

bool doswriter::writeall(const char* data, size_t size) {
  if (!isopen() || !err.empty()) return false;
  while (size > 0) {
    // Whole blocks go to the file from where they are, uncopied.
    size_t n = chunk;
    if (used > 0 || size < chunk) {
      n = std::min(size, chunk - used);
      std::memcpy(buf.get() + used, data, n);
      used += n;
      if (used == chunk && !flush()) return false;
    } else if (!put(data, n)) {
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

char* doswriter::room(size_t size) {
  if (!isopen() || !err.empty() || size > chunk) return nullptr;
  if (size > roomslack && chunk - used < size && !flush()) return nullptr;
  return buf.get() + used;
}

void doswriter::wrote(size_t size) {
  used += size;
  if (used < chunk) return;
  // A whole block goes out; what ran past it begins the next.
  size_t over = used - chunk;
  used = 0;
  if (put(buf.get(), chunk)) std::memmove(buf.get(), buf.get() + chunk, over), used = over;
}

bool doswriter::flush() {
  if (!isopen() || !err.empty()) return false;
  if (used == 0) return true;
  size_t size = used;
  used = 0;
  return put(buf.get(), size);
}

bool doswriter::sync() {
  std::string why;
  return flush() && (fs->sync(h, why) || fail(why));
}

bool doswriter::copyattributes(const fileinfo& like) {
  std::string why;
  return isopen() && err.empty() && (fs->copyattributes(h, like, why) || fail(why));
}

bool doswriter::close() {
  if (!isopen()) return err.empty();
  bool ok = flush();
  std::string why;
  if (!fs->close(h, why) && ok) ok = fail(why);
  h = filesystem::nohandle;
  return ok && err.empty();
}
