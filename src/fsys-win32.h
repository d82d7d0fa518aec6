// What the Windows file system's three files share: fsys-win32.cpp, the
// open files behind the filesystem interface; fsyspath-win32.cpp, names,
// paths and what a name is; fsyslock-win32.cpp, the locks and the check
// for a file another program holds. Included by those three files alone,
// in the Windows build alone.
#ifndef MORVIL_FSYS_WIN32_H
#define MORVIL_FSYS_WIN32_H

#include <windows.h>

#include <string>
#include <vector>

#include "fsys.h"
#include "wintext.h"

namespace winfs {

// Sets err to "name: reason", or the reason alone for an open file.
inline bool failed(std::string& err, const std::string& name = "", DWORD code = GetLastError()) {
  err = name.empty() ? systemerror(code) : name + ": " + systemerror(code);
  return false;
}

// The place of a read, write or lock at offset.
inline OVERLAPPED overlapped(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// path in the system's UTF-16. A name that is not valid UTF-8 (an Include
// line written in a DOS code page) is refused rather than turned into
// another name.
bool named(const std::string& path, std::wstring& name, std::string& err);

// The path of an open file with every link followed, without the prefix
// for long paths ("\\\\?\\") where it is short enough to do without.
bool finalpath(HANDLE h, std::wstring& path);
// Opens a name only to ask about it, whoever else has it open.
HANDLE openany(const std::wstring& name, DWORD access = 0);
// name made absolute, or name itself when the system cannot tell.
std::wstring fullname(const std::wstring& name);
// Whether two names are the same to the system, which ignores case.
bool samename(const std::wstring& a, const std::wstring& b);
// What an open file is, from the system's description of it.
void describe(HANDLE h, const BY_HANDLE_FILE_INFORMATION& bh, fileinfo& info);

// filesystem::status, resolve, names and remove for a path.
bool pathstatus(const std::string& path, fileinfo& info, std::string& err);
bool resolvepath(const std::string& path, std::string& real, std::string& err);
bool listnames(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
               std::string& err);
bool removefile(const std::string& path, std::string& err);
// filesystem::rename. A folder whose names could not be flushed after a
// replacement is added to unsynced; syncfolders() flushes it again.
bool replacefile(const std::string& from, const std::string& to, std::vector<std::wstring>& unsynced,
                 std::string& err);
bool syncfolders(const std::string& folder, std::vector<std::wstring>& unsynced, std::string& err);
// Gives from the second name candidate, a name no file has yet.
bool linkfile(const std::string& from, const std::string& candidate, std::string& err);

// False, with err saying so, when another program holds the file open
// without sharing delete: Windows then lets no one rename it, replace it or
// remove a name of it until that program closes it.
bool replaceable(const std::wstring& name, const std::string& shown, std::string& err);
// Locks length bytes of h at offset, without waiting; busy when another
// process holds a lock there.
bool lockrange(HANDLE h, uint64_t offset, uint64_t length, bool& busy, std::string& err);
// Locks an open file against other Morvil runs, as filesystem::lock does.
bool lockfile(HANDLE h, bool& busy, std::string& err);
// Takes the lock of the folder what: its lock file, held open; busy when
// another run holds it. INVALID_HANDLE_VALUE on a failure.
HANDLE lockfolder(const std::string& what, bool& busy, std::string& err);

}  // namespace winfs

#endif
