// Backups and kept copies: the old content of a file that -w replaces
// staged as its backup, the new versions put in the working folder under
// .zel names (copied where they cannot be renamed there), the names those
// copies take, and the removal of the copies an earlier run left.
#ifndef MORVIL_KEEP_H
#define MORVIL_KEEP_H

#include <string>
#include <vector>

#include "checksum.h"
#include "fsys.h"
#include "outputs.h"

class configfiles;
struct configfile;
class placements;

// Keeps file's current content as file.target + ".bak" beside it: a second
// name for the file where the system allows one, which keeps its bytes and
// permission bits exactly, else a copy. The backup is made under a
// temporary name in stage; publish it with fs.rename(stage, bak). linked
// tells that the backup is the file itself, else sum is the copy's;
// notes receives what of the run's own could not be removed. False with
// why set, nothing left.
bool stagebackup(filesystem& fs, const configfile& file, std::string& stage, bool& linked, bytesum& sum,
                 std::string& why, std::string& notes);

// Puts the file at from in the working folder as name: a rename where it
// can, else a copy with its permission bits. from is gone afterwards.
// notes receives what of the run's own could not be removed. False with
// why set.
bool keepas(filesystem& fs, const std::string& from, const std::string& name, std::string& why, std::string& notes);

// The names the new versions of the files which of cfg are kept under in
// the working folder: the main file's squish.zel, each other one's named
// after the file with the extension .zel, a number added where two would
// meet.
std::vector<std::string> copynames(const configfiles& cfg, const std::vector<size_t>& which);

// Gives the outputs of the files which their copynames(), as the journal
// lists them before anything is published.
void namecopies(const configfiles& cfg, outputs& outs, const std::vector<size_t>& which);
// Keeps the new versions of the files which in the working folder under
// their copynames(), each as keepas() does, noting those in place in
// inplace and what could not be removed in notes. Returns what it says of
// them: where each new version is, or why it could not be kept; failures,
// where given, receives the latter alone.
std::string keepcopies(filesystem& fs, const configfiles& cfg, outputs& outs, const std::vector<size_t>& which,
                       placements& inplace, std::string& notes, std::string* failures = nullptr);

// The copies an earlier run with -a may have left in the working folder
// under the names the files of cfg would be kept under, which a run without
// -a removes (steps of its journal), so that no squish.zel outlives the
// setsq.bat it was written with. A folder, or a file of the configuration,
// is never among them.
std::vector<std::string> leftcopies(filesystem& fs, const configfiles& cfg);

#endif
