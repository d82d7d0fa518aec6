#include "sqcfg.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "console.h"
#include "dostext.h"

const char titleline[] = "MORVIL 1.0 by the Morvil project";

std::string titleblock() { return std::string("\n\n") + titleline + "\n"; }

int32_t decimal32(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] != '\0' && std::strchr(" \t\n\v\f\r", text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int16_t decimal16(std::string_view text) { return static_cast<int16_t>(decimal32(text)); }

bool equalnocase(std::string_view text, size_t pos, std::string_view word) {
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  for (char w : word) {
    char c = text[pos++];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != w) return false;
  }
  return true;
}

namespace {

bool isblank(char c) { return c == ' ' || c == '\t'; }

void appendnumber(std::string& to, int32_t value) {
  char digits[16];
  auto done = std::to_chars(digits, digits + sizeof digits, value);
  to.append(digits, done.ptr);
}

struct word {
  size_t begin, end;
  bool open;    // a double quote in it is left open
  char limit;   // m, s or d for a limit word (-$m, -$s, -$d), else 0
};

char limitletter(const std::string& line, size_t begin, size_t end) {
  if (end - begin < 3 || line[begin] != '-' || line[begin + 1] != '$') return 0;
  char letter = line[begin + 2];
  return letter == 'm' || letter == 's' || letter == 'd' ? letter : 0;
}

size_t skipblanks(const std::string& line, size_t i, size_t end) {
  while (i < end && isblank(line[i])) ++i;
  return i;
}

size_t skipword(const std::string& line, size_t i, size_t end) {
  while (i < end && !isblank(line[i])) ++i;
  return i;
}

void applyanswer(int32_t& field, const std::string& answer) {
  int16_t value = decimal16(answer);
  if (value != 0) field = value;
  else if (!answer.empty() && answer[0] == '0') field = 0;
}

}  // namespace

bool sqcfg::seeset(const std::string& buffer) {
  size_t end = buffer.size();
  if (end > 0 && buffer[end - 1] == '\n') --end;

  size_t i = skipblanks(buffer, 0, end);
  if (!equalnocase(std::string_view(buffer).substr(0, end), i, "echoarea")) return false;
  i += 8;
  if (i >= end || !isblank(buffer[i])) return false;
  size_t tag = skipblanks(buffer, i, end);
  size_t tagend = skipword(buffer, tag, end);
  size_t path = skipblanks(buffer, tagend, end);
  size_t pathend = skipword(buffer, path, end);
  if (tag == tagend || path == pathend) return false;

  // Words after the path; a double-quoted run stays inside its word and a
  // ';' outside quotes starts the comment.
  static std::vector<word> words;  // kept between calls to reuse its room
  words.clear();
  size_t comment = end;
  for (i = pathend;;) {
    i = skipblanks(buffer, i, end);
    if (i >= end) break;
    if (buffer[i] == ';') {
      comment = i;
      break;
    }
    size_t begin = i;
    bool quoted = false;
    for (; i < end && (quoted || (!isblank(buffer[i]) && buffer[i] != ';')); ++i)
      if (buffer[i] == '"') quoted = !quoted;
    // A quote left open runs to the end of the line, but not over the blanks there.
    size_t wordend = i;
    while (quoted && isblank(buffer[wordend - 1])) --wordend;
    words.push_back({begin, wordend, quoted, limitletter(buffer, begin, wordend)});
  }

  areatag.assign(buffer, tag, tagend - tag);
  areapath.assign(buffer, path, pathend - path);
  current.assign(buffer, tag, std::string::npos);

  size_t last = words.size();  // the last limit word
  for (size_t w = 0; w < words.size(); ++w) {
    if (!words[w].limit) continue;
    last = w;
    size_t value = words[w].begin + 3;
    if (value == words[w].end) continue;  // no value: the limit stays as it was
    int32_t& field = words[w].limit == 'm' ? number : words[w].limit == 's' ? keep : days;
    field = decimal32(std::string_view(buffer).substr(value, words[w].end - value));
  }

  auto append = [&](std::string& to, const word& w) { to.append(buffer, w.begin, w.end - w.begin); };
  size_t w = 0;
  flagz.clear();
  // A word with an open quote would take in the limits written after it.
  for (; w < words.size() && buffer[words[w].begin] == '-' && !words[w].open && !words[w].limit; ++w)
    append(flagz += ' ', words[w]);

  if (last == words.size()) {
    size_t rest = w < words.size() ? words[w].begin : comment;
    route.assign(buffer, rest, std::string::npos);
    return true;
  }
  // The words that stood among the limits keep their order, then the text
  // after the last limit word follows as written.
  route.clear();
  for (; w < last; ++w)
    if (!words[w].limit) append(route.empty() ? route : route += ' ', words[w]);
  size_t after = words[last].end;
  if (after < end && isblank(buffer[after])) ++after;
  if (!route.empty() && after < end) route += ' ';
  route.append(buffer, after, std::string::npos);
  return true;
}

std::string sqcfg::sqsetline() const {
  std::string line = "SQSET ";
  line.reserve(areapath.size() + 32);
  line += areapath;
  for (int32_t limit : {number, keep, days}) appendnumber(line += ' ', limit);
  return line += '\n';
}

std::string sqcfg::arealine() const {
  std::string line;
  line.reserve(areatag.size() + areapath.size() + flagz.size() + route.size() + 48);
  line.append("Echoarea ").append(areatag).append(" ").append(areapath).append(" ");
  if (number == 0 && keep == 0 && days == 0) {
    // Without limits the flags and the rest are written the way a fresh
    // reading takes them apart, so that the next run writes the same line.
    // Only a rest that begins with a blank or a flag reads differently.
    sqcfg plain;
    if (!route.empty() && (isblank(route[0]) || route[0] == '-') &&
        plain.seeset(line + flagz + " " + route))
      return line.append(plain.flagz).append(" ").append(plain.route);
    return line.append(flagz).append(" ").append(route);
  }
  line += flagz;
  if (number != 0) appendnumber(line += " -$m", number), line += ' ';
  if (keep != 0) appendnumber(line += " -$s", keep), line += ' ';
  if (days != 0) appendnumber(line += " -$d", days), line += ' ';
  return line += route;
}

bool sqcfg::writeit(doswriter& setsq, doswriter& zel) const {
  return setsq.write(sqsetline()) && zel.write(arealine());
}

void sqcfg::univset(int16_t n, int16_t k, int16_t d) {
  number = n;
  keep = k;
  days = d;
}

void sqcfg::showcurrent(console& con) const {
  con.clearscreen();
  con.write(titleblock());
  con.write("\n\n\n\nCurrent Squish.cfg Line: \n" + current + "\n");
  con.write("Number: " + std::to_string(number) + "    Keep: " + std::to_string(keep) +
            "    Days: " + std::to_string(days) + "\n\n");
}

void sqcfg::newset(console& con) {
  std::string answers[3];
  const char* prompts[3] = {"New Settings: \n\n    Number: ", "    Keep:   ", "    Days:   "};
  for (int a = 0; a < 3; ++a) {
    con.write(prompts[a]);
    con.readline(answers[a]);  // at the end of input the answer stays empty
  }
  con.write("\n");
  applyanswer(number, answers[0]);
  applyanswer(keep, answers[1]);
  applyanswer(days, answers[2]);
}
