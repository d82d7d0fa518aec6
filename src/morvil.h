// The program: the command line read, the configuration opened and locked,
// its areas counted, and the run handed to its mode: --list, or the pass
// that writes setsq.bat and the new configuration (see pass.h), published
// only at its end (see publish.h).
#ifndef MORVIL_MORVIL_H
#define MORVIL_MORVIL_H

#include <string>
#include <vector>

#include "settings.h"

class console;
class filesystem;

// The whole program for the arguments after the program name. Returns the
// exit status.
int morvil(console& con, filesystem& fs, const std::vector<std::string>& args);

#endif
