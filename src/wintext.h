// Text across the Windows API: the program holds UTF-8, the system's wide
// calls take and give UTF-16, and the system's error texts come out in
// UTF-8 too, whatever the console's code page. Used by the Windows twins
// only (fsys*-win32.cpp, process-win32.cpp, termconsole-win32.cpp); built
// in the Windows build alone, from wintext-win32.cpp.
#ifndef MORVIL_WINTEXT_H
#define MORVIL_WINTEXT_H

#include <string>

// Text for the operator's eyes, UTF-8 to UTF-16 and back; invalid
// sequences become U+FFFD.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);

// A file's name, which must come through unchanged or not at all: false
// when name holds invalid UTF-8 (widename) or a lone UTF-16 surrogate
// (narrowname), which have no counterpart on the other side. out is
// untouched then.
bool widename(const std::string& name, std::wstring& out);
bool narrowname(const std::wstring& name, std::string& out);

// The system's text for an error code (GetLastError()), in UTF-8, without
// its closing full stop and line end; "error N" when the system has none.
std::string systemerror(unsigned long code);

#endif
