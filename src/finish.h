// The end of a run once its line pass has written and closed every output:
// with --diff, what the run would change in place of publishing it; else
// the outputs published in order, the bases set with --apply and the
// closing text, with what went wrong after publishing said last.
#ifndef MORVIL_FINISH_H
#define MORVIL_FINISH_H

#include <string>
#include <vector>

#include "apply.h"
#include "areachoice.h"
#include "settings.h"

class configfiles;
class console;
class filesystem;
class publisher;

// What the line pass leaves for the end of the run.
struct passresult {
  int written;     // areas written to the batch
  bool notfound;   // the single-area mode met no area of the tag, and was not stopped
  const areachoice& choice;              // what the closing text says of the named area
  const std::vector<setting>& toapply;   // --apply, --diff: the areas written
  const std::vector<std::string>& from;  // for each file of cfg: its name as its Include line gives it
  const std::vector<bool>& holds;        // for each file of cfg: whether it holds an area line
};

// Publishes what pub holds, or shows it with --diff, and ends the run with
// the closing text. A run that found no area for its tag publishes nothing
// of its own and says so. The batch is published when an area was written
// to it, but with -w only when a limit changed: a -w run that changes no
// limit leaves setsq.bat, and every other file, as it is. Returns the exit
// status.
int finishpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg, publisher& pub,
               const passresult& got);

#endif
