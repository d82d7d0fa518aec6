// Limits given without the dialogue, as a run meets them: the policy file
// read before anything is asked or written, the areas its rules reach, and
// the line that stands in place of the prompts, saying how many areas the
// run sets and with what.
#ifndef MORVIL_PRESET_H
#define MORVIL_PRESET_H

#include <string>
#include <vector>

#include "settings.h"

class filesystem;

// Reads the policy file policy.path through fs into policy's rules (see
// readpolicy()). False with why naming the file, and the line where one
// cannot be read, when the file cannot be read or is larger than
// maxpolicysize.
bool loadpolicy(filesystem& fs, limitpolicy& policy, std::string& why);

// The pattern whose areas the run counts as its group: the tag or pattern
// of the mode word, or '*' for all areas and for a policy.
std::string presetpattern(const runsettings& run);
// Keeps in group only the tags a rule of policy matches.
void keepruled(const limitpolicy& policy, std::vector<std::string>& group);

// What the run says in place of the prompts, once the count of the areas
// it sets is known ("Setting 3 areas: Number 500, Keep as each area has
// it, Days 30....."); the spinner of the pass turns right after it.
std::string presetline(const runsettings& run, size_t areas);

#endif
