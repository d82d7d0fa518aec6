// An in-memory file system for tests. It can fail any one call, counted
// from the first or named as the call log names it, with a chosen reason;
// it lets a test act as another process at any call, editing a file in
// place; and it keeps track of what a crash would lose: a file renamed into
// place before its data was synced, and a folder whose names changed
// without a sync of the folder.
#ifndef MORVIL_FAKEFS_H
#define MORVIL_FAKEFS_H

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fsys.h"
#include "tempfiles.h"

class fakefs : public filesystem {
 public:
  struct node {
    std::string data;
    bool directory = false;
    bool synced = true;
    uint32_t mode = 0644;
    uint64_t index = 0;
    int64_t mtime = 0;
    uint32_t owner = 0;
  };

  // The call to fail (1 is the first), and the reason it gives.
  int failat = 0;
  std::string reason = "Input/output error";
  int calls = 0;
  std::vector<std::string> log;       // every call: its name, and the file it names
  // Runs before each call, given its entry in the log: what another
  // process does at that moment.
  std::function<void(const std::string& call)> before;
  // Set when the process has ended: every later call fails.
  bool ended = false;
  // False for a file system without hard links (FAT, many network shares).
  bool links = true;
  // True for a system that makes temporary files without a name until
  // nametemp() gives them one (Linux): a process that ends before leaves
  // none of them.
  bool unnamed = false;
  // The user the run acts as; files it makes are owned by it.
  uint32_t user = 0;
  // What newfilemode() takes from 0666.
  uint32_t umask = 022;
  // False for a system that cannot swap two names (exchange() renames).
  bool exchanges = true;
  int swaps = 0;  // exchanges made
  std::vector<std::string> unsynced;  // files renamed into place unsynced
  std::set<std::string> dirty;        // folders not synced since a rename

  // Paths are kept absolute, below /work for relative names.
  static std::string full(const std::string& path) {
    std::string p = path;
    for (char& c : p)
      if (c == '\\') c = '/';
    while (p.compare(0, 2, "./") == 0) p.erase(0, 2);
    if (p == "." || p.empty()) return "/work";
    return p[0] == '/' ? p : "/work/" + p;
  }

  void put(const std::string& path, const std::string& data, uint32_t mode = 0644) {
    auto n = std::make_shared<node>();
    n->data = data;
    n->mode = mode;
    n->index = ++nextindex;
    n->mtime = ++clock;
    files[full(path)] = n;
  }
  void mkdir(const std::string& path) {
    put(path, "");
    files[full(path)]->directory = true;
  }
  // Fails the first call whose log entry is call ("rename squish.cfg.bak",
  // "read"); a relative name is taken as the log gives it, below /work.
  void failon(const std::string& call) {
    size_t space = call.find(' ');
    failcall = space == std::string::npos ? call : call.substr(0, space) + " " + full(call.substr(space + 1));
  }
  // Changes the file at path in place, as an editor that writes into the
  // file does: the same file with new content, size and modification time.
  // sametime: a clock too coarse to show the change.
  void edit(const std::string& path, const std::string& data, bool sametime = false) {
    node& n = *files.at(full(path));
    n.data = data;
    if (!sametime) n.mtime = ++clock;
  }
  // Every file's content by path.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    for (auto& f : files)
      if (!f.second->directory) all[f.first] = f.second->data;
    return all;
  }
  bool has(const std::string& path) const { return files.count(full(path)) > 0; }
  std::string get(const std::string& path) const {
    auto f = files.find(full(path));
    return f == files.end() ? "<missing>" : f->second->data;
  }
  // Names of the temporary files left anywhere.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> left;
    for (auto& f : files)
      if (f.first.find("/.morvil-") != std::string::npos) left.push_back(f.first);
    return left;
  }

  // The temporary files left that errors does not report: a run may leave
  // one only where it could not remove it, and says so ("cannot remove
  // <name>: <reason>", the name with a backslash on Windows).
  std::vector<std::string> unreported(const std::string& errors) const {
    std::vector<std::string> left;
    std::string said = errors;
    for (char& c : said)
      if (c == '\\') c = '/';
    for (const std::string& t : temporaries())
      if (said.find("cannot remove " + t + ": ") == std::string::npos) left.push_back(t);
    return left;
  }

  handle openread(const std::string& path, std::string& err) override {
    if (fault("openread", err, path)) return nohandle;
    auto f = files.find(full(path));
    if (f == files.end()) return missing(err, path), nohandle;
    return opened(f->second, full(path));
  }

  // The fake has no links: the same as openread().
  handle openunlinked(const std::string& path, std::string& err) override {
    if (fault("openunlinked", err, path)) return nohandle;
    auto f = files.find(full(path));
    if (f == files.end()) return missing(err, path), nohandle;
    return opened(f->second, full(path));
  }

  long read(handle h, char* data, size_t size, std::string& err) override {
    if (fault("read", err)) return -1;
    open& o = handles.at(h);
    if (o.n->directory) return err = "Is a directory", -1;
    size_t n = std::min(size, o.n->data.size() - std::min(o.pos, o.n->data.size()));
    o.n->data.copy(data, n, o.pos);
    o.pos += n;
    return static_cast<long>(n);
  }

  bool rewind(handle h, std::string& err) override {
    if (fault("rewind", err)) return false;
    handles.at(h).pos = 0;
    return true;
  }

  handle createtemp(const std::string& folder, std::string& name, std::string& err) override {
    if (fault("createtemp", err, folder)) return nohandle;
    auto n = std::make_shared<node>();
    n->mode = 0600;
    n->owner = user;
    n->index = ++nextindex;
    n->mtime = ++clock;
    n->synced = false;
    if (unnamed) {
      name.clear();
      handle h = opened(n, "");
      handles[h].unnamed = true;
      return h;
    }
    name = uniquename(folder);
    files[full(name)] = n;
    return opened(n, full(name));
  }

  bool nametemp(handle h, const std::string& folder, std::string& name, std::string& err) override {
    open& o = handles.at(h);
    if (!o.unnamed) return true;
    if (fault("nametemp", err, folder)) return false;
    name = uniquename(folder);
    files[full(name)] = o.n;
    o.path = full(name);
    o.unnamed = false;
    return true;
  }

  bool newfilemode(handle h, std::string& err) override {
    if (fault("newfilemode", err)) return false;
    handles.at(h).n->mode = 0666 & ~umask;
    return true;
  }

  bool write(handle h, const char* data, size_t size, std::string& err) override {
    if (fault("write", err)) return false;
    open& o = handles.at(h);
    o.n->data.append(data, size);
    o.n->synced = false;
    o.n->mtime = ++clock;
    return true;
  }

  bool sync(handle h, std::string& err) override {
    if (fault("sync", err)) return false;
    handles.at(h).n->synced = true;
    return true;
  }

  // The locks the handle holds go with it, failed or not.
  bool close(handle h, std::string& err) override {
    bool failed = fault("close", err);
    auto o = handles.find(h);
    if (o != handles.end() && !o->second.holds.empty()) locked.erase(o->second.holds);
    handles.erase(h);
    return !failed;
  }

  bool status(handle h, fileinfo& info, std::string& err) override {
    if (fault("status", err)) return false;
    describe(*handles.at(h).n, info);
    return true;
  }

  bool status(const std::string& path, fileinfo& info, std::string& err) override {
    if (fault("status", err, path)) return false;
    auto f = files.find(full(path));
    if (f == files.end() && implicitfolder(path)) {
      // A folder that holds files without being made by mkdir(): one
      // identity for each, kept for the life of the fake.
      auto& n = folders[full(path)];
      if (!n) n = std::make_shared<node>(), n->directory = true, n->index = ++nextindex;
      describe(*n, info);
      return true;
    }
    if (f == files.end()) return missing(err, path);
    describe(*f->second, info);
    return true;
  }

  bool trusted(const fileinfo& info) const override {
    return (info.owner == user || info.owner == 0) && (info.mode & 022) == 0;
  }
  bool mine(const fileinfo& info) const override { return info.owner == user; }

  bool copyattributes(handle h, const fileinfo& like, std::string& err) override {
    if (fault("copyattributes", err)) return false;
    handles.at(h).n->mode = like.mode;
    return true;
  }

  bool resolve(const std::string& path, std::string& real, std::string& err) override {
    if (fault("resolve", err, path)) return false;
    if (!has(path) && !implicitfolder(path)) return missing(err, path);
    real = full(path);
    return true;
  }

  bool rename(const std::string& from, const std::string& to, std::string& err) override {
    if (fault("rename", err, to)) return false;
    auto f = files.find(full(from));
    if (f == files.end()) return missing(err, from);
    auto t = files.find(full(to));
    if (t != files.end() && t->second->directory) return err = to + ": Is a directory", false;
    if (!f->second->synced) unsynced.push_back(full(to));
    files[full(to)] = f->second;
    files.erase(full(from));
    dirty.insert(folderof(full(to)));
    return true;
  }

  bool link(const std::string& from, const std::string& folder, std::string& name, std::string& err) override {
    if (fault("link", err, from)) return false;
    if (!links) return err = from + ": Operation not permitted", false;
    auto f = files.find(full(from));
    if (f == files.end()) return missing(err, from);
    name = uniquename(folder);
    files[full(name)] = f->second;
    return true;
  }

  bool exchange(const std::string& from, const std::string& to, bool& swapped, std::string& err) override {
    swapped = false;
    if (!exchanges || !has(to)) return rename(from, to, err);
    // Logged as the rename it is.
    if (fault("rename", err, to)) return false;
    ++swaps;
    auto f = files.find(full(from));
    if (f == files.end()) return missing(err, from);
    std::swap(f->second, files[full(to)]);
    if (!files[full(to)]->synced) unsynced.push_back(full(to));
    dirty.insert(folderof(full(to)));
    return swapped = true;
  }

  bool names(const std::string& folder, const std::string& prefix, std::vector<std::string>& found,
             std::string& err) override {
    if (fault("names", err, folder)) return false;
    std::string in = full(folder) + "/";
    for (auto& f : files)
      if (f.first.compare(0, in.size(), in) == 0 && f.first.find('/', in.size()) == std::string::npos &&
          f.first.compare(in.size(), prefix.size(), prefix) == 0)
        found.push_back(f.first.substr(in.size()));
    return true;
  }

  // The process was killed: the system closes its files and drops its
  // locks, and another process may use the file system.
  void killed() {
    ended = false;
    before = nullptr;
    handles.clear();
    locked.clear();
  }

  bool remove(const std::string& path, std::string& err) override {
    if (fault("remove", err, path)) return false;
    files.erase(full(path));
    return true;
  }

  // Folders this user may not write in.
  std::set<std::string> readonlyfolders;

  bool canwrite(const std::string& folder, std::string& err) override {
    if (fault("canwrite", err, folder)) return false;
    if (readonlyfolders.count(full(folder))) return err = folder + ": Permission denied", false;
    return true;
  }

  bool syncfolder(const std::string& folder, std::string& err) override {
    if (fault("syncfolder", err, folder)) return false;
    dirty.erase(full(folder));
    return true;
  }

  handle openupdate(const std::string& path, bool& readonly, std::string& err) override {
    readonly = false;
    if (fault("openupdate", err, path)) return nohandle;
    auto f = files.find(full(path));
    if (f == files.end()) return missing(err, path), nohandle;
    if (!(f->second->mode & 0200)) return readonly = true, err = path + ": Permission denied", nohandle;
    return opened(f->second, full(path));
  }

  long readat(handle h, uint64_t offset, char* data, size_t size, std::string& err) override {
    if (fault("readat", err)) return -1;
    const std::string& d = handles.at(h).n->data;
    if (offset >= d.size()) return 0;
    size_t n = std::min(size, d.size() - static_cast<size_t>(offset));
    d.copy(data, n, static_cast<size_t>(offset));
    return static_cast<long>(n);
  }

  bool writeat(handle h, uint64_t offset, const char* data, size_t size, std::string& err) override {
    if (fault("writeat", err)) return false;
    std::string& d = handles.at(h).n->data;
    if (d.size() < offset + size) d.resize(static_cast<size_t>(offset + size));
    d.replace(static_cast<size_t>(offset), size, data, size);
    handles.at(h).n->synced = false;
    return true;
  }

  // Paths whose first byte another process holds locked.
  std::set<std::string> inuse;

  bool lockbytes(handle h, uint64_t, uint64_t, bool& busy, std::string& err) override {
    busy = false;
    if (fault("lockbytes", err)) return false;
    if (inuse.count(handles.at(h).path)) return busy = true, err = "Resource temporarily unavailable", false;
    return true;
  }

  handle lock(const std::string& what, bool& busy, std::string& err) override {
    busy = false;
    if (fault("lock", err, what)) return nohandle;
    if (!locked.insert(full(what)).second) return busy = true, err = what + ": busy", nohandle;
    handle h = opened(std::make_shared<node>(), full(what));
    handles[h].holds = full(what);
    return h;
  }

  bool lock(handle h, bool& busy, std::string& err) override {
    busy = false;
    if (fault("lock", err)) return false;
    std::string what = "file:" + std::to_string(handles.at(h).n->index);
    if (!locked.insert(what).second) return busy = true, err = "busy", false;
    handles.at(h).holds = what;
    return true;
  }

  void unlock(handle h) override {
    std::string ignored;
    close(h, ignored);
  }

  std::map<std::string, std::shared_ptr<node>> files;
  std::set<std::string> locked;  // paths, and open files as "file:<index>"

 private:
  struct open {
    std::shared_ptr<node> n;
    std::string path;
    size_t pos = 0;
    std::string holds;  // the lock taken through it
    bool unnamed = false;  // a temporary file without a name yet
  };

  bool fault(const std::string& call, std::string& err, const std::string& name = "") {
    std::string entry = name.empty() ? call : call + " " + full(name);
    log.push_back(entry);
    ++calls;
    if (!ended && before) before(entry);
    if (ended) return err = "the process has ended", true;
    bool named = !failcall.empty() && entry == failcall;
    if (named) failcall.clear();
    if (calls != failat && !named) return false;
    err = name.empty() ? reason : name + ": " + reason;
    return true;
  }
  // Whether files lie below path.
  bool implicitfolder(const std::string& path) const {
    std::string folder = full(path) + "/";
    auto f = files.lower_bound(folder);
    return f != files.end() && f->first.compare(0, folder.size(), folder) == 0;
  }
  bool missing(std::string& err, const std::string& path) {
    err = path + ": No such file or directory";
    return false;
  }
  handle opened(std::shared_ptr<node> n, const std::string& path) {
    handles[++nexthandle] = open{std::move(n), path, 0, "", false};
    return nexthandle;
  }
  std::string uniquename(const std::string& folder) {
    return infolder(full(folder), tempmark() + std::to_string(++nexttemp));
  }
  static void describe(const node& n, fileinfo& info) {
    info.regular = !n.directory;
    info.directory = n.directory;
    info.size = n.data.size();
    info.mtime = n.mtime;
    info.volume = 1;
    info.index = n.index;
    info.mode = n.mode;
    info.owner = n.owner;
  }

  std::map<handle, open> handles;
  std::map<std::string, std::shared_ptr<node>> folders;  // the implicit ones that were looked at
  std::string failcall;
  handle nexthandle = 100;
  uint64_t nextindex = 0;
  int64_t clock = 0;
  int nexttemp = 0;
};

#endif
