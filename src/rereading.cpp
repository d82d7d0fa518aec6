#include "rereading.h"

namespace {

// Whether two lines say the same to Squish: the same words for the same
// limits, and the same type and pass-through.
bool sameline(const tagreading& a, const tagreading& b) {
  return a.given == b.given && a.typed == b.typed && a.readsas(b);
}

}  // namespace

void rereading::note(const std::string& tag, size_t file, const tagreading& before, const tagreading& after) {
  tags[tag].push_back({file, before, after});
}

std::vector<size_t> rereading::needed(std::vector<bool> left) const {
  std::vector<size_t> files;
  // A file taken out of those left can make another tag read otherwise
  // only through its own lines, which are then read as written: once no
  // tag reads otherwise, none will.
  for (bool more = true; more;) {
    more = false;
    for (const auto& tag : tags) {
      tagreading decided, got;
      for (const line& l : tag.second) {
        decided.addlater(l.after);
        got.addlater(left[l.file] ? l.before : l.after);
      }
      if (got.readsas(decided)) continue;
      for (const line& l : tag.second) {
        if (!left[l.file] || sameline(l.before, l.after)) continue;
        left[l.file] = false;
        files.push_back(l.file);
        more = true;
      }
    }
  }
  return files;
}
