// Names and paths on Windows: what a name is, its real path, the names in
// a folder, and the replacement, second name and removal of a file.
#include <cwchar>

#include "fsys-win32.h"

namespace winfs {

namespace {

bool missingcode(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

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

// The folder part of a full name.
std::wstring folderpart(const std::wstring& full) {
  size_t at = full.find_last_of(L"\\/");
  return at == std::wstring::npos ? L"." : full.substr(0, at == 2 && full[1] == L':' ? 3 : at);
}

// The last part of a path.
std::wstring lastpart(const std::wstring& path) {
  size_t at = path.find_last_of(L"\\/:");
  return at == std::wstring::npos ? path : path.substr(at + 1);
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

}  // namespace

bool named(const std::string& path, std::wstring& name, std::string& err) {
  if (widename(path, name)) return true;
  err = path + ": not valid UTF-8";
  return false;
}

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

HANDLE openany(const std::wstring& name, DWORD access) {
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

bool samename(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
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

bool pathstatus(const std::string& path, fileinfo& info, std::string& err) {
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

bool resolvepath(const std::string& path, std::string& real, std::string& err) {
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
bool replacefile(const std::string& from, const std::string& to, std::vector<std::wstring>& unsynced,
                 std::string& err) {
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

// A move with MOVEFILE_WRITE_THROUGH is durable already; a folder where
// a replacement's flush failed is flushed again.
bool syncfolders(const std::string& folder, std::vector<std::wstring>& unsynced, std::string& err) {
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

// No second name for a file that another program holds open without
// sharing delete: it could not be removed again until that program
// closes the file.
bool linkfile(const std::string& from, const std::string& candidate, std::string& err) {
  std::wstring src, dst;
  if (!named(from, src, err) || !named(candidate, dst, err) || !replaceable(src, from, err)) return false;
  bool ok = CreateHardLinkW(dst.c_str(), src.c_str(), nullptr);
  DWORD code = GetLastError();
  return ok || failed(err, candidate, code);
}

bool listnames(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
               std::string& err) {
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

bool removefile(const std::string& path, std::string& err) {
  std::wstring name;
  if (!named(path, name, err)) return false;
  if (!DeleteFileW(name.c_str()) && !missingcode(GetLastError())) return failed(err, path);
  return true;
}

}  // namespace winfs
