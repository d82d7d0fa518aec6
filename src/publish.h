// Publishing a run: every file the run writes goes first into a temporary
// file of its own (outputs.h), and only a run that reached its end turns
// them into the real files, in the steps of doc/publish.md ("The steps of
// a publish"): with -w each changed file of the configuration backed up as
// <file>.bak and replaced (a file whose new version differs in its layout
// alone is left as it is), setsq.bat when an area was written, the .zel
// copies with -a or the removal of an earlier run's without, and with
// --apply the bases (basestep.h), once every file is in place. A journal
// (journal.h) covers a publish of more than one file; the backups and
// copies are made as keep.h says, each file checked around its swap as
// swapcheck.h says, the folders synced as placements.h records them. A
// step that fails after the journal puts back every step made (publish
// step 9); every temporary file is removed, and the reason says what
// happened. Removing the temporaries is also what a run that stops early
// gets (discard(), or the destructor). The temporaries are readable by
// their owner alone until published, then take the permission bits of the
// file they replace or copy; setsq.bat keeps those of the one it replaces,
// and a new one gets those of any new file. A folder that cannot be
// synced, or a file of the run's own that cannot be removed, once all is
// in place, is reported (trouble()) without undoing it.
#ifndef MORVIL_PUBLISH_H
#define MORVIL_PUBLISH_H

#include <string>
#include <vector>

#include "dostext.h"
#include "fsys.h"
#include "outputs.h"
#include "placements.h"
#include "swapcheck.h"

class configfiles;
class journal;
struct baseplan;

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
  doswriter& batch() { return outs.batch(); }
  // Notes that the new version of file i differs from the file; limits:
  // in a limit Squish reads, not in its layout alone.
  void markchanged(size_t i, bool limits = true) { outs.markchanged(i, limits); }
  // Whether -w replaces file i: its new version differs, in a limit too.
  bool replaces(size_t i) const { return outs.replaces(i); }
  // Whether file i's new version is published: with writeflag, in place of
  // the file when it replaces it; else as a copy when it differs.
  bool published(size_t i) const { return outs.published(i); }

  // Hands everything written so far to the system. False with why set.
  bool flush(std::string& why) { return outs.flush(why); }
  // Ends the writing: each output that may be published gets the
  // attributes it is published with and is synced. The outputs stay open
  // (and unnamed) until publish(). False with why set, everything
  // discarded.
  bool close(std::string& why);
  // Names and closes the outputs, then publishes in the order above,
  // interrupts held off meanwhile; the batch only when batchwritten, the
  // copies of an earlier run removed only when clearold. False with why
  // set; nothing of the run is left in temporary files either way.
  // Running out of memory here is such a failure.
  bool publish(bool batchwritten, std::string& why, bool clearold = true);
  // With --apply, before publish(): the bases it sets once every file is
  // in place, as steps of its journal (publish step 8); each one's state
  // then says what became of it. A base that cannot be set for being in
  // use, read-only or changed is left and said so; an I/O error fails
  // the publish whole.
  void setbases(std::vector<baseplan>& plans) { bases = &plans; }
  // Removes every temporary file of the run that is still there; says what
  // could not be removed ("cannot remove ...", empty when all went).
  std::string discard();
  // After publish() succeeded: what went wrong without undoing it (a folder
  // not synced, a file not removed), or empty.
  const std::string& trouble() const { return troubles; }

  // After publish(): the backups made, in order, by the names the operator
  // knows, and the name each file's new version was kept under (empty when
  // it was not kept).
  const std::vector<std::string>& backups() const { return baks; }
  const std::string& keptas(size_t i) const { return outs[i].copy; }

  // After close(), instead of publish() (--diff): gives the new version of
  // every file -w replaces, and the batch when batchwritten, a temporary name
  // to be read by. False with why set, everything discarded.
  bool nameversions(bool batchwritten, std::string& why);
  // Then the temporary file that holds file i's new version, and the
  // batch's; discard() removes them.
  const std::string& newversion(size_t i) const { return outs[i].temp; }
  const std::string& newbatch() const { return outs.batchtemp(); }

 private:
  bool publishall(bool batchwritten, bool clearold, std::string& why);
  bool placeall(journal& started, const std::vector<size_t>& changed, const std::vector<size_t>& copies,
                bool batchwritten, std::string& why);
  bool beginjournal(journal& record, const std::vector<size_t>& changed, const std::vector<size_t>& copies,
                    bool batchwritten, std::string& why);
  bool replace(const std::vector<size_t>& changed, std::string& why);
  std::string donesofar(bool batchwritten) const;
  std::vector<size_t> changedfiles() const;
  std::string listof(const std::vector<size_t>& which) const;
  // Syncs what was renamed and removes what is left: what went wrong doing
  // so, or empty.
  std::string settle();
  bool failed(const std::string& reason, std::string& why);
  // A step after the journal was written failed: what is said of it, and
  // that every step made was put back from the journal (state), or what
  // could not be; then tail.
  bool failedwhole(const std::string& what, std::string& why, const std::string& tail = "",
                   const std::string& state = "every file is as it was");

  filesystem& fs;
  configfiles& cfg;
  bool writeflag, secretflag;
  outputs outs;
  swapcheck checks;
  placements inplace;
  journal* record = nullptr;  // the journal of the publish, while it runs
  bool allplaced = false;     // every file is in place
  std::vector<std::string> leftover;  // the .zel copies of an earlier run that the publish removes
  std::vector<std::string> baks;
  std::vector<baseplan>* bases = nullptr;
  std::string troubles;
};

#endif
