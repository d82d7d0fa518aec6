// --list: the table of every area of the configuration, in the order Squish
// reads them, beside what its message base holds; a tag defined on several
// lines is one area, as Squish merges it. Nothing is changed and nothing
// locked.
#ifndef MORVIL_LISTING_H
#define MORVIL_LISTING_H

#include "settings.h"

class console;
class filesystem;

// Prints the table for the configuration of run. Returns the exit status.
int listareas(console& con, filesystem& fs, const runsettings& run);

#endif
