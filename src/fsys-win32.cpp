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
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
      HANDLE h = CreateFileW(wide(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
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
    HANDLE h = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(err, path);
    BY_HANDLE_FILE_INFORMATION bh;
    bool ok = GetFileInformationByHandle(h, &bh);
    DWORD code = GetLastError();
    if (ok) describe(h, bh, info);
    CloseHandle(h);
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    info.symlink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    return ok || failed(err, path, code);
  }

  bool copyattributes(handle h, const fileinfo& like, std::string& err) override {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = like.attributes ? like.attributes & ~FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(of(h), FileBasicInfo, &basic, sizeof basic) || failed(err);
  }

  bool resolve(const std::string& path, std::string& real, std::string& err) override {
    std::wstring name = wide(path);
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) return failed(err, path);
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(name.c_str(), n, &full[0], nullptr);
    if (n == 0) return failed(err, path);
    full.resize(n);
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) return failed(err, path);
    real = narrow(full);
    return true;
  }

  bool rename(const std::string& from, const std::string& to, std::string& err) override {
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return failed(err, to);
    return true;
  }

  bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) override {
    std::string candidate = uniquename(folder);
    bool ok = CreateHardLinkW(wide(candidate).c_str(), wide(from).c_str(), nullptr);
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
    if (!DeleteFileW(wide(path).c_str()) && !missingcode(GetLastError())) return failed(err, path);
    return true;
  }

  // MOVEFILE_WRITE_THROUGH has made the rename durable already.
  bool syncfolder(const std::string&, std::string&) override { return true; }

  handle openupdate(const std::string& path, bool& readonly, std::string& err) override {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

  // A folder cannot take a byte-range lock, so its lock is a named mutex
  // for its identity, which Windows releases when the process ends.
  handle lock(const std::string& what, bool& busy, std::string& err) override {
    busy = false;
    fileinfo info;
    if (!status(what, info, err)) return nohandle;
    std::wstring name = L"morvil-" + std::to_wstring(info.volume) + L"-" + std::to_wstring(info.index);
    HANDLE m = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
    if (!m) m = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
    if (!m) return failed(err, what), nohandle;
    DWORD got = WaitForSingleObject(m, 0);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
      CloseHandle(m);
      busy = true;
      err = what + ": busy";
      return nohandle;
    }
    return keep(m);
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
    ReleaseMutex(raw);
    CloseHandle(raw);
  }

 private:
  handle keep(HANDLE h) {
    handles.push_back(h);
    return static_cast<handle>(handles.size() - 1);
  }
  HANDLE of(handle h) const { return handles.at(static_cast<size_t>(h)); }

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
