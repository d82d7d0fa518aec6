// The file system on Windows: the open files behind the filesystem
// interface. Names and paths are in fsyspath-win32.cpp, the locks in
// fsyslock-win32.cpp.
#include "fsys-win32.h"

#include "tempfiles.h"

using namespace winfs;

namespace {

class win32fs : public filesystem {
 public:
  handle openread(const std::string& path, std::string& err) override {
    std::wstring name;
    if (!named(path, name, err)) return nohandle;
    // The sharing flags let other programs read, write, rename or delete the file meanwhile.
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened as well.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path), nohandle;
    return keep(h);
  }

  // A reparse point (a symbolic link, a junction) is opened as itself and
  // refused.
  handle openunlinked(const std::string& path, std::string& err) override {
    std::wstring name;
    if (!named(path, name, err)) return nohandle;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path), nohandle;
    BY_HANDLE_FILE_INFORMATION bh;
    if (GetFileInformationByHandle(h, &bh) && (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(h);
      return err = path + ": is a symbolic link", nohandle;
    }
    return keep(h);
  }

  long read(handle h, char* data, size_t size, std::string& err) override {
    DWORD n = 0;
    if (!ReadFile(of(h), data, static_cast<DWORD>(size), &n, nullptr)) {
      // Both codes mean that there is no more data, the second when the writing end of a pipe was
      // closed, so they give 0 like an ordinary end of file.
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
      return failed(err), -1;
    }
    return static_cast<long>(n);
  }

  bool rewind(handle h, std::string& err) override {
    LARGE_INTEGER zero = {};
    return SetFilePointerEx(of(h), zero, nullptr, FILE_BEGIN) || failed(err);
  }

  // The file has a name from the start. CREATE_NEW refuses an existing one, so a clash only leads
  // to the next candidate, up to a hundred times.
  handle createtemp(const std::string& folder, std::string& name, std::string& err) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = uniquename(folder);
      std::wstring wname;
      if (!named(candidate, wname, err)) return nohandle;
      HANDLE h = CreateFileW(wname.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      // Taken at once, since the string work that follows could change the last error.
      DWORD code = GetLastError();
      if (h != INVALID_HANDLE_VALUE) {
        name = candidate;
        return keep(h);
      }
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return failed(err, candidate, code), nohandle;
    }
    return failed(err, infolder(folder, tempmark() + "XXXXXX"), ERROR_FILE_EXISTS), nohandle;
  }

  bool write(handle h, const char* data, size_t size, std::string& err) override {
    while (size > 0) {
      DWORD n = 0;
      // WriteFile counts in 32 bits, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
      // three calls.
      DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      if (!WriteFile(of(h), data, chunk, &n, nullptr)) return failed(err);
      // Success with nothing written would keep the loop going for ever, so it is made an error.
      if (n == 0) return failed(err, "", ERROR_WRITE_FAULT);
      data += n;
      size -= n;
    }
    return true;
  }

  bool sync(handle h, std::string& err) override { return FlushFileBuffers(of(h)) || failed(err); }

  // The slot is emptied even if CloseHandle fails, so the handle is finished either way.
  bool close(handle h, std::string& err) override { return CloseHandle(drop(h)) || failed(err); }

  bool status(handle h, fileinfo& info, std::string& err) override {
    BY_HANDLE_FILE_INFORMATION bh;
    if (!GetFileInformationByHandle(of(h), &bh)) return failed(err);
    describe(of(h), bh, info);
    return true;
  }

  bool status(const std::string& path, fileinfo& info, std::string& err) override {
    return pathstatus(path, info, err);
  }

  // fileinfo holds no owner here, and the ACLs are not read: no owner
  // check on Windows.
  bool trusted(const fileinfo&) const override { return true; }
  bool mine(const fileinfo&) const override { return true; }

  // Gives the new copy like's attributes. The copy is about to take like's
  // place, so this is where a file that another program holds open without
  // sharing delete is found: before anything is published, rather than
  // after some of the files are. Its ACL and owner come with the
  // replacement itself (rename).
  bool copyattributes(handle h, const fileinfo& like, std::string& err) override {
    // The times stay 0, which tells Windows to leave them as they are.
    FILE_BASIC_INFO basic = {};
    // The read-only bit is left off the copy: 0x21, archive and read-only, becomes 0x20.
    // Attributes of 0 would mean "no change", hence FILE_ATTRIBUTE_NORMAL when like has none.
    basic.FileAttributes = like.attributes ? like.attributes & ~FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(of(h), FileBasicInfo, &basic, sizeof basic)) return failed(err);
    std::wstring target;
    std::string shown;
    // Only replaceable() can fail the call here. If no other open handle is on like's file, or its
    // name cannot be narrowed, there is nothing to test and the copy passes.
    return !openedname(like, h, target) || !narrowname(target, shown) || replaceable(target, shown, err);
  }

  bool resolve(const std::string& path, std::string& real, std::string& err) override {
    return resolvepath(path, real, err);
  }

  bool rename(const std::string& from, const std::string& to, std::string& err) override {
    return replacefile(from, to, unsynced, err);
  }

  // One candidate is tried, and name is set only once the link exists.
  bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) override {
    std::string candidate = uniquename(folder);
    if (!linkfile(from, candidate, err)) return false;
    name = candidate;
    return true;
  }

  // Windows has no swap of two names: a plain replacement.
  bool exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) override {
    swapped = false;
    return rename(from, to, err);
  }

  // The folder must be there; its ACL is not read (the nearest check
  // without one): a folder that refuses is found when the run makes its
  // first file there.
  bool canwrite(const std::string& folder, std::string& err) override {
    fileinfo info;
    if (!pathstatus(folder, info, err)) return false;
    return info.directory || (err = folder + ": " + systemerror(ERROR_DIRECTORY), false);
  }

  bool names(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
             std::string& err) override {
    return listnames(folder, prefix, found, err);
  }

  bool remove(const std::string& path, std::string& err) override { return removefile(path, err); }

  // Gets the same list that rename() hands to replacefile(), so it has to be called after the
  // replacements it is to cover.
  bool syncfolder(const std::string& folder, std::string& err) override {
    return syncfolders(folder, unsynced, err);
  }

  handle openupdate(const std::string& path, bool& readonly, std::string& err) override {
    readonly = false;
    std::wstring name;
    if (!named(path, name, err)) return nohandle;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD code = GetLastError();
    // As with the POSIX version, readonly marks a refusal to write, not a missing file.
    readonly = h == INVALID_HANDLE_VALUE && (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path, code), nohandle;
    return keep(h);
  }

  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    // The offset travels in the OVERLAPPED structure, yet on a handle opened for ordinary use the
    // file position moves too. A read() after this goes on from here unless rewind() comes first.
    OVERLAPPED at = overlapped(offset);
    DWORD n = 0;
    if (!ReadFile(of(h), data, static_cast<DWORD>(size), &n, &at)) {
      // Starting at or past the end is an error to Windows but a plain 0 to the caller.
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      return failed(err), -1;
    }
    return static_cast<long>(n);
  }

  bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) override {
    OVERLAPPED at = overlapped(offset);
    DWORD n = 0;
    if (!WriteFile(of(h), data, static_cast<DWORD>(size), &n, &at)) return failed(err);
    // One call has to take the whole of the data; a shorter count is reported as a write fault and
    // not continued.
    return n == size || failed(err, "", ERROR_WRITE_FAULT);
  }

  bool lockbytes(handle h, uint64_t offset, uint64_t length, bool& busy, std::string& err) override {
    return lockrange(of(h), offset, length, busy, err);
  }

  // A file is locked as lock(handle) locks it, a folder by its lock file.
  handle lock(const std::string& what, bool& busy, std::string& err) override {
    busy = false;
    fileinfo info;
    // The kind of what has to be known first, as folders and files are locked by different means.
    if (!status(what, info, err)) return nohandle;
    if (info.directory) {
      HANDLE h = lockfolder(what, busy, err);
      return h == INVALID_HANDLE_VALUE ? nohandle : keep(h);
    }
    handle h = openread(what, err);
    if (h == nohandle) return nohandle;
    if (lock(h, busy, err)) return h;
    err = what + ": " + err;
    // Closes the file again, so a failed lock leaves no handle open.
    unlock(h);
    return nohandle;
  }

  bool lock(handle h, bool& busy, std::string& err) override { return lockfile(of(h), busy, err); }

  void unlock(handle h) override { CloseHandle(drop(h)); }

 private:
  handle keep(HANDLE h) {
    handles.push_back(h);
    return static_cast<handle>(handles.size() - 1);
  }
  // The at() throws for a number never given out, nohandle included if it is negative; a dropped
  // handle yields INVALID_HANDLE_VALUE, which the system calls refuse.
  HANDLE of(handle h) const { return handles.at(static_cast<size_t>(h)); }
  // h's system handle, which h no longer names.
  HANDLE drop(handle h) {
    HANDLE raw = of(h);
    // The system may give the same HANDLE value to a later file, so it must not stay here, where
    // openedname() would ask about it.
    handles[static_cast<size_t>(h)] = INVALID_HANDLE_VALUE;
    return raw;
  }

  // The real path of a file the run has open other than through except,
  // found by its identity.
  bool openedname(const fileinfo& like, handle except, std::wstring& name) const {
    // A linear search over the open handles. The one in except is passed over because it is the
    // new copy, not the file it is to replace.
    for (size_t i = 0; i < handles.size(); ++i) {
      BY_HANDLE_FILE_INFORMATION bh;
      if (handles[i] == INVALID_HANDLE_VALUE || i == static_cast<size_t>(except) ||
          !GetFileInformationByHandle(handles[i], &bh))
        continue;
      fileinfo info;
      describe(handles[i], bh, info);
      if (info.samefile(like) && finalpath(handles[i], name)) return true;
    }
    return false;
  }

  std::string uniquename(const std::string& folder) {
    static unsigned counter = 0;
    unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    // The counter makes names asked for within the same clock tick differ, and the process id
    // parts runs that start together.
    seed += ++counter * 7919ull;
    std::string suffix;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Writes the seed's six lowest base-36 digits, lowest first: a seed of 37 gives "bbaaaa".
    // Nothing here checks that the name is free; that is left to the creating call.
    for (int i = 0; i < 6; ++i, seed /= 36) suffix += letters[seed % 36];
    return infolder(folder, tempmark() + suffix);
  }

  std::vector<HANDLE> handles;
  // Folders that hold a replacement whose flush failed.
  std::vector<std::wstring> unsynced;
};

}  // namespace

const char folderseparators[] = "\\/";

// "C:\\x", "/x" and "\\x" count as absolute. "C:x" does not, as it depends on the current folder
// of that drive.
bool isabsolute(const std::string& path) {
  bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string squishpath(const std::string& path) { return path; }

// Made on the first call and shared from then on, so handles are valid across the callers.
filesystem& systemfs() {
  static win32fs fs;
  return fs;
}
