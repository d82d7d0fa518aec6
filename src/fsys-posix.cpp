#include "fsys.h"
#include "tempfiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name pattern of every temporary file in folder, the run's mark first;
// mkostemp() fills in the X's, or randomize() does.
std::string tempname(const std::string& folder) { return infolder(folder, tempmark() + "XXXXXX"); }

// Replaces the X's at the end of pattern, going backwards until another character turns up, so the
// mark before them stays.
void randomize(std::string& pattern) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once per process and kept between calls, so that a retry after a name clash gets new
  // letters. The process id is mixed in, so two runs differ even if random_device gave both the
  // same number.
  static std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  for (size_t i = pattern.size(); i > 0 && pattern[i - 1] == 'X'; --i)
    pattern[i - 1] = letters[pick() % (sizeof letters - 1)];
}

// Sets err to "name: reason", or the reason alone for an open file.
bool failed(std::string& err, const std::string& name = "") {
  // Always returns false, so a caller can write "ok || failed(err)", or put nohandle or -1 after a
  // comma.
  err = name.empty() ? std::strerror(errno) : name + ": " + std::strerror(errno);
  return false;
}

// A new file of a unique name in folder, mode 0600.
int namedtemp(const std::string& folder, std::string& name, std::string& err) {
  std::string pattern = tempname(folder);
  // mkostemp() writes the chosen letters into pattern itself, hence the pointer to its first
  // character. The file is created in the same step as the name is chosen, so no other process can
  // take the name in between.
  int fd = ::mkostemp(&pattern[0], O_CLOEXEC);
  if (fd < 0) return failed(err, tempname(folder)), -1;
  name = pattern;
  return fd;
}

// Gives the unnamed file fd a unique marked name in folder.
bool linkunnamed(int fd, const std::string& folder, std::string& name, std::string& err) {
#ifdef O_TMPFILE
  // linkat() never replaces an existing file, so a clash shows as EEXIST and leads to another
  // name. Any other error ends the loop at once, as a new name would not cure it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = tempname(folder);
    randomize(candidate);
    // Without the privilege that AT_EMPTY_PATH asks for, the file is
    // reached through its descriptor's entry in /proc.
    int done = ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
    if (done != 0 && (errno == ENOENT || errno == EPERM)) {
      std::string self = "/proc/self/fd/" + std::to_string(fd);
      // The entry in /proc is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to
      // link that entry and not the file behind it.
      done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (done == 0) {
      name = candidate;
      return true;
    }
    if (errno != EEXIST) return failed(err, candidate);
  }
  // Reached when a hundred names were all taken; errno is set anew for the message below, as
  // freeing the last candidate may have touched it.
  errno = EEXIST;
#else
  (void)fd;
#endif
  return failed(err, tempname(folder));
}

// Leaves info.symlink alone, since a stat result that followed a link cannot tell; status() by
// path sets it afterwards.
void fill(fileinfo& info, const struct stat& st) {
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  // Nanoseconds since the epoch: 5 s and 20 ns give 5000000020. The cast comes before the product
  // so that it is worked out in 64 bits.
  info.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.volume = static_cast<uint64_t>(st.st_dev);
  info.index = static_cast<uint64_t>(st.st_ino);
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
}

class posixfs : public filesystem {
 public:
  handle openread(const std::string& path, std::string& err) override {
    // O_NONBLOCK keeps the open from waiting for a writer when path is a FIFO, and O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(err, path), nohandle;
    return fd;
  }

  handle openunlinked(const std::string& path, std::string& err) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) return err = path + ": is a symbolic link", nohandle;
    if (fd < 0) return failed(err, path), nohandle;
    return fd;
  }

  // Returns the bytes read, which may be fewer than size, 0 at the end of the file and -1 on
  // failure.
  long read(handle h, char* data, size_t size, std::string& err) override {
    ssize_t n;
    do {
      n = ::read(h, data, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) failed(err);
    return static_cast<long>(n);
  }

  bool rewind(handle h, std::string& err) override {
    return ::lseek(h, 0, SEEK_SET) == 0 || failed(err);
  }

  // An unnamed file where the system has them (O_TMPFILE on Linux; file
  // systems without it refuse, and get a named file instead).
  handle createtemp(const std::string& folder, std::string& name, std::string& err) override {
#ifdef O_TMPFILE
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The empty name is what tells nametemp() later that this file still has to be linked into a
      // folder.
      name.clear();
      return fd;
    }
#endif
    return namedtemp(folder, name, err);
  }

  // A file that createtemp() had to name keeps that name, and folder is not used for it.
  bool nametemp(handle h, const std::string& folder, std::string& name, std::string& err) override {
    return !name.empty() || linkunnamed(h, folder, name, err);
  }

  bool newfilemode(handle h, std::string& err) override {
    // The umask can be read only by setting it, so it is set to 0 and put straight back. With a
    // umask of 022 the file gets 0666 & ~022 = 0644 in place of the 0600 it was created with.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(h, 0666 & ~mask) == 0 || failed(err);
  }

  bool write(handle h, const char* data, size_t size, std::string& err) override {
    // write() may take only part of the data, so the loop goes on from where it stopped until
    // nothing is left; size 0 succeeds without a call.
    while (size > 0) {
      ssize_t n = ::write(h, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed(err);
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool sync(handle h, std::string& err) override { return ::fsync(h) == 0 || failed(err); }

#ifdef __linux__
  // Starts the writeback of the range and returns; elsewhere nothing.
  void writeback(handle h, uint64_t offset, uint64_t size) override {
    ::sync_file_range(h, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
  }
#endif

  bool close(handle h, std::string& err) override { return ::close(h) == 0 || failed(err); }

  bool status(handle h, fileinfo& info, std::string& err) override {
    struct stat st;
    if (::fstat(h, &st) != 0) return failed(err);
    fill(info, st);
    return true;
  }

  bool status(const std::string& path, fileinfo& info, std::string& err) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return failed(err, path);
    fill(info, st);
    // stat() followed the link, so info describes the target; only this second look, at the name
    // itself, shows whether path is a link. Should lstat() fail, it counts as none.
    info.symlink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    return true;
  }

  bool trusted(const fileinfo& info) const override {
    return (info.owner == ::geteuid() || info.owner == 0) && (info.mode & 022) == 0;
  }

  bool mine(const fileinfo& info) const override { return info.owner == ::geteuid(); }

  bool copyattributes(handle h, const fileinfo& like, std::string& err) override {
    // The owner is kept where the system lets us (it does for root, who may
    // edit another user's configuration); the permission bits always.
    if ((like.owner != ::geteuid() || like.group != ::getegid()) &&
        ::fchown(h, like.owner, like.group) != 0 && errno != EPERM)
      return failed(err);
    // The mode is set after the owner, because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    return ::fchmod(h, like.mode) == 0 || failed(err);
  }

  bool resolve(const std::string& path, std::string& real, std::string& err) override {
    // Given a null buffer, realpath() allocates the result, which has to be freed here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return failed(err, path);
    real = resolved;
    std::free(resolved);
    return true;
  }

  bool rename(const std::string& from, const std::string& to, std::string& err) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return failed(err, to);
    return true;
  }

  // The name is made once, by the link itself: a random one of the mark,
  // another where it is taken.
  bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = tempname(folder);
      randomize(candidate);
      candidate += "l";
      if (::link(from.c_str(), candidate.c_str()) == 0) {
        name = candidate;
        return true;
      }
      if (errno != EEXIST) return failed(err, candidate);
    }
    errno = EEXIST;
    return failed(err, tempname(folder));
  }

  // With swapped true the old file now stands under from, where the caller still has it; after the
  // plain rename it has lost the name to, and from is gone.
  bool exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) override {
    swapped = false;
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return swapped = true;
    // Not on this file system, or nothing at to: a plain rename.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT && errno != ENOTSUP) return failed(err, to);
#endif
    return rename(from, to, err);
  }

  bool names(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
             std::string& err) override {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return failed(err, folder);
    // readdir() returns null both at the end and on an error, and only errno tells them apart. It
    // is cleared again after each entry because push_back may change it.
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found.push_back(e->d_name);
      errno = 0;
    }
    bool ok = errno == 0 || failed(err, folder);
    ::closedir(d);
    return ok;
  }

  bool remove(const std::string& path, std::string& err) override {
    // A file already gone counts as removed, so clean-up can be repeated.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failed(err, path);
    return true;
  }

  // Asked of the effective user, as the files will be made.
  bool canwrite(const std::string& folder, std::string& err) override {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 || failed(err, folder);
  }

  bool syncfolder(const std::string& folder, std::string& err) override {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed(err, folder);
    // A rename lasts through a crash only once its folder is flushed too. EINVAL comes from file
    // systems that cannot flush a folder, and is taken as success.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) failed(err, folder);
    ::close(fd);
    return ok;
  }

  handle openupdate(const std::string& path, bool& readonly, std::string& err) override {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Tells a file that may not be written from one that is missing or fails otherwise. It is
    // worked out before failed() is called, while errno is still that of open().
    readonly = fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
    if (fd < 0) return failed(err, path), nohandle;
    return fd;
  }

  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    ssize_t n;
    do {
      // pread() leaves the file position alone, so this does not disturb a read() in progress on
      // the same handle.
      n = ::pread(h, data, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) failed(err);
    return static_cast<long>(n);
  }

  bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) override {
    while (size > 0) {
      ssize_t n = ::pwrite(h, data, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // A write of nothing would repeat for ever, so it is turned into an I/O error. The
      // assignment to errno comes first because failed() takes its text from there.
      if (n <= 0) return n == 0 ? (errno = EIO, failed(err)) : failed(err);
      data += n;
      size -= static_cast<size_t>(n);
      // The offset moves with the data: if 60 of 100 bytes go in at 500, the other 40 follow at
      // 560.
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }

  // The same fcntl write lock that Squish's own Unix build takes, and with
  // it flock(LOCK_EX) on the whole file, which SQPACK's flock(LOCK_SH)
  // meets: neither kind of lock sees the other.
  bool lockbytes(handle h, uint64_t offset, uint64_t length, bool& busy, std::string& err) override {
    struct flock lk;
    std::memset(&lk, 0, sizeof lk);
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = static_cast<off_t>(offset);
    lk.l_len = static_cast<off_t>(length);
    busy = false;
    while (::fcntl(h, F_SETLK, &lk) != 0) {
      if (errno == EINTR) continue;
      busy = errno == EACCES || errno == EAGAIN;
      return failed(err);
    }
    while (::flock(h, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      busy = errno == EWOULDBLOCK;
      return failed(err);
    }
    return true;
  }

  handle lock(const std::string& what, bool& busy, std::string& err) override {
    int fd = ::open(what.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(err, what), nohandle;
    if (!lock(fd, busy, err)) {
      ::close(fd);
      // lock() on a handle gives the reason alone, so the name is put before it here.
      err = what + ": " + err;
      return nohandle;
    }
    return fd;
  }

  // flock locks belong to the open file, so reading the configuration
  // through another descriptor does not drop them, as it would fcntl's.
  bool lock(handle h, bool& busy, std::string& err) override {
    busy = false;
    while (::flock(h, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      busy = errno == EWOULDBLOCK;
      return failed(err);
    }
    return true;
  }

  // Closing the descriptor is what releases the flock lock, so the handle is not to be used or
  // closed again.
  void unlock(handle h) override { ::close(h); }
};

}  // namespace

const char folderseparators[] = "/";

bool isabsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string squishpath(const std::string& path) {
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  std::string read = path.substr(drive ? 2 : 0);
  for (char& c : read)
    if (c == '\\') c = '/';
  return read;
}

filesystem& systemfs() {
  static posixfs fs;
  return fs;
}
