// The run's new versions while they are written: a temporary file for each
// file of the configuration (beside the file with -w, else in the working
// folder) and one for the batch. They are readable by their owner alone and
// have no name where the system allows; when the writing ends, each one
// that may be published gets the attributes it is published with and is
// synced; it gets its name when the run publishes, or shows its new
// versions. discard() removes what is left of them.
#ifndef MORVIL_OUTPUTS_H
#define MORVIL_OUTPUTS_H

#include <string>
#include <vector>

#include "dostext.h"
#include "fsys.h"

class configfiles;

// The names the run publishes in the working folder.
extern const char scratchname[];  // squish.zel
extern const char batchname[];    // setsq.bat

// Why the working folder cannot be written, from the system's err about a
// file in it ("name: reason"): the folder named, the reason without the name.
std::string notwritable(const std::string& err);

class outputs {
 public:
  struct output {
    doswriter out;
    filesystem::handle h = filesystem::nohandle;  // its file, open until named
    std::string temp;      // its temporary file's name, until published or removed (empty while unnamed)
    std::string what;      // what it is, for messages
    bool changed = false;  // its bytes differ from the file's
    bool limits = false;   // and so does a limit Squish reads
    std::string copy;      // its name in the working folder when kept there
  };

  // writeflag: the new versions replace the files of cfg; secretflag: they
  // are kept as .zel copies (when writeflag is not set).
  outputs(filesystem& fs, configfiles& cfg, bool writeflag, bool secretflag);
  ~outputs() { discard(); }
  outputs(const outputs&) = delete;
  outputs& operator=(const outputs&) = delete;

  // Checks that neither published name is a file of cfg or, where it will
  // be published, a folder, and creates the outputs. False with why set;
  // the caller discards what was made.
  bool start(std::string& why);

  output& operator[](size_t i) { return outs[i]; }
  const output& operator[](size_t i) const { return outs[i]; }
  size_t size() const { return outs.size(); }
  doswriter& batch() { return bat; }
  // The batch's temporary name, once named, until published or removed.
  std::string& batchtemp() { return battemp; }
  const std::string& batchtemp() const { return battemp; }

  void markchanged(size_t i, bool limits) {
    outs[i].changed = true;
    outs[i].limits = outs[i].limits || limits;
  }
  bool replaces(size_t i) const { return outs[i].changed && outs[i].limits; }
  bool published(size_t i) const { return writeflag ? replaces(i) : outs[i].changed; }
  // Whether the new version of file i leaves its temporary file: in place
  // of the file with writeflag, else as a copy with secretflag.
  bool outgoing(size_t i) const;

  // Hands everything written so far to the system. False with why set.
  bool flush(std::string& why);
  // Ends the writing: each outgoing output and the batch get their
  // attributes; the outputs are synced, the others and the batch flushed. False with why set.
  bool close(std::string& why);
  // Names the outputs of the files which, and the batch's with batch, and
  // closes them. False with why set.
  bool name(const std::vector<size_t>& which, bool batch, std::string& why);
  // Removes every output still there; says what could not be removed
  // ("cannot remove ...", empty when all went).
  std::string discard();

 private:
  filesystem& fs;
  configfiles& cfg;
  bool writeflag, secretflag;
  std::vector<output> outs;  // one for each file of cfg
  doswriter bat;
  filesystem::handle bath = filesystem::nohandle;
  std::string battemp;
};

#endif
