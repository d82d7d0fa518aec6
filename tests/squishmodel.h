// A small model of Squish's own configuration reader, written apart from
// Morvil's, for the tests and the fuzz target to hold what Squish reads
// after a run against what the run decided.
#ifndef MORVIL_SQUISHMODEL_H
#define MORVIL_SQUISHMODEL_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline uint32_t atolof(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool minus = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  uint32_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(text[i] - '0');
  return minus ? 0u - n : n;
}

// One area as Squish builds it from its lines: the type's two bits (1
// *.MSG, 2 Squish), pass-through, Number, Keep and Days.
struct model {
  unsigned type = 1;
  bool passthru = false;
  uint32_t limits[3] = {0, 0, 0};
};

// Squish's reader in brief: a file in text mode (CR LF a line end), read in
// pieces of at most 4,095 characters, each cut at its first ';' or LF and
// at a NUL, its words parted at blanks, TABs, LFs and backspaces. An area
// line of any of the four keywords goes on from what the tag's lines
// before it left, its flags from its fourth word on parted at blanks and
// TABs; an Include line reads its file there, every time.
class squishreader {
 public:
  explicit squishreader(const std::map<std::string, std::string>& f) : files(f) {}

  // False when a file is missing or includes nest too deep.
  bool read(const std::string& name, int depth = 0) {
    auto found = files.find(name);
    if (depth >= 8 || found == files.end()) return false;
    std::string text;
    for (size_t i = 0; i < found->second.size(); ++i)
      if (!(found->second[i] == '\r' && i + 1 < found->second.size() && found->second[i + 1] == '\n'))
        text += found->second[i];
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min({text.size(), at + 4095, text.find('\n', at) + 1});
      std::string piece = text.substr(at, end - at);
      at = end;
      piece = piece.substr(0, piece.find_first_of(";\n"));
      piece = piece.substr(0, piece.find('\0'));
      std::vector<std::string> args;
      std::vector<size_t> starts;
      for (size_t i = 0; i < piece.size();) {
        size_t begin = piece.find_first_not_of(" \t\n\b", i);
        if (begin == std::string::npos) break;
        size_t stop = std::min(piece.size(), piece.find_first_of(" \t\n\b", begin));
        args.push_back(piece.substr(begin, stop - begin));
        starts.push_back(begin);
        i = stop;
      }
      if (args.size() >= 2 && folded(args[0]) == "include" && !read(args[1], depth + 1)) return false;
      std::string keyword = args.empty() ? "" : folded(args[0]);
      if (args.size() < 3 || (keyword != "echoarea" && keyword != "netarea" && keyword != "badarea" &&
                              keyword != "dupearea"))
        continue;
      model& m = areas[folded(args[1])];
      std::string flags = args.size() > 3 ? piece.substr(starts[3]) + " " : "";
      std::string word;
      for (char c : flags) {
        if (c != ' ' && c != '\t') {
          word += c;
          continue;
        }
        if (!word.empty()) take(m, word);
        word.clear();
      }
      if ((m.type & 3u) == 0) m.type |= 1u;
    }
    return true;
  }

  // "Squish N K D", "*.MSG ...", "unknown ..." or "pass-through ...", or
  // "none" for a tag it never met.
  std::string of(const std::string& tag) const {
    auto found = areas.find(folded(tag));
    return found == areas.end() ? "none" : text(found->second);
  }
  static std::string text(const model& m) {
    const char* type = m.passthru ? "pass-through" : (m.type & 3u) == 2 ? "Squish" : (m.type & 3u) == 1 ? "*.MSG" : "unknown";
    return std::string(type) + " " + std::to_string(m.limits[0]) + " " + std::to_string(m.limits[1]) + " " +
           std::to_string(m.limits[2] & 0xffffu);
  }

 private:
  static void take(model& m, const std::string& f) {
    if (f[0] == '#') m.passthru = true;
    if ((f[0] != '-' && f[0] != '/') || f.size() < 2) return;
    char c = folded(f.substr(1, 1))[0];
    if (c == '0') m.passthru = true;
    if (c == 'f') m.type = (m.type | 1u) & ~2u;
    if (c == 't') m.type = atolof(f.substr(2)) & 0xffffu;
    if (c != '$') return;
    m.type = (m.type | 2u) & ~1u;
    if (f.size() < 3) return;
    std::string which = "msd";
    size_t k = which.find(folded(f.substr(2, 1))[0]);
    if (k != std::string::npos) m.limits[k] = atolof(f.substr(3));
  }

  const std::map<std::string, std::string>& files;

 public:
  std::map<std::string, model> areas;  // by tag in lower case
};

#endif
