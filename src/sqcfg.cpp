#include "sqcfg.h"

#include <charconv>

#include "console.h"

const char titleline[] = "MORVIL 1.0 by the Morvil project";

std::string titleblock() { return std::string("\n\n") + titleline + "\n"; }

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

const size_t maxlength = 4095;
const size_t maxwords = 127;

bool isblank(char c) { return c == ' ' || c == '\t'; }
bool isdigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void appendnumber(std::string& to, uint32_t value) {
  char digits[16];
  auto done = std::to_chars(digits, digits + sizeof digits, value);
  to.append(digits, done.ptr);
}

// Where the line's text ends: before its LF or CR LF.
size_t bodyend(std::string_view line) {
  size_t end = line.size();
  if (end > 0 && line[end - 1] == '\n') {
    --end;
    if (end > 0 && line[end - 1] == '\r') --end;
  }
  return end;
}

// Where Squish stops reading words: the first ';' or the end of the text.
size_t cutof(std::string_view line) {
  size_t end = bodyend(line);
  size_t semi = line.find(';');
  return semi < end ? semi : end;
}

template <typename Span>
void splitwords(std::string_view line, size_t end, std::vector<Span>& words) {
  words.clear();
  for (size_t i = 0; i < end;) {
    while (i < end && isblank(line[i])) ++i;
    if (i == end) break;
    size_t begin = i;
    while (i < end && !isblank(line[i])) ++i;
    words.push_back({begin, i});
  }
}

// What a word after the tag and the path means to Squish.
enum class wordkind { plain, flag, number, keep, days, squish, msg, other };

wordkind kindof(std::string_view w, bool& passthru) {
  if (w[0] == '#') passthru = true;
  if ((w[0] != '-' && w[0] != '/') || w.size() < 2) return wordkind::plain;
  switch (lower(w[1])) {
    case '0':
      passthru = true;
      return wordkind::flag;
    case 'f':
      return wordkind::msg;
    case 't':
      return wordkind::other;
    case '$':
      if (w.size() >= 3) {
        char letter = lower(w[2]);
        if (letter == 'm') return wordkind::number;
        if (letter == 's') return wordkind::keep;
        if (letter == 'd') return wordkind::days;
      }
      return wordkind::squish;
    default:
      return wordkind::flag;
  }
}

bool islimit(wordkind k) { return k == wordkind::number || k == wordkind::keep || k == wordkind::days; }

struct span {
  size_t begin, end;
};

// The type of line by the last word that decides it; at (when given)
// receives the end of the last -f or -t word, or npos.
basetype scantype(std::string_view line, size_t* at) {
  std::vector<span> words;
  splitwords(line, cutof(line), words);
  basetype type = basetype::msg;
  if (at) *at = std::string::npos;
  bool passthru = false;
  for (size_t w = 3; w < words.size(); ++w) {
    wordkind k = kindof(line.substr(words[w].begin, words[w].end - words[w].begin), passthru);
    if (k == wordkind::msg || k == wordkind::other) {
      type = k == wordkind::msg ? basetype::msg : basetype::other;
      if (at) *at = words[w].end;
    } else if (k == wordkind::squish || islimit(k)) {
      type = basetype::squish;
    }
  }
  return type;
}

void applyanswer(uint32_t& field, const std::string& answer, uint32_t max, const char* label,
                 std::string& notes) {
  uint32_t value = 0;
  switch (readanswer(answer, max, value)) {
    case answerkind::set:
      field = value;
      break;
    case answerkind::keep:
      break;
    case answerkind::notalimit:
      notes += std::string("    ") + label + ": " + answer + " is not a limit; kept ";
      appendnumber(notes, field);
      notes += '\n';
      break;
  }
}

}  // namespace

uint32_t squishvalue(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && isdigit(text[i]); ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return negative ? 0u - value : value;
}

basetype typeofline(std::string_view line) { return scantype(line, nullptr); }

const char* basetypename(basetype type) {
  switch (type) {
    case basetype::squish:
      return "Squish";
    case basetype::msg:
      return "*.MSG";
    default:
      return "other";
  }
}

bool withinlimits(std::string_view line, std::string& why) {
  if (bodyend(line) > maxlength) {
    why = "longer than 4095 characters";
    return false;
  }
  std::vector<span> words;
  splitwords(line, cutof(line), words);
  if (words.size() > maxwords) {
    why = "more than 127 words";
    return false;
  }
  return true;
}

answerkind readanswer(std::string_view answer, uint32_t max, uint32_t& value) {
  if (answer.empty()) return answerkind::keep;
  size_t i = 0;
  while (i < answer.size() && isblank(answer[i])) ++i;
  if (i < answer.size() && answer[i] == '+') ++i;
  if (i == answer.size() || !isdigit(answer[i])) return answerkind::notalimit;
  uint64_t v = 0;
  for (; i < answer.size() && isdigit(answer[i]); ++i) {
    v = v * 10 + static_cast<uint64_t>(answer[i] - '0');
    if (v > max) return answerkind::notalimit;
  }
  if (v == 0 && answer[0] != '0') return answerkind::notalimit;
  value = static_cast<uint32_t>(v);
  return answerkind::set;
}

bool sqcfg::seeset(const std::string& buffer) {
  size_t end = bodyend(buffer);
  size_t cut = cutof(buffer);
  splitwords(buffer, cut, words);
  if (words.size() < 3 || words[0].end - words[0].begin != 8 || !equalnocase(buffer, words[0].begin, "echoarea"))
    return false;
  auto text = [&](const span& w) { return std::string_view(buffer).substr(w.begin, w.end - w.begin); };

  areatag = text(words[1]);
  areapath = text(words[2]);
  current.assign(buffer, words[1].begin, end - words[1].begin);
  if (end < buffer.size()) current += '\n';

  number = keep = days = 0;
  type = basetype::msg;
  passthru = false;
  size_t last = words.size();  // the last limit word
  size_t w = 3;
  flagz.clear();
  bool inflags = true;
  for (size_t i = 3; i < words.size(); ++i) {
    std::string_view word = text(words[i]);
    wordkind k = kindof(word, passthru);
    if (islimit(k)) {
      last = i;
      uint32_t value = squishvalue(word.substr(3));
      if (k == wordkind::number) number = value;
      if (k == wordkind::keep) keep = value;
      if (k == wordkind::days) days = static_cast<uint16_t>(value);
    }
    if (k == wordkind::msg) type = basetype::msg;
    if (k == wordkind::other) type = basetype::other;
    if (k == wordkind::squish || islimit(k)) type = basetype::squish;
    // The leading flag words that are not limits stay together.
    inflags = inflags && k != wordkind::plain && !islimit(k);
    if (inflags) {
      flagz += ' ';
      flagz += word;
      w = i + 1;
    }
  }

  if (last == words.size()) {
    route.assign(buffer, w < words.size() ? words[w].begin : cut, std::string::npos);
    return true;
  }
  // The words that stood among the limits keep their order, then the text
  // after the last limit word follows as written.
  route.clear();
  for (; w < last; ++w) {
    std::string_view word = text(words[w]);
    bool ignored = false;
    if (islimit(kindof(word, ignored))) continue;
    if (!route.empty()) route += ' ';
    route += word;
  }
  size_t after = words[last].end;
  if (after < end && isblank(buffer[after])) ++after;
  if (!route.empty() && after < end) route += ' ';
  route.append(buffer, after, std::string::npos);
  return true;
}

std::string sqcfg::sqsetline() const {
  std::string line = "SQSET ";
  line.reserve(areapath.size() + 40);
  line += areapath;
  for (uint32_t limit : {number, keep, days}) appendnumber(line += ' ', limit);
  return line += "\r\n";
}

std::string sqcfg::arealine() const {
  std::string line;
  line.reserve(areatag.size() + areapath.size() + flagz.size() + route.size() + 48);
  line.append("Echoarea ").append(areatag).append(" ").append(areapath).append(" ");
  size_t limitsat;  // where the limits stand
  if (number == 0 && keep == 0 && days == 0) {
    // Without limits the flags and the rest are written the way a fresh
    // reading takes them apart, so that the next run writes the same line.
    // Only a rest that begins with a blank or a flag reads differently.
    sqcfg plain;
    if (!route.empty() && (isblank(route[0]) || route[0] == '-' || route[0] == '/') &&
        plain.seeset(line + flagz + " " + route)) {
      line += plain.flagz;
      limitsat = line.size();
      line.append(" ").append(plain.route);
    } else {
      line += flagz;
      limitsat = line.size();
      line.append(" ").append(route);
    }
  } else {
    line += flagz;
    limitsat = line.size();
    if (number != 0) appendnumber(line += " -$m", number), line += ' ';
    if (keep != 0) appendnumber(line += " -$s", keep), line += ' ';
    if (days != 0) appendnumber(line += " -$d", days), line += ' ';
    line += route;
  }
  size_t typeword;
  if (scantype(line, &typeword) != basetype::squish)
    line.insert(typeword != std::string::npos ? typeword : limitsat, " -$");
  return line;
}

void sqcfg::univset(uint32_t n, uint32_t k, uint32_t d) {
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

bool sqcfg::newset(console& con) {
  std::string answers[3];
  const char* prompts[3] = {"New Settings: \n\n    Number: ", "    Keep:   ", "    Days:   "};
  for (int a = 0; a < 3; ++a) {
    con.write(prompts[a]);
    // At the end of input the answer stays empty.
    if (con.readanswer(answers[a]) == console::gotescape) {
      con.write("\n");
      return false;
    }
  }
  con.write("\n");
  std::string notes;
  applyanswer(number, answers[0], maxnumber, "Number", notes);
  applyanswer(keep, answers[1], maxnumber, "Keep", notes);
  applyanswer(days, answers[2], maxdays, "Days", notes);
  con.write(notes);
  return true;
}
