// The driver: the command line and its run modes, the area count, and the
// one pass over squish.cfg that writes setsq.bat and the scratch copy
// squish.zel and, on request, puts the copy in the configuration's place.
//
// A run writes into temporary files of its own and publishes them only at
// its end, in one step that interrupts cannot cut: a run that fails or is
// interrupted leaves every file as it was.
#ifndef MORVIL_MORVIL_H
#define MORVIL_MORVIL_H

#include <cstdint>
#include <string>
#include <vector>

#include "fsys.h"

class configfiles;
class console;

// Run settings, from the command line.
struct runsettings {
  int16_t allflag = 0;     // 0 area by area, 1 the same limits for all, 2 one named area
  int16_t writeflag = 0;   // 1: the new configuration replaces the configuration
  int16_t secretflag = 0;  // 1: the scratch copy is kept as squish.zel
  uint32_t num = 0, kep = 0, dys = 0;  // the limits every area gets in the universal mode
  std::string cfgpath;     // the configuration, as named
  std::string tag;         // the area of the single-area mode, as typed
  bool listflag = false;   // --list: show every area and its base, change nothing
  bool applyflag = false;  // --apply: set the written areas' bases as SQSET would
};

// Exit statuses.
const int exitok = 0;
const int exitusage = 1;     // the usage text, no configuration, or unreadable universal values
const int exitfailed = 2;    // a file could not be read, written or locked
const int exitnotfound = 3;  // the named area was not found

// Writes the usage text.
void help(console& con);

// Reads the command line (the words after the program name) into run.
// --list and --apply may stand anywhere after the configuration's name and
// are taken out first; --list stands alone with it. False when it is not
// one the usage text allows.
bool settle(const std::vector<std::string>& args, runsettings& run);

// Asks for the universal limits num, kep and dys and sets allflag to 1.
// Each is a decimal number from 0 to its field's largest limit. False when
// one cannot be read; nothing more is read then.
bool getuniv(console& con, int areact, runsettings& run);

// Counts the area lines of the configuration, the spinner turning: one
// more than the lines that contain "echoarea" in any case and do not begin
// with ';', in the main file and, where Include lines name them, in the
// files it includes, which it opens and locks into cfg. 0 with why set when
// a file cannot be read or an include is refused.
int countarea(console& con, configfiles& cfg, std::string& why);

// The pass over the configuration in the mode of run, with its finish and
// closing text. Returns the exit status.
int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg);

// Prints the table of every area of the configuration, with what its base
// holds, and changes nothing. Returns the exit status.
int listareas(console& con, filesystem& fs, const runsettings& run);

// The whole program for the arguments after the program name. Returns the
// exit status.
int morvil(console& con, filesystem& fs, const std::vector<std::string>& args);

#endif
