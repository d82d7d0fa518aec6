#include "dostext.h"

#include <cstring>

namespace {

const char eofmark = 26;
const size_t chunk = 1 << 18;

}  // namespace

void dosreader::attach(filesystem& system, filesystem::handle handle, const std::string& path) {
  fs = &system;
  h = handle;
  name = path;
  err.clear();
  buf.clear();
  rest.clear();
  pos = scanned = 0;
  ended = marked = false;
}

bool dosreader::readfailed(const std::string& why) {
  err = name + ": read error: " + why;
  ended = true;
  return false;
}

// Appends the next chunk of the file to buf, up to the end-of-file mark,
// reading straight into it. False when nothing more can be read.
bool dosreader::fill() {
  if (ended || !fs) return false;
  size_t old = buf.size();
  buf.resize(old + chunk);
  std::string why;
  long n = fs->read(h, &buf[old], chunk, why);
  buf.resize(old + static_cast<size_t>(n > 0 ? n : 0));
  if (n < 0) return readfailed(why);
  if (n == 0) {
    ended = true;
    return false;
  }
  const char* start = buf.data() + old;
  const char* mark = static_cast<const char*>(std::memchr(start, eofmark, static_cast<size_t>(n)));
  if (!mark) return true;
  size_t at = static_cast<size_t>(mark - buf.data());
  rest.assign(buf, at, std::string::npos);
  buf.resize(at);
  ended = marked = true;
  return true;
}

bool dosreader::next(std::string& line) {
  std::string_view view;
  if (!next(view)) return false;
  line.assign(view);
  return true;
}

bool dosreader::next(std::string_view& line) {
  if (failed()) return false;
  last.clear();
  for (;;) {
    size_t nl = buf.find('\n', scanned);
    if (nl != std::string::npos) {
      line = std::string_view(buf).substr(pos, nl + 1 - pos);
      pos = scanned = nl + 1;
      return true;
    }
    // Only the new bytes are searched next time, so a long line costs time
    // linear in its length.
    scanned = buf.size() - pos;
    buf.erase(0, pos);
    pos = 0;
    if (!fill()) break;
  }
  if (buf.empty() || failed()) return false;
  // The last line, without a line end; it is kept until the next call.
  last.swap(buf);
  line = last;
  scanned = 0;
  return true;
}

bool dosreader::copyrest(doswriter& out) {
  if (failed()) return false;
  if (!marked) return true;
  if (!out.write(rest)) return false;
  rest.clear();
  char raw[chunk];
  for (;;) {
    std::string why;
    long n = fs->read(h, raw, sizeof raw, why);
    if (n < 0) return readfailed(why);
    if (n == 0) return true;
    if (!out.writeall(raw, static_cast<size_t>(n))) return false;
  }
}

doswriter::~doswriter() {
  if (isopen()) close();
}

void doswriter::attach(filesystem& system, filesystem::handle handle, const std::string& path) {
  if (isopen()) close();
  fs = &system;
  h = handle;
  name = path;
  err.clear();
  buf.clear();
}

bool doswriter::fail(const std::string& why) {
  if (err.empty()) err = name + ": " + why;
  return false;
}

bool doswriter::writeall(const char* data, size_t size) {
  if (!isopen() || !err.empty()) return false;
  buf.append(data, size);
  return buf.size() < chunk || flush();
}

bool doswriter::flush() {
  if (!isopen() || !err.empty()) return false;
  if (buf.empty()) return true;
  std::string why;
  bool ok = fs->write(h, buf.data(), buf.size(), why);
  buf.clear();
  return ok || fail(why);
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
