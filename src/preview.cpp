#include "preview.h"

#include "cfgfiles.h"
#include "diff.h"
#include "fshelp.h"

namespace {

// Reads the open file h from its start to its very end, past any
// end-of-file mark, into data.
bool readall(filesystem& fs, filesystem::handle h, const std::string& name, std::string& data, std::string& why) {
  data.clear();
  if (!fs.rewind(h, why)) return why = name + ": read error: " + why, false;
  char raw[1 << 16];
  for (;;) {
    long n = fs.read(h, raw, sizeof raw, why);
    if (n == 0) return true;
    if (n < 0) return why = name + ": read error: " + why, false;
    data.append(raw, static_cast<size_t>(n));
  }
}

bool readfile(filesystem& fs, const std::string& path, std::string& data, std::string& why) {
  filesystem::handle h = fs.openread(path, why);
  if (h == filesystem::nohandle) return false;
  bool ok = readall(fs, h, path, data, why);
  closefile(fs, h);
  return ok;
}

// Whether a relative path leads out of its folder, which patch refuses.
bool climbs(const std::string& path) {
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find_first_of(folderseparators, begin);
    if (end == std::string::npos) end = path.size();
    if (path.compare(begin, end - begin, "..") == 0) return true;
    begin = end + 1;
  }
  return false;
}

// path from folder on, when it lies below it.
bool below(const std::string& folder, const std::string& path, std::string& rest) {
  std::string prefix = infolder(folder, "");
  if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) return false;
  rest = path.substr(prefix.size());
  return !isabsolute(rest) && !climbs(rest);
}

}  // namespace

std::string diffname(filesystem& fs, const configfiles& cfg, size_t i) {
  const std::string& main = cfg.files[0].path;
  if (i == 0) return nameof(main);
  const configfile& file = cfg.files[i];
  // A relative Include name is taken from the main file's folder, so its
  // path begins with that folder as the main file's path names it.
  std::string folder = folderof(main), rest, real, why;
  if (below(folder, file.path, rest)) return rest;
  // An absolute name may still lead into that folder.
  if (fs.resolve(folder, real, why) && below(real, file.target, rest)) return rest;
  return isabsolute(file.path) && !climbs(file.path) ? file.path : file.target;
}

bool previewtext(filesystem& fs, const configfiles& cfg, const std::vector<std::string>& newversions,
                 const std::string& newbatch, std::string& text, std::string& why) {
  std::string diffs, before, after;
  for (size_t i = 0; i < cfg.files.size() && i < newversions.size(); ++i) {
    if (newversions[i].empty()) continue;
    if (!readall(fs, cfg.files[i].h, cfg.files[i].path, before, why) || !readfile(fs, newversions[i], after, why))
      return false;
    diffs += unidiff(diffname(fs, cfg, i), before, after);
  }
  text = "\n\n" + (diffs.empty() ? std::string("The configuration would not change.\n") : diffs) + "\n";
  if (newbatch.empty()) {
    text += "setsq.bat would not be written.\n";
    return true;
  }
  std::string batch;
  if (!readfile(fs, newbatch, batch, why)) return false;
  text += "setsq.bat would hold:\n";
  // The batch's DOS line ends are shown as the console's.
  for (size_t i = 0; i < batch.size(); ++i)
    if (batch[i] != '\r' || i + 1 == batch.size() || batch[i + 1] != '\n') text += batch[i];
  return true;
}
