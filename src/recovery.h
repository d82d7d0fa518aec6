// What a run finds of earlier runs that were cut short (killed, or the
// system stopped): a publish whose journal nobody holds is finished, when
// every new copy is there whole, or else undone, every file put back as it
// was; and the temporary files of the configuration's mark that no run
// holds are removed. Each says what it did, for standard error.
#ifndef MORVIL_RECOVERY_H
#define MORVIL_RECOVERY_H

#include <string>
#include <vector>

#include "fsys.h"

enum class earlier { none, busy, finished, undone, failed };

// Looks for the journal at path: none when there is none (or only a torn
// one, removed); busy when its run still publishes; otherwise finished or
// undone, said telling what was done, or failed, said telling why.
earlier finishearlier(filesystem& fs, const std::string& path, std::string& said);

// Whether a journal at path waits for the next run to finish its publish.
bool earlierwaiting(filesystem& fs, const std::string& path);

// Removes every name in folders that begins with mark; said lists them
// (empty when there were none), or tells what could not be removed, and
// then the result is false. For a run that holds the configuration's lock.
bool sweeptemporaries(filesystem& fs, const std::vector<std::string>& folders, const std::string& mark,
                      std::string& said);

#endif
