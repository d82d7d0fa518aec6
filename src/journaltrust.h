// Which journal a run may act on, and on which names (publish.md, "The
// journal's trust rules"). A journal found beside a configuration is
// outside input: whoever can write that folder can put one there. A run
// acts on one only when it is a regular file reached without a link, no
// larger than a publish of this configuration can write, and trusted by
// its owner and mode (fsys.h); and only when every name it lists is one
// that a publish of this configuration can hold. The paths a run then acts
// on are its own: each folder the journal names is found by its identity
// among the configuration's folders and the working folders (this run's,
// and the one of the run that wrote the journal), and the name
// is joined to this run's path of that folder, so a journal read through a
// bind mount or a linked folder acts where the run does.
#ifndef MORVIL_JOURNALTRUST_H
#define MORVIL_JOURNALTRUST_H

#include <string>
#include <vector>

#include "fsys.h"
#include "journal.h"

// The folders and names a publish of one configuration can touch.
struct journalscope {
  struct place {
    std::string path;                // the folder as this run reaches it
    fileinfo info;                   // its identity
    std::vector<std::string> files;  // the names of the configuration's files in it
    bool work = false;               // the working folder
  };
  std::vector<place> places;
  std::vector<fileinfo> bases;  // the .sqd files its area lines name
  std::string mark;      // the configuration's temporaries' mark
  size_t filecount = 0;  // the configuration's files
};

// The scope of the configuration whose main file is named path (real path
// target): its files as this run finds them by their Include lines, their
// folders and the working folder, the bases its area lines name, and the
// temporaries of mark.
journalscope scopeof(filesystem& fs, const std::string& path, const std::string& target, const std::string& mark);

// The largest journal a publish of the scope's configuration writes.
uint64_t journalbound(const journalscope& scope);

// Opens the journal at path when it may be trusted, h receiving it and
// size its length; false with why (what it is instead) when it is refused.
bool openjournal(filesystem& fs, const std::string& path, uint64_t bound, filesystem::handle& h, uint64_t& size,
                 std::string& why);

// Checks every name of steps against scope and puts this run's own path
// in its place; false with why naming the first name refused.
bool confine(filesystem& fs, const journalscope& scope, std::vector<journalstep>& steps, std::string& why);

#endif
