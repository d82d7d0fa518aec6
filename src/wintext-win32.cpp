/*
 * Converts text between UTF-8 and UTF-16 and words system error codes as UTF-8 messages. Both
 * directions share one pattern, a first call to measure and a second to fill. Plain text converts
 * without flags, so malformed input gets replacement characters, while names convert strictly and
 * fail instead.
 */
#include "wintext.h"

#include <windows.h>

namespace {

// UTF-8 to UTF-16 with the given flags; false when the system refuses.
bool toutf16(const std::string& text, DWORD flags, std::wstring& out) {
  // The system call rejects a length of zero, so empty text must succeed here.
  if (text.empty()) return out.clear(), true;
  int size = static_cast<int>(text.size());
  int n = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, flags, text.data(), size, &w[0], n) != n) return false;
  // Swapped in only on success: after a failure out keeps what it held.
  out.swap(w);
  return true;
}

bool toutf8(const std::wstring& text, DWORD flags, std::string& out) {
  if (text.empty()) return out.clear(), true;
  int size = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  std::string s(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(CP_UTF8, flags, text.data(), size, &s[0], n, nullptr, nullptr) != n) return false;
  out.swap(s);
  return true;
}

}  // namespace

std::wstring wide(const std::string& text) {
  std::wstring out;
  toutf16(text, 0, out);
  return out;
}

std::string narrow(const std::wstring& text) {
  std::string out;
  toutf8(text, 0, out);
  return out;
}

bool widename(const std::string& name, std::wstring& out) { return toutf16(name, MB_ERR_INVALID_CHARS, out); }

bool narrowname(const std::wstring& name, std::string& out) { return toutf8(name, WC_ERR_INVALID_CHARS, out); }

std::string systemerror(unsigned long code) {
  wchar_t* text = nullptr;
  // Inserts such as %1 stay as they are, since no arguments are passed for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
    message.pop_back();
  return narrow(message);
}
