// The locks on Windows: byte locks on an open file, the lock file of a
// folder, and the check for a file that another program holds open so
// that it cannot be replaced.
#include "fsys-win32.h"

namespace winfs {

namespace {

// The lock that keeps other Morvil runs off a file: a byte far past any
// end a configuration can have, which Squish never reads, since Windows
// locks are mandatory for every reader of the bytes they cover.
const DWORD lockhigh = 0x7fffffff;

}  // namespace

bool replaceable(const std::wstring& name, const std::string& shown, std::string& err) {
  HANDLE h = openany(name, DELETE);
  if (h != INVALID_HANDLE_VALUE) return CloseHandle(h), true;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return true;
  err = shown + ": another program has it open and does not let it be replaced (" +
        systemerror(ERROR_SHARING_VIOLATION) + ")";
  return false;
}

bool lockrange(HANDLE h, uint64_t offset, uint64_t length, bool& busy, std::string& err) {
  OVERLAPPED at = overlapped(offset);
  busy = false;
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                 static_cast<DWORD>(length >> 32), &at))
    return true;
  busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
  return failed(err);
}

bool lockfile(HANDLE h, bool& busy, std::string& err) {
  return lockrange(h, static_cast<uint64_t>(lockhigh) << 32, 1, busy, err);
}

// A folder cannot take a byte lock, so its lock is a file in it,
// morvil.lock, held open without sharing and removed when the process
// ends, however it ends. Only who may write in the folder can take it or
// keep another run from it, unlike a named mutex, which any user of the
// machine can create first, and which does not reach a run on another
// machine sharing the folder.
HANDLE lockfolder(const std::string& what, bool& busy, std::string& err) {
  std::string path = infolder(what, "morvil.lock");
  std::wstring name;
  if (!named(path, name, err)) return INVALID_HANDLE_VALUE;
  // A lock file that a power loss left behind is taken over; one the
  // operator made stays when the run ends.
  WIN32_FILE_ATTRIBUTE_DATA left;
  bool mine = !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &left)
                  ? GetLastError() == ERROR_FILE_NOT_FOUND
                  : (left.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && left.nFileSizeLow == 0 && left.nFileSizeHigh == 0;
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | (mine ? FILE_FLAG_DELETE_ON_CLOSE : 0), nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  busy = GetLastError() == ERROR_SHARING_VIOLATION;
  if (busy) err = what + ": busy";
  else failed(err, path);
  return INVALID_HANDLE_VALUE;
}

}  // namespace winfs
