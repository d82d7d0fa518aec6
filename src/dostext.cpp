#include "dostext.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char eofmark = 26;
const size_t chunk = 1 << 16;

std::string reason(const std::string& name) { return name + ": " + std::strerror(errno); }

bool writeall(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string dirof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

namespace {

// Appends raw file content to text by the reading rules. True when the
// end-of-file mark was met.
bool decodeinto(std::string& text, const char* raw, size_t size) {
  const char* end = static_cast<const char*>(std::memchr(raw, eofmark, size));
  bool marked = end != nullptr;
  if (!marked) end = raw + size;
  while (raw < end) {
    const char* cr = static_cast<const char*>(std::memchr(raw, '\r', static_cast<size_t>(end - raw)));
    if (!cr) cr = end;
    text.append(raw, cr);
    raw = cr + 1;
  }
  return marked;
}

}  // namespace

std::string dosdecode(const std::string& raw) {
  std::string text;
  decodeinto(text, raw.data(), raw.size());
  return text;
}

dosreader::~dosreader() { close(); }

bool dosreader::open(const std::string& path) {
  close();
  name = path;
  err.clear();
  buf.clear();
  pos = 0;
  ended = false;
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = reason(name);
    return false;
  }
  return true;
}

void dosreader::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Appends the next chunk of the file to buf, CRs dropped and cut at the
// end-of-file mark. False when nothing more can be read.
bool dosreader::fill() {
  if (ended || fd < 0) return false;
  char raw[chunk];
  ssize_t n;
  do {
    n = ::read(fd, raw, sizeof raw);
  } while (n < 0 && errno == EINTR);
  if (n < 0) err = reason(name);
  if (n <= 0) {
    ended = true;
    return false;
  }
  if (decodeinto(buf, raw, static_cast<size_t>(n))) ended = true;
  return true;
}

bool dosreader::next(std::string& line) {
  for (;;) {
    size_t nl = buf.find('\n', pos);
    if (nl != std::string::npos) {
      line.assign(buf, pos, nl + 1 - pos);
      pos = nl + 1;
      return true;
    }
    buf.erase(0, pos);
    pos = 0;
    if (!fill()) break;
  }
  if (buf.empty() || failed()) return false;
  line = buf;  // the last line, without a line end
  buf.clear();
  return true;
}

doswriter::~doswriter() {
  if (fd >= 0) close();
}

bool doswriter::fail(const std::string& what) {
  err = reason(what.empty() ? name : what);
  return false;
}

bool doswriter::open(const std::string& path, bool append) {
  if (fd >= 0) close();
  name = path;
  err.clear();
  buf.clear();
  int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd = ::open(path.c_str(), mode, 0666);
  return fd >= 0 || fail("");
}

void doswriter::adopt(int fdesc, const std::string& path) {
  if (fd >= 0) close();
  fd = fdesc;
  name = path;
  err.clear();
  buf.clear();
}

bool doswriter::write(const std::string& text) {
  if (fd < 0) return false;
  for (size_t p = 0; p < text.size();) {
    size_t nl = std::min(text.find('\n', p), text.size());
    buf.append(text, p, nl - p);
    if (nl < text.size()) buf += "\r\n";
    p = nl + 1;
  }
  return buf.size() < chunk || flush();
}

bool doswriter::flush() {
  if (fd < 0) return false;
  bool ok = writeall(fd, buf.data(), buf.size());
  buf.clear();
  return ok || fail("");
}

bool doswriter::sync() {
  if (!flush()) return false;
  return ::fsync(fd) == 0 || fail("");
}

bool doswriter::close() {
  if (fd < 0) return err.empty();
  bool ok = flush();
  if (::close(fd) != 0 && ok) ok = fail("");
  fd = -1;
  return ok;
}

bool samefile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool replacefile(const std::string& path, const std::string& source, std::string& err) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    err = reason(path);
    return false;
  }
  std::string target = resolved;
  std::free(resolved);

  struct stat old;
  if (::stat(target.c_str(), &old) != 0) {
    err = reason(target);
    return false;
  }
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    err = reason(source);
    return false;
  }
  std::string temp = dirof(target) + "/.morvil-XXXXXX";
  int out = ::mkstemp(&temp[0]);
  if (out < 0) {
    err = reason(temp);
    ::close(in);
    return false;
  }

  bool ok = true;
  char raw[chunk];
  for (;;) {
    ssize_t n = ::read(in, raw, sizeof raw);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = reason(source);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!writeall(out, raw, static_cast<size_t>(n))) {
      err = reason(temp);
      ok = false;
      break;
    }
  }
  ::close(in);
  // The owner is kept where the system lets us (it does for root, who may
  // edit another user's configuration); the permission bits always.
  if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(out, old.st_uid, old.st_gid) != 0 && errno != EPERM)
    ok = false, err = reason(temp);
  if (ok && ::fchmod(out, old.st_mode & 07777) != 0) ok = false, err = reason(temp);
  if (ok && ::fsync(out) != 0) ok = false, err = reason(temp);
  if (::close(out) != 0 && ok) ok = false, err = reason(temp);
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, err = reason(target);
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the new content is in place either way.
  int dir = ::open(dirof(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
