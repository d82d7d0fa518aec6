// What a run finds of earlier runs that were cut short (killed, or the
// system stopped), in the steps of doc/publish.md ("The steps of a
// recovery"): a publish whose journal nobody holds and that may be trusted
// is finished, when every new copy is there whole, or else undone; and the
// temporary files of the configuration's mark are swept (trust rule 6).
// Each says what it did, for standard error.
#ifndef MORVIL_RECOVERY_H
#define MORVIL_RECOVERY_H

#include <string>
#include <vector>

#include "fsys.h"

struct journalscope;

enum class earlier { none, busy, finished, undone, failed, refused };

// Looks for the journal at path: none when there is none (or only a torn
// one, removed); busy when its run still publishes; refused, said telling
// why, when it may not be trusted or names what a publish within scope
// cannot hold (journaltrust.h), nothing of it done; otherwise finished or
// undone, said telling what was done, or failed, said telling why. The
// temporaries a journal names, trusted or not, are added to claimed.
earlier finishearlier(filesystem& fs, const journalscope& scope, const std::string& path, std::string& said,
                      std::vector<std::string>& claimed);

// Whether a journal at path waits for the next run to finish its publish.
bool earlierwaiting(filesystem& fs, const std::string& path);

// Removes every regular file of this user in folders whose name begins
// with mark, but for the names in claimed; said lists them (empty when
// there were none) and what else of the mark was left alone, or tells what
// could not be removed, and then the result is false. For a run that holds
// the configuration's lock.
bool sweeptemporaries(filesystem& fs, const std::vector<std::string>& folders, const std::string& mark,
                      const std::vector<std::string>& claimed, std::string& said);

#endif
