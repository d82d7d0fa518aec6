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
//
// The temporary files are made without a name where the system allows, so
// that a run killed before it publishes leaves nothing; they get their
// names, which carry the run's mark (tempfiles.h), when the run publishes,
// before the journal that lists them is written. They are readable by their owner alone
// until then, and published with the permission bits of the file they
// replace or copy; setsq.bat keeps those of the setsq.bat it replaces, and
// a new one gets those of any new file. Every file is synced before its
// rename, every folder after it; a folder that cannot be synced, or a file
// of the run's own that cannot be removed, is reported (trouble()) without
// undoing what is in place.
#ifndef MORVIL_PUBLISH_H
#define MORVIL_PUBLISH_H

#include <string>
#include <utility>
#include <vector>

#include "dostext.h"
#include "fsys.h"

class configfiles;
class journal;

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
  const std::string& newbatch() const { return battemp; }

 private:
  struct output {
    doswriter out;
    filesystem::handle h = filesystem::nohandle;  // its file, open until published
    std::string temp;      // its temporary file's name, until published or removed (empty while unnamed)
    std::string what;      // what it is, for messages
    bool changed = false;  // its bytes differ from the file's
    bool limits = false;   // and so does a limit Squish reads
    std::string copy;      // its name in the working folder when kept there
  };

  bool publishall(bool batchwritten, bool clearold, std::string& why);
  bool nameall(const std::vector<size_t>& which, bool batch, std::string& why);
  bool outgoing(size_t i) const;
  bool prepare(const std::vector<size_t>& changed, std::string& why);
  bool beginjournal(journal& record, const std::vector<size_t>& changed, const std::vector<size_t>& copies,
                    bool batchwritten, std::string& why);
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
  // Notes that name, as the operator knows it, was renamed into folder;
  // syncfolders() makes it durable.
  void placed(const std::string& folder, const std::string& name);
  std::string syncfolder(const std::string& folder);
  std::string syncfolders();
  // Syncs what was renamed and removes what is left: what went wrong doing
  // so, or empty.
  std::string settle();
  bool failed(const std::string& reason, std::string& why);

  filesystem& fs;
  configfiles& cfg;
  bool writeflag, secretflag;
  std::vector<output> outs;  // one for each file of cfg
  doswriter bat;
  filesystem::handle bath = filesystem::nohandle;
  std::string battemp;
  std::vector<std::string> baks;
  std::vector<std::string> stages;  // the backups staged and not yet renamed (empty once they are)
  std::vector<bool> linkedbaks;     // for each file: its backup is a second name of it
  // Names renamed into a folder that was not synced since, by folder; and
  // every name put in place.
  std::vector<std::pair<std::string, std::string>> unsyncednames;
  std::vector<std::string> inplace;
  std::string troubles;
};

#endif
