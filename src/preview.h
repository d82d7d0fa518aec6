// --diff: what a run would change, shown instead of done. The pass writes
// the new versions into temporary files as any run does; instead of
// publishing them, the run prints a unified diff of each file they would
// replace, which GNU patch applies in the configuration's folder, and the
// lines the batch would hold.
#ifndef MORVIL_PREVIEW_H
#define MORVIL_PREVIEW_H

#include <string>
#include <vector>

class configfiles;
class filesystem;

// The name file i of cfg has in the diff: its path from the main
// configuration's folder, where "patch -p0" finds it, or, for a file outside
// that folder, its absolute path.
std::string diffname(filesystem& fs, const configfiles& cfg, size_t i);

// The text --diff prints: a diff of every file i of cfg, in order, for
// which newversions[i] names the new version's file (empty: unchanged),
// then the lines of the batch at newbatch (empty: none written), each
// ending in LF. False with why set when a file cannot be read.
bool previewtext(filesystem& fs, const configfiles& cfg, const std::vector<std::string>& newversions,
                 const std::string& newbatch, std::string& text, std::string& why);

#endif
