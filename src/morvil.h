// The driver: the command line and its run modes, the area count, and the
// one pass over squish.cfg that writes setsq.bat and the scratch copy
// squish.zel and, on request, puts the copy in the configuration's place.
#ifndef MORVIL_MORVIL_H
#define MORVIL_MORVIL_H

#include <cstdint>
#include <string>
#include <vector>

class console;
class doswriter;

// Run settings, from the command line.
extern int16_t allflag;    // 0 area by area, 1 the same limits for all, 2 one named area
extern int16_t writeflag;  // 1: the scratch copy replaces the configuration
extern int16_t secretflag; // 1: the scratch copy is left for inspection
// The limits every area gets in the universal mode.
extern int16_t num, kep, dys;

// Exit statuses.
const int exitok = 0;
const int exitusage = 1;   // usage text shown: bad command line or no configuration
const int exitfailed = 2;  // a file could not be read or written

// Writes the usage text.
void help(console& con);

// Reads one integer by formatted input: white space (line ends included)
// skipped, an optional sign, digits in the base their prefix gives (0x
// hexadecimal, 0 octal, else decimal) up to the first character that does
// not fit, which stays unread; the low 16 bits count. False, value
// untouched, when no number can be read.
bool readformatted(console& con, int16_t& value);

// Asks for the universal limits num, kep and dys and sets allflag to 1.
// After the first value that cannot be read nothing more is read.
void getuniv(console& con, int areact);

// Counts the area lines of the configuration at sqpath, the spinner turning:
// one more than the lines that contain "echoarea" in any case and do not
// begin with ';'. 0 when the file cannot be opened or read, with the
// system's reason in why.
int countarea(const std::string& sqpath, console& con, std::string& why);

// Copies one configuration line unchanged into the scratch copy.
bool rewrite(doswriter& newcfg, const std::string& line);

// The pass over the configuration at cfgpath in the mode set by allflag
// (tag: the area looked for in the single-area mode, in lower case), with
// its finish and closing text. Returns the exit status.
int configpass(console& con, const std::string& cfgpath, const std::string& tag);

// The whole program for the arguments after the program name. Returns the
// exit status.
int morvil(console& con, const std::vector<std::string>& args);

#endif
