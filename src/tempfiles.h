// The file system with the run's temporary files known to the interrupt
// clean-up: a file system that hands every call to another one and
// registers each temporary name it makes (createtemp() where the file gets
// a name at once, nametemp(), link()) with keeptemporary(), under a hold on
// interrupts so that none is left behind, and forgets it with
// forgettemporary() once it is renamed or removed. An unnamed file needs
// no clean-up: the system drops it with the process.
// main() puts it over the real file system; the system twins themselves
// know nothing of interrupts.
#ifndef MORVIL_TEMPFILES_H
#define MORVIL_TEMPFILES_H

#include "fsys.h"

// The names of temporary files. Every name a run gives a temporary file (and
// the journal of its publish) begins with a mark: ".morvil-", a token of its
// main configuration (its folder's identity and its name), and "-". Runs
// over one configuration share the mark by whatever path they reach it,
// and take turns by that configuration's lock; so a run that holds the
// lock knows that every other name of its mark was left by a run that is
// gone. Before marktemporaries() the mark is ".morvil-" alone.
void marktemporaries(filesystem& fs, const std::string& mainpath);
const std::string& tempmark();
// The mark of the configuration whose real path is mainpath.
std::string markof(filesystem& fs, const std::string& mainpath);

class tempfiles : public filesystem {
 public:
  explicit tempfiles(filesystem& inner) : fs(inner) {}

  handle createtemp(const std::string& folder, std::string& name, std::string& err) override;
  bool nametemp(handle h, const std::string& folder, std::string& name, std::string& err) override;
  bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) override;
  bool rename(const std::string& from, const std::string& to, std::string& err) override;
  bool remove(const std::string& path, std::string& err) override;
  bool exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) override;
  bool names(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
             std::string& err) override {
    return fs.names(folder, prefix, found, err);
  }

  handle openread(const std::string& path, std::string& err) override { return fs.openread(path, err); }
  handle openunlinked(const std::string& path, std::string& err) override { return fs.openunlinked(path, err); }
  bool trusted(const fileinfo& info) const override { return fs.trusted(info); }
  bool mine(const fileinfo& info) const override { return fs.mine(info); }
  long read(handle h, char* data, size_t size, std::string& err) override { return fs.read(h, data, size, err); }
  bool rewind(handle h, std::string& err) override { return fs.rewind(h, err); }
  bool write(handle h, const char* data, size_t size, std::string& err) override {
    return fs.write(h, data, size, err);
  }
  bool newfilemode(handle h, std::string& err) override { return fs.newfilemode(h, err); }
  bool sync(handle h, std::string& err) override { return fs.sync(h, err); }
  void writeback(handle h, uint64_t offset, uint64_t size) override { fs.writeback(h, offset, size); }
  bool close(handle h, std::string& err) override { return fs.close(h, err); }
  bool status(handle h, fileinfo& info, std::string& err) override { return fs.status(h, info, err); }
  bool status(const std::string& path, fileinfo& info, std::string& err) override {
    return fs.status(path, info, err);
  }
  bool copyattributes(handle h, const fileinfo& like, std::string& err) override {
    return fs.copyattributes(h, like, err);
  }
  bool resolve(const std::string& path, std::string& real, std::string& err) override {
    return fs.resolve(path, real, err);
  }
  bool syncfolder(const std::string& folder, std::string& err) override { return fs.syncfolder(folder, err); }
  bool canwrite(const std::string& folder, std::string& err) override { return fs.canwrite(folder, err); }
  handle openupdate(const std::string& path, bool& readonly, std::string& err) override {
    return fs.openupdate(path, readonly, err);
  }
  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    return fs.readat(h, offset, data, size, err);
  }
  bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) override {
    return fs.writeat(h, offset, data, size, err);
  }
  bool lockbytes(handle h, uint64_t offset, uint64_t length, bool& busy, std::string& err) override {
    return fs.lockbytes(h, offset, length, busy, err);
  }
  handle lock(const std::string& what, bool& busy, std::string& err) override { return fs.lock(what, busy, err); }
  bool lock(handle h, bool& busy, std::string& err) override { return fs.lock(h, busy, err); }
  void unlock(handle h) override { fs.unlock(h); }

 private:
  // Registers name, a temporary file's; where the registry cannot take it
  // (out of memory), the file is removed at once.
  void registername(const std::string& name);

  filesystem& fs;
};

#endif
