// A unified diff between two versions of one file's text, as GNU patch
// applies it. Morvil changes lines but never their number, so line n of the
// old text is paired with line n of the new one, and no search for moved
// lines is needed; texts of unequal length still give a correct diff, the
// extra lines removed or added at the end.
#ifndef MORVIL_DIFF_H
#define MORVIL_DIFF_H

#include <string>
#include <string_view>

// Lines of context around each change; closer changes share a hunk.
const size_t diffcontext = 3;

// The diff of before and after under the name name: the two header lines
// and hunks with diffcontext lines of context, every line with its own line
// end (bytes are kept as they are, CR and NUL included); a last line without
// one is followed by "\ No newline at end of file". Empty when the texts are
// the same.
std::string unidiff(const std::string& name, std::string_view before, std::string_view after);

#endif
