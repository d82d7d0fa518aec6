// Text across the Windows API: the program holds UTF-8, the system's wide
// calls take and give UTF-16, and the system's error texts come out in
// UTF-8 too, whatever the console's code page. Used by the Windows twins
// only (fsys-win32.cpp, process-win32.cpp, termconsole-win32.cpp); built in
// the Windows build alone, from wintext-win32.cpp.
#ifndef MORVIL_WINTEXT_H
#define MORVIL_WINTEXT_H

#include <string>

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);

// The system's text for an error code (GetLastError()), in UTF-8, without
// its closing full stop and line end; "error N" when the system has none.
std::string systemerror(unsigned long code);

#endif
