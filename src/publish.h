// Publishing a run: every file the run writes goes first into a temporary
// file of its own, and only a run that reached its end turns them into the
// real files, in a fixed order:
//   1. with -w, each file of the configuration in which a limit changed is
//      checked to be as the run found it, then backed up as <file>.bak (all
//      backups staged under temporary names first, then renamed), then
//      replaced, one file after the other; a file whose new version differs
//      in its layout alone is left as it is;
//   2. setsq.bat, when an area was written;
//   3. with -a and without -w, the new main file as squish.zel and each
//      changed included file as <name>.zel in the working folder; without
//      -a, the squish.zel and the .zel copies of included files that an
//      earlier run left there are removed.
// Where more than one file is renamed, a journal (journal.h) is written
// before the first rename and removed after the last, so that the next run
// finishes or undoes a publish that was cut short. Each file is checked
// once more right before it is replaced, and where the system swaps names,
// on the file the swap took out of place, which is swapped back when it is
// not the file read; after the publish each backup is checked to be the
// file read. A step that fails stops the rest; every temporary file is
// removed, and the reason says what was already published and where the
// new versions (or an edit made meanwhile) were kept. Removing the
// temporaries is also what a run that stops early
// gets (discard(), or the destructor).
#ifndef MORVIL_PUBLISH_H
#define MORVIL_PUBLISH_H

#include <string>
#include <vector>

#include "dostext.h"
#include "fsys.h"

class configfiles;

// The names the run publishes in the working folder.
extern const char scratchname[];  // squish.zel
extern const char batchname[];    // setsq.bat

class publisher {
 public:
  // writeflag: the new versions replace the files of cfg; secretflag: they
  // are kept as .zel copies (when writeflag is not set).
  publisher(filesystem& fs, configfiles& cfg, bool writeflag, bool secretflag);
  ~publisher() { discard(); }
  publisher(const publisher&) = delete;
  publisher& operator=(const publisher&) = delete;

  // Checks that neither published name is a file of cfg or, where it will
  // be published, a folder, and creates the temporary outputs: one for
  // each file of cfg (beside the file with writeflag, else in the working
  // folder) and one for the batch. False with why set otherwise.
  bool start(std::string& why);

  // The new version of file i of cfg, and the batch, once started.
  doswriter& file(size_t i) { return outs[i].out; }
  doswriter& batch() { return bat; }
  // Notes that the new version of file i differs from the file; limits:
  // in a limit Squish reads, not in its layout alone.
  void markchanged(size_t i, bool limits = true) {
    outs[i].changed = true;
    outs[i].limits = outs[i].limits || limits;
  }
  // Whether -w replaces file i: its new version differs, in a limit too.
  bool replaces(size_t i) const { return outs[i].changed && outs[i].limits; }
  // Whether file i's new version is published: with writeflag, in place of
  // the file when it replaces it; else as a copy when it differs.
  bool published(size_t i) const { return writeflag ? replaces(i) : outs[i].changed; }

  // Hands everything written so far to the system. False with why set.
  bool flush(std::string& why);
  // Ends the writing: with writeflag each changed file gets its file's
  // attributes and is synced; then every output is closed. False with why
  // set, everything discarded.
  bool close(std::string& why);
  // Publishes in the order above, interrupts held off meanwhile; the batch
  // only when batchwritten, the copies of an earlier run removed only when
  // clearold. False with why set; nothing of the run is left in temporary
  // files either way.
  bool publish(bool batchwritten, std::string& why, bool clearold = true);
  // Removes every temporary file of the run that is still there.
  void discard();

  // After publish(): the backups made, in order, by the names the operator
  // knows, and the name each file's new version was kept under (empty when
  // it was not kept).
  const std::vector<std::string>& backups() const { return baks; }
  const std::string& keptas(size_t i) const { return outs[i].copy; }

  // After close(), instead of publish() (--diff): the temporary file that
  // holds file i's new version, and the batch's; discard() removes them.
  const std::string& newversion(size_t i) const { return outs[i].temp; }
  const std::string& newbatch() const { return battemp; }

 private:
  struct output {
    doswriter out;
    std::string temp;      // its temporary file, until published or removed
    bool changed = false;  // its bytes differ from the file's
    bool limits = false;   // and so does a limit Squish reads
    std::string copy;      // its name in the working folder when kept there
  };

  bool prepare(const std::vector<size_t>& changed, std::string& why);
  bool swapin(size_t i, bool& edited, std::string& why);
  bool replace(const std::vector<size_t>& changed, std::string& why);
  bool checkbackups(const std::vector<size_t>& changed, std::string& why);
  void namecopies(const std::vector<size_t>& which);
  std::string keepcopies(const std::vector<size_t>& which);
  std::vector<std::string> copynames(const std::vector<size_t>& which) const;
  bool clearcopies(std::string& why);
  std::string donesofar(bool batchwritten) const;
  std::vector<size_t> changedfiles() const;
  std::string listof(const std::vector<size_t>& which) const;
  bool failed(const std::string& reason, std::string& why) {
    discard();
    why = reason;
    return false;
  }

  filesystem& fs;
  configfiles& cfg;
  bool writeflag, secretflag;
  std::vector<output> outs;  // one for each file of cfg
  doswriter bat;
  std::string battemp;
  std::vector<std::string> baks;
  std::vector<std::string> stages;  // the backups staged, until renamed
  std::vector<bool> linkedbaks;     // for each file: its backup is a second name of it
  std::string leftover;             // what could not be removed
};

#endif
