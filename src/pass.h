// The line pass over the configuration: its files line by line in the
// order Squish reads them, each Include line followed where it stands.
// Every area line that names a Squish base gets its new limits (asked,
// universal, those of the named area, or those asked once for a group of
// areas) and a SQSET line in the batch; every other line is copied as it
// is. At its end the outputs are published, or shown with --diff. A run
// counts the area lines first by the walk of walk.h, whose rules of
// reading the pass follows.
#ifndef MORVIL_PASS_H
#define MORVIL_PASS_H

#include "settings.h"
#include "tags.h"
#include "walk.h"

class configfiles;
class console;
class filesystem;

// The pass over the configuration in the mode of run, with its publishing
// and closing text, or with --diff the diff of what it would publish (see
// preview.h); tags holds the reading of every tag, as countarea() merged
// it. offered, when not 0, is how many areas the dialogue offers one by one
// (arealook.h): on a terminal each area's screen then says which of them
// it shows. Returns the exit status.
int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, areatags& tags,
               int offered = 0);

#endif
