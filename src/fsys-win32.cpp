#include "fsys.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "tempfiles.h"
#include "wintext.h"

namespace {

// Sets err to "name: reason", or the reason alone for an open file.
bool failed(std::string& err, const std::string& name = "", DWORD code = GetLastError()) {
  err = name.empty() ? systemerror(code) : name + ": " + systemerror(code);
  return false;
}

bool missingcode(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// path in the system's UTF-16. A name that is not valid UTF-8 (an Include
// line written in a DOS code page) is refused rather than turned into
// another name.
bool named(const std::string& path, std::wstring& name, std::string& err) {
  if (widename(path, name)) return true;
  err = path + ": not valid UTF-8";
  return false;
}

// The path of an open file with every link followed, without the prefix
// for long paths ("\\\\?\\") where it is short enough to do without.
bool finalpath(HANDLE h, std::wstring& path) {
  DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return false;
  std::wstring full(n, L'\0');
  n = GetFinalPathNameByHandleW(h, &full[0], n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= full.size()) return false;
  full.resize(n);
  if (full.size() < MAX_PATH + 4) {
    if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) full.replace(0, 8, L"\\\\");
    else if (full.compare(0, 4, L"\\\\?\\") == 0) full.erase(0, 4);
  }
  path.swap(full);
  return true;
}

// Opens a name only to ask about it, whoever else has it open.
HANDLE openany(const std::wstring& name, DWORD access = 0) {
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// False, with err saying so, when another program holds the file open
// without sharing delete: Windows then lets no one rename it, replace it or
// remove a name of it until that program closes it.
bool replaceable(const std::wstring& name, const std::string& shown, std::string& err) {
  HANDLE h = openany(name, DELETE);
  if (h != INVALID_HANDLE_VALUE) return CloseHandle(h), true;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return true;
  err = shown + ": another program has it open and does not let it be replaced (" +
        systemerror(ERROR_SHARING_VIOLATION) + ")";
  return false;
}

// The real path of a name, every link followed.
bool realpath(const std::wstring& name, std::wstring& real) {
  HANDLE h = openany(name);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = finalpath(h, real);
  CloseHandle(h);
  return ok;
}

// name in folder.
std::wstring joined(const std::wstring& folder, const std::wstring& name) {
  bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
  return folder + (separated ? L"" : L"\\") + name;
}

// The number of names the file has: more than one for a backup made as a
// second name of the file it keeps.
DWORD namecount(const std::wstring& name) {
  HANDLE h = openany(name);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION bh;
  DWORD links = GetFileInformationByHandle(h, &bh) ? bh.nNumberOfLinks : 0;
  CloseHandle(h);
  return links;
}

std::wstring fullname(const std::wstring& name) {
  DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return name;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(name.c_str(), n, &full[0], nullptr);
  if (n == 0 || n >= full.size()) return name;
  full.resize(n);
  return full;
}

// The folder part of a full name.
std::wstring folderpart(const std::wstring& full) {
  size_t at = full.find_last_of(L"\\/");
  return at == std::wstring::npos ? L"." : full.substr(0, at == 2 && full[1] == L':' ? 3 : at);
}

// The last part of a path, and whether two names are the same to the
// system, which ignores case.
std::wstring lastpart(const std::wstring& path) {
  size_t at = path.find_last_of(L"\\/:");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}
bool samename(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Hands a folder's names to the disk: a folder opened for writing can be
// flushed like a file.
bool flushfolder(const std::wstring& folder, DWORD& code) {
  HANDLE h = CreateFileW(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
  code = GetLastError();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
}

void describe(HANDLE h, const BY_HANDLE_FILE_INFORMATION& bh, fileinfo& info) {
  info.directory = (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.directory && GetFileType(h) == FILE_TYPE_DISK;
  info.size = static_cast<uint64_t>(bh.nFileSizeHigh) << 32 | bh.nFileSizeLow;
  info.mtime = static_cast<int64_t>(static_cast<uint64_t>(bh.ftLastWriteTime.dwHighDateTime) << 32 |
                                    bh.ftLastWriteTime.dwLowDateTime) * 100;
  info.volume = bh.dwVolumeSerialNumber;
  info.index = static_cast<uint64_t>(bh.nFileIndexHigh) << 32 | bh.nFileIndexLow;
  info.mode = bh.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  info.attributes = bh.dwFileAttributes;
  info.readonly = (bh.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The lock that keeps other Morvil runs off a file: a byte far past any
// end a configuration can have, which Squish never reads, since Windows
// locks are mandatory for every reader of the bytes they cover.
const DWORD lockhigh = 0x7fffffff;

class win32fs : public filesystem {
 public:
  handle openread(const std::string& path, std::string& err) override {
    std::wstring name;
    if (!named(path, name, err)) return nohandle;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path), nohandle;
    return keep(h);
  }

  long read(handle h, char* data, size_t size, std::string& err) override {
    DWORD n = 0;
    if (!ReadFile(of(h), data, static_cast<DWORD>(size), &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
      return failed(err), -1;
    }
    return static_cast<long>(n);
  }

  bool rewind(handle h, std::string& err) override {
    LARGE_INTEGER zero = {};
    return SetFilePointerEx(of(h), zero, nullptr, FILE_BEGIN) || failed(err);
  }

  handle createtemp(const std::string& folder, std::string& name, std::string& err) override {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = uniquename(folder);
      std::wstring wname;
      if (!named(candidate, wname, err)) return nohandle;
      HANDLE h = CreateFileW(wname.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
      DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      if (!WriteFile(of(h), data, chunk, &n, nullptr)) return failed(err);
      if (n == 0) return failed(err, "", ERROR_WRITE_FAULT);
      data += n;
      size -= n;
    }
    return true;
  }

  bool sync(handle h, std::string& err) override { return FlushFileBuffers(of(h)) || failed(err); }

  bool close(handle h, std::string& err) override {
    HANDLE raw = of(h);
    handles[static_cast<size_t>(h)] = INVALID_HANDLE_VALUE;
    return CloseHandle(raw) || failed(err);
  }

  bool status(handle h, fileinfo& info, std::string& err) override {
    BY_HANDLE_FILE_INFORMATION bh;
    if (!GetFileInformationByHandle(of(h), &bh)) return failed(err);
    describe(of(h), bh, info);
    return true;
  }

  bool status(const std::string& path, fileinfo& info, std::string& err) override {
    std::wstring name;
    if (!named(path, name, err)) return false;
    HANDLE h = openany(name);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path);
    BY_HANDLE_FILE_INFORMATION bh;
    bool ok = GetFileInformationByHandle(h, &bh);
    DWORD code = GetLastError();
    if (ok) describe(h, bh, info);
    // The name itself is a link when it is a reparse point, or when the
    // file's real path is not its folder's real path and its name (wine
    // shows a POSIX symbolic link only so).
    std::wstring real, folder;
    DWORD attributes = GetFileAttributesW(name.c_str());
    info.symlink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (ok && !info.symlink && finalpath(h, real) && realpath(folderpart(fullname(name)), folder))
      info.symlink = !samename(real, joined(folder, lastpart(name)));
    CloseHandle(h);
    return ok || failed(err, path, code);
  }

  // Gives the new copy like's attributes. The copy is about to take like's
  // place, so this is where a file that another program holds open without
  // sharing delete is found: before anything is published, rather than
  // after some of the files are. Its ACL and owner come with the
  // replacement itself (rename).
  bool copyattributes(handle h, const fileinfo& like, std::string& err) override {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = like.attributes ? like.attributes & ~FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(of(h), FileBasicInfo, &basic, sizeof basic)) return failed(err);
    std::wstring target;
    std::string shown;
    return !openedname(like, h, target) || !narrowname(target, shown) || replaceable(target, shown, err);
  }

  bool resolve(const std::string& path, std::string& real, std::string& err) override {
    std::wstring name, full;
    if (!named(path, name, err)) return false;
    // A file whose real path its file system cannot tell is taken by its
    // full name.
    if (!realpath(name, full)) {
      if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return failed(err, path);
      full = fullname(name);
    }
    if (!narrowname(full, real)) {
      err = path + ": its real path cannot be written in UTF-8";
      return false;
    }
    return true;
  }

  // A file of the name to is replaced by ReplaceFileW, which gives the new
  // file the old one's ACL, owner and attributes. A file with more names
  // than one (a backup made as a second name of the file it keeps) moves
  // with its own, and a new name is a plain write-through move.
  bool rename(const std::string& from, const std::string& to, std::string& err) override {
    std::wstring src, dst;
    if (!named(from, src, err) || !named(to, dst, err)) return false;
    DWORD attributes = GetFileAttributesW(dst.c_str());
    bool existing = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (existing && namecount(src) == 1) {
      // Checked first, since wine's ReplaceFileW leaves a file of its
      // own behind when the old file cannot be moved.
      if (!replaceable(dst, to, err)) return false;
      dst = fullname(dst);
      if (!ReplaceFileW(dst.c_str(), fullname(src).c_str(), nullptr, 0, nullptr, nullptr)) return failed(err, to);
      // ReplaceFileW does not write through; the folder's flush does.
      DWORD code;
      std::wstring folder = folderpart(dst);
      if (!flushfolder(folder, code)) unsynced.push_back(folder);
    } else if (!MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return failed(err, to);
    }
    return true;
  }

  // No second name for a file that another program holds open without
  // sharing delete: it could not be removed again until that program
  // closes the file.
  bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) override {
    std::string candidate = uniquename(folder);
    std::wstring src, dst;
    if (!named(from, src, err) || !named(candidate, dst, err) || !replaceable(src, from, err)) return false;
    bool ok = CreateHardLinkW(dst.c_str(), src.c_str(), nullptr);
    DWORD code = GetLastError();
    if (!ok) return failed(err, candidate, code);
    name = candidate;
    return true;
  }

  // Windows has no swap of two names: a plain replacement.
  bool exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) override {
    swapped = false;
    return rename(from, to, err);
  }

  bool names(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
             std::string& err) override {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(wide(infolder(folder, prefix + "*")).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || failed(err, folder);
    do {
      std::string name = narrow(data.cFileName);
      if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
    } while (FindNextFileW(h, &data));
    DWORD code = GetLastError();
    FindClose(h);
    return code == ERROR_NO_MORE_FILES || failed(err, folder, code);
  }

  bool remove(const std::string& path, std::string& err) override {
    std::wstring name;
    if (!named(path, name, err)) return false;
    if (!DeleteFileW(name.c_str()) && !missingcode(GetLastError())) return failed(err, path);
    return true;
  }

  // A move with MOVEFILE_WRITE_THROUGH is durable already; a folder where
  // a replacement's flush failed is flushed again.
  bool syncfolder(const std::string& folder, std::string& err) override {
    std::wstring name;
    if (!named(folder, name, err)) return false;
    name = fullname(name);
    for (size_t i = 0; i < unsynced.size(); ++i) {
      if (!samename(unsynced[i], name)) continue;
      DWORD code;
      if (!flushfolder(name, code)) return failed(err, folder, code);
      unsynced.erase(unsynced.begin() + long(i--));
    }
    return true;
  }

  handle openupdate(const std::string& path, bool& readonly, std::string& err) override {
    readonly = false;
    std::wstring name;
    if (!named(path, name, err)) return nohandle;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD code = GetLastError();
    readonly = h == INVALID_HANDLE_VALUE && (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path, code), nohandle;
    return keep(h);
  }

  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!ReadFile(of(h), data, static_cast<DWORD>(size), &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      return failed(err), -1;
    }
    return static_cast<long>(n);
  }

  bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!WriteFile(of(h), data, static_cast<DWORD>(size), &n, &at)) return failed(err);
    return n == size || failed(err, "", ERROR_WRITE_FAULT);
  }

  bool lockbytes(handle h, uint64_t offset, uint64_t length, bool& busy, std::string& err) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    busy = false;
    if (LockFileEx(of(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                   static_cast<DWORD>(length >> 32), &at))
      return true;
    busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
    return failed(err);
  }

  // A file is locked as lock(handle) locks it. A folder cannot take a
  // byte lock, so its lock is a file in it, morvil.lock, held open without
  // sharing and removed when the process ends, however it ends. Only who
  // may write in the folder can take it or keep another run from it,
  // unlike a named mutex, which any user of the machine can create first,
  // and which does not reach a run on another machine sharing the folder.
  handle lock(const std::string& what, bool& busy, std::string& err) override {
    busy = false;
    fileinfo info;
    if (!status(what, info, err)) return nohandle;
    if (!info.directory) {
      handle h = openread(what, err);
      if (h == nohandle) return nohandle;
      if (lock(h, busy, err)) return h;
      err = what + ": " + err;
      std::string ignored;
      close(h, ignored);
      return nohandle;
    }
    std::string path = infolder(what, "morvil.lock");
    std::wstring name;
    if (!named(path, name, err)) return nohandle;
    // A lock file that a power loss left behind is taken over; one the
    // operator made stays when the run ends.
    WIN32_FILE_ATTRIBUTE_DATA left;
    bool mine = !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &left)
                    ? GetLastError() == ERROR_FILE_NOT_FOUND
                    : (left.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && left.nFileSizeLow == 0 && left.nFileSizeHigh == 0;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | (mine ? FILE_FLAG_DELETE_ON_CLOSE : 0), nullptr);
    if (h != INVALID_HANDLE_VALUE) return keep(h);
    busy = GetLastError() == ERROR_SHARING_VIOLATION;
    if (busy) return err = what + ": busy", nohandle;
    return failed(err, path), nohandle;
  }

  bool lock(handle h, bool& busy, std::string& err) override {
    OVERLAPPED at = {};
    at.OffsetHigh = lockhigh;
    busy = false;
    if (LockFileEx(of(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
    return failed(err);
  }

  void unlock(handle h) override {
    HANDLE raw = of(h);
    handles[static_cast<size_t>(h)] = INVALID_HANDLE_VALUE;
    CloseHandle(raw);
  }

 private:
  handle keep(HANDLE h) {
    handles.push_back(h);
    return static_cast<handle>(handles.size() - 1);
  }
  HANDLE of(handle h) const { return handles.at(static_cast<size_t>(h)); }

  // The real path of a file the run has open other than through except,
  // found by its identity.
  bool openedname(const fileinfo& like, handle except, std::wstring& name) const {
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
    seed += ++counter * 7919ull;
    std::string suffix;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 6; ++i, seed /= 36) suffix += letters[seed % 36];
    return infolder(folder, tempmark() + suffix);
  }

  std::vector<HANDLE> handles;
  // Folders that hold a replacement whose flush failed.
  std::vector<std::wstring> unsynced;
};

}  // namespace

const char folderseparators[] = "\\/";

bool isabsolute(const std::string& path) {
  bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

bool foreignpath(const std::string&) { return false; }

filesystem& systemfs() {
  static win32fs fs;
  return fs;
}
