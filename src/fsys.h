// The file system as Morvil uses it: one small interface for every file
// operation, so that the pass can run on the real system or on an in-memory
// fake that fails any chosen call. The systems' implementations live in
// fsys-posix.cpp and fsys-win32.cpp (with fsyspath-win32.cpp and
// fsyslock-win32.cpp); nothing else includes an operating-system header.
//
// Every operation that can fail returns false (or nohandle) and sets err to
// the file's name and the system's reason, "name: reason"; operations on an
// open file give the reason alone.
#ifndef MORVIL_FSYS_H
#define MORVIL_FSYS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct fileinfo {
  bool regular = false;
  bool directory = false;
  uint64_t size = 0;
  int64_t mtime = 0;  // nanoseconds
  uint64_t volume = 0, index = 0;  // together the file's identity
  uint32_t mode = 0;  // permission bits
  uint32_t owner = 0, group = 0;
  uint32_t attributes = 0;  // the system's own flags, kept on a replacement (Windows)
  bool readonly = false;    // the system will not let it be replaced (Windows' read-only flag)
  bool symlink = false;     // the path itself is a symbolic link (status of a path only)

  bool samefile(const fileinfo& other) const { return volume == other.volume && index == other.index; }
  // The same file with the same size and modification time.
  bool unchanged(const fileinfo& other) const {
    return samefile(other) && size == other.size && mtime == other.mtime;
  }
};

class filesystem {
 public:
  using handle = int;
  static constexpr handle nohandle = -1;

  virtual ~filesystem() = default;

  // Opens path for reading, without waiting for a writer when it is a FIFO.
  virtual handle openread(const std::string& path, std::string& err) = 0;
  // Opens path for reading as openread() does, but never through a
  // symbolic link (or Windows' reparse point) at its last part: that
  // fails. For a file that other hands may have put there.
  virtual handle openunlinked(const std::string& path, std::string& err) = 0;
  // Reads up to size bytes: the count, 0 at the end, -1 on an error.
  virtual long read(handle h, char* data, size_t size, std::string& err) = 0;
  // Goes back to the start of a file opened for reading.
  virtual bool rewind(handle h, std::string& err) = 0;
  // Creates a new temporary file in folder that only its owner may read
  // (mode 0600). Where the system allows, the file has no name until
  // nametemp() gives it one, so that a process that dies before that
  // leaves nothing behind; name is empty then. Elsewhere it gets a unique
  // name at once, and name receives its path.
  virtual handle createtemp(const std::string& folder, std::string& name, std::string& err) = 0;
  // Gives the file h that createtemp() made in folder a unique temporary
  // name there when it has none yet (name is empty); name receives its
  // path. A file that has a name keeps it.
  virtual bool nametemp(handle /*h*/, const std::string& /*folder*/, std::string& /*name*/, std::string& /*err*/) {
    return true;
  }
  // Gives an open file the permission bits that the system gives a new
  // file (on POSIX 0666 less the umask). Nothing where files have none.
  virtual bool newfilemode(handle /*h*/, std::string& /*err*/) { return true; }
  // Writes all of data.
  virtual bool write(handle h, const char* data, size_t size, std::string& err) = 0;
  // Waits until everything written to h is on the disk.
  virtual bool sync(handle h, std::string& err) = 0;
  // Asks the system to start writing size bytes of h at offset to the disk,
  // without waiting, so that a later sync() has less to wait for. A hint
  // only: it may do nothing (as here), and it reports nothing.
  virtual void writeback(handle, uint64_t /*offset*/, uint64_t /*size*/) {}
  virtual bool close(handle h, std::string& err) = 0;

  // What an open file is.
  virtual bool status(handle h, fileinfo& info, std::string& err) = 0;
  // What path is, symbolic links followed.
  virtual bool status(const std::string& path, fileinfo& info, std::string& err) = 0;
  // Whether the file described may be taken as written by this user's own
  // runs: owned by the user the program runs as, or by root, and writable
  // by nobody else. Where the system keeps no such owner (Windows) it is
  // told by nothing, and every file passes.
  virtual bool trusted(const fileinfo& info) const = 0;
  // Whether the file described belongs to the user the program runs as
  // (everywhere on a system that keeps no owners).
  virtual bool mine(const fileinfo& info) const = 0;
  // Gives an open file the permission bits of like, and its owner where the
  // system allows it.
  virtual bool copyattributes(handle h, const fileinfo& like, std::string& err) = 0;
  // The absolute path of path with every symbolic link followed.
  virtual bool resolve(const std::string& path, std::string& real, std::string& err) = 0;

  // Replaces to by from in one step; a file of the name to is replaced, not
  // written through.
  virtual bool rename(const std::string& from, const std::string& to, std::string& err) = 0;
  // Gives the file from a second, unique name in folder, a temporary file
  // like the named ones of createtemp(); name receives its path.
  virtual bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) = 0;
  // Swaps the files at from and to in one step, so that the file that was
  // at to can still be looked at, at from; swapped tells that it did. Where
  // the system or the file system cannot swap, or nothing is at to, it
  // renames from to to instead, and swapped is false.
  virtual bool exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) = 0;
  virtual bool remove(const std::string& path, std::string& err) = 0;
  // The names in folder (without the folder) that begin with prefix.
  virtual bool names(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
                     std::string& err) = 0;
  // Whether this user may make and remove names in folder: false with err
  // set ("folder: reason") when the system says it may not.
  virtual bool canwrite(const std::string& folder, std::string& err) = 0;
  // Makes the names in folder durable.
  virtual bool syncfolder(const std::string& folder, std::string& err) = 0;

  // Opens an existing file for reading and writing in place, neither
  // created nor truncated. readonly is true when the file or its file
  // system refuses to be written.
  virtual handle openupdate(const std::string& path, bool& readonly, std::string& err) = 0;
  // Reads or writes size bytes at offset; readat gives the count read.
  virtual long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) = 0;
  virtual bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) = 0;
  // Takes the write lock on length bytes at offset that Squish takes while
  // it updates a message base, without waiting; busy when another process
  // holds a lock there. On POSIX it takes an exclusive flock() on the file
  // as well, which SQPACK's shared one keeps out. Both are dropped when h
  // is closed.
  virtual bool lockbytes(handle h, uint64_t offset, uint64_t length, bool& busy, std::string& err) = 0;

  // Takes an exclusive lock on what is (a file or a folder) without waiting.
  // The lock blocks other Morvil runs only, not readers, and the system
  // drops it when the process ends, however it ends. busy is true when
  // another run holds it. Release with unlock().
  virtual handle lock(const std::string& what, bool& busy, std::string& err) = 0;
  // Locks an open file the same way.
  virtual bool lock(handle h, bool& busy, std::string& err) = 0;
  virtual void unlock(handle h) = 0;
};

// The real file system.
filesystem& systemfs();
// The characters that separate the folders of a path on this system, the
// one it prefers first.
extern const char folderseparators[];

// Whether path names a file without regard to the working folder.
bool isabsolute(const std::string& path);
// A path from squish.cfg (an area's path, an Include's file name) as Squish
// on this system opens it: on POSIX, as Squish for Unix reads it, a drive
// letter and its colon cut off the front and every backslash a slash; on
// Windows as it stands.
std::string squishpath(const std::string& path);

// The folder part of path ("." when it has none) and its last part.
std::string folderof(const std::string& path);
std::string nameof(const std::string& path);
// name joined to folder with the preferred separator ("." leaves it alone).
std::string infolder(const std::string& folder, const std::string& name);

#endif
