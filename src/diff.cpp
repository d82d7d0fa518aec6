#include "diff.h"

#include <algorithm>
#include <vector>

namespace {

// The lines of text, each with its line end (LF); the last may have none.
std::vector<std::string_view> linesof(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// A name as patch reads it: as it is, or in double quotes with C escapes
// when it holds a blank, a quote, a backslash or a control character.
std::string quoted(const std::string& name) {
  bool plain = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127;
  });
  if (plain) return name;
  std::string q = "\"";
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (c == '\t') {
      q += "\\t";
    } else if (c == '\n') {
      q += "\\n";
    } else if (u < 32 || u == 127) {
      q += '\\';
      q += static_cast<char>('0' + (u >> 6));
      q += static_cast<char>('0' + ((u >> 3) & 7));
      q += static_cast<char>('0' + (u & 7));
    } else {
      q += c;
    }
  }
  return q + "\"";
}

// One side of a hunk header: its first line and count, the line before the
// hunk when it is empty, the count left out when it is 1.
std::string range(size_t first, size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void put(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line.data(), line.size());
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unidiff(const std::string& name, std::string_view before, std::string_view after) {
  std::vector<std::string_view> a = linesof(before), b = linesof(after);
  size_t n = std::max(a.size(), b.size());
  auto differs = [&](size_t k) { return k >= a.size() || k >= b.size() || a[k] != b[k]; };
  std::string out;
  for (size_t k = 0; k < n;) {
    while (k < n && !differs(k)) ++k;
    if (k == n) break;
    // Changes parted by no more than twice the context share the hunk.
    size_t last = k;
    for (size_t j = k + 1; j < n && j - last - 1 <= 2 * diffcontext; ++j)
      if (differs(j)) last = j;
    size_t start = k > diffcontext ? k - diffcontext : 0, end = std::min(n, last + 1 + diffcontext);
    // Every line from the first change on differs where one text has
    // ended, so a hunk starts within both.
    size_t olds = std::min(end, a.size()) - start, news = std::min(end, b.size()) - start;
    if (out.empty()) out = "--- " + quoted(name) + "\n+++ " + quoted(name) + "\n";
    out += "@@ -" + range(start, olds) + " +" + range(start, news) + " @@\n";
    for (size_t p = start; p < end;) {
      if (!differs(p)) {
        put(out, ' ', a[p++]);
        continue;
      }
      size_t q = p;
      while (q < end && differs(q)) ++q;
      for (size_t x = p; x < std::min(q, a.size()); ++x) put(out, '-', a[x]);
      for (size_t x = p; x < std::min(q, b.size()); ++x) put(out, '+', b[x]);
      p = q;
    }
    k = end;
  }
  return out;
}
