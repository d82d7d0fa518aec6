#include "sqcfg.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "limitedit.h"
#include "text.h"

namespace {

const std::string baremark = " -$";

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

// Where Squish stops reading words: the first ';' or NUL, or the end of
// the text.
size_t cutof(std::string_view line) {
  std::string_view text = line.substr(0, bodyend(line));
  text = text.substr(0, text.find(';'));
  return std::min(text.find('\0'), text.size());
}

// Finds word n of the line (counting from 0) from i, before end: false
// when there is none.
bool nextword(std::string_view line, size_t end, size_t n, size_t& i, size_t& begin) {
  while (i < end && separates(line[i], n, false)) ++i;
  if (i == end) return false;
  begin = i;
  while (i < end && !separates(line[i], n, true)) ++i;
  return true;
}

template <typename Span>
void splitwords(std::string_view line, size_t end, std::vector<Span>& words) {
  words.clear();
  for (size_t i = 0, begin = 0; nextword(line, end, words.size(), i, begin);) words.push_back({begin, i});
}

// What Squish sees in a line, found in one pass without allocating: its
// length without the line end, its words before the cut, its base type and
// the end of its last -f or -t word that does not leave a Squish base
// (npos when it has none).
struct linefacts {
  size_t length = 0, words = 0, counted = 0;  // counted: the words Squish counts
  basetype type = basetype::msg;
  size_t typeword = std::string::npos;
};

linefacts factsof(std::string_view line) {
  linefacts facts;
  facts.length = bodyend(line);
  size_t end = cutof(line);
  facts.counted = squishwords(line.substr(0, end));
  bool passthru = false;
  for (size_t i = 0, begin = 0; nextword(line, end, facts.words, i, begin);) {
    if (facts.words++ < 3) continue;
    wordkind k = kindof(line.substr(begin, i - begin), passthru);
    if (k == wordkind::msg || k == wordkind::unknown) facts.typeword = i;
    if (settype(k)) facts.type = typeafter(k);
  }
  return facts;
}

}  // namespace

basetype typeofline(std::string_view line) { return factsof(line).type; }

const char* basetypename(basetype type) {
  switch (type) {
    case basetype::squish:
      return "Squish";
    case basetype::msg:
      return "*.MSG";
    default:
      return "unknown";
  }
}

bool withinlimits(std::string_view line, std::string& why) {
  linefacts facts = factsof(line);
  return withinlimits(facts.length, facts.counted, why);
}

bool commontag(std::string_view line, std::string_view& tag) {
  const char* s = line.data();
  size_t end = line.size(), i = 9;
  if (end < 12 || !isechoarea(line, 0) || !isblank(s[8])) return false;
  while (i < end && isblank(s[i])) ++i;
  size_t begin = i;
  i = wordend(s, i, end);
  if (i == begin || i == end || !isblank(s[i])) return false;
  size_t tagend = i;
  while (i < end && isblank(s[i])) ++i;
  // The path begins with a character that is part of a word.
  if (i == end || static_cast<unsigned char>(s[i]) <= ' ' || s[i] == ';') return false;
  tag = line.substr(begin, tagend - begin);
  return true;
}

bool areatagof(std::string_view line, std::string_view& tag) {
  if (commontag(line, tag)) return true;
  // The first three words, parted at blanks, TABs and backspaces, before
  // the first ';' or NUL: the line is read only that far.
  size_t end = bodyend(line), i = 0;
  for (size_t n = 0; n < 3; ++n) {
    auto parts = [n](char c) { return separates(c, n, true) || c == ';' || c == '\0'; };
    while (i < end && separates(line[i], n, false)) ++i;
    if (i == end || line[i] == ';' || line[i] == '\0') return false;
    // That the path begins is all that is asked of it.
    if (n == 2) break;
    size_t begin = i;
    // A word runs on over the control characters that do not part words.
    while ((i = wordend(line.data(), i, end)) < end && !parts(line[i])) ++i;
    areakind kind;
    if (n == 0 && !isareakeyword(line.substr(begin, i - begin), kind)) return false;
    if (n == 1) tag = line.substr(begin, i - begin);
  }
  return true;
}

bool sqcfg::fits(std::string& why) const { return withinlimits(length, counted, why); }

bool sqcfg::seeset(std::string_view buffer) {
  size_t end = bodyend(buffer);
  size_t cut = cutof(buffer);
  splitwords(buffer, cut, words);
  auto text = [&](const span& w) { return buffer.substr(w.begin, w.end - w.begin); };
  areakind declared;
  if (words.size() < 3 || !isareakeyword(text(words[0]), declared)) return false;
  kind = declared;
  counted = squishwords(buffer.substr(0, cut));

  areatag = text(words[1]);
  areapath = text(words[2]);
  current.assign(buffer.substr(words[1].begin, end - words[1].begin));
  if (end < buffer.size()) current += '\n';

  length = end;
  lineend = buffer.size() - end;
  number = keep = days = 0;
  type = basetype::msg;
  passthru = false;
  typed = false;
  given = 0;
  plainwords = 3;
  flagtype = routetype = nokind;
  size_t last = words.size();  // the last limit word
  size_t w = 3;
  flagz.clear();
  bool inflags = true;
  for (size_t i = 3; i < words.size(); ++i) {
    std::string_view word = text(words[i]);
    wordkind k = kindof(word, passthru);
    words[i].kind = static_cast<int>(k);
    if (islimit(k)) last = i;
    else ++plainwords;
    takeword(*this, k, islimit(k) ? squishvalue(word.substr(3)) : 0);
    // The leading flag words that are not limits stay together.
    inflags = inflags && k != wordkind::plain && !islimit(k);
    int& decided = inflags ? flagtype : routetype;
    if (k == wordkind::msg || k == wordkind::unknown || k == wordkind::squish) decided = static_cast<int>(k);
    if (inflags) {
      flagz += ' ';
      flagz += word;
      w = i + 1;
    }
  }

  if (last == words.size()) {
    route.assign(buffer.substr(w < words.size() ? words[w].begin : cut));
    return true;
  }
  // The words that stood among the limits keep their order, then the text
  // after the last limit word follows as written.
  route.clear();
  for (; w < last; ++w) {
    if (islimit(static_cast<wordkind>(words[w].kind))) continue;
    if (!route.empty()) route += ' ';
    route += text(words[w]);
  }
  size_t after = words[last].end;
  if (after < end && isblank(buffer[after])) ++after;
  if (!route.empty() && after < end) route += ' ';
  route.append(buffer.substr(after));
  return true;
}

std::string sqcfg::sqsetline() const {
  std::string line;
  sqsetline(line);
  return line;
}

void sqcfg::sqsetline(std::string& line) const {
  line.assign("SQSET ").append(areapath);
  for (uint32_t limit : {number, keep, days}) appendnumber(line += ' ', limit);
  line += "\r\n";
}

std::string sqcfg::arealine() const {
  std::string line, why;
  arealine(line, why);
  return line;
}

bool sqcfg::arealine(std::string& line, std::string& why) const {
  line.clear();
  line.reserve(areatag.size() + areapath.size() + flagz.size() + route.size() + 48);
  line.append("Echoarea ").append(areatag).append(" ").append(areapath).append(" ");
  // A lone CR that moves to the end of the text must not turn an LF line
  // end into a CR LF one: a blank keeps them apart.
  std::string guarded;
  const std::string* rest = &route;
  if (lineend == 1 && route.size() >= 2 && route[route.size() - 2] == '\r') {
    guarded = route;
    guarded.insert(guarded.size() - 1, " ");
    rest = &guarded;
  }
  int limitwords = (number != 0) + (keep != 0) + (days != 0);
  // Right after the path a backspace would be read as part of the gap:
  // a word that begins with one gets a bare -$ before it.
  size_t first = rest->find_first_not_of(" \t");
  bool marked = flagz.empty() && limitwords == 0 && first != std::string::npos && (*rest)[first] == '\b';
  const std::string& flags = marked ? baremark : flagz;
  size_t limitsat;  // where the limits stand
  if (limitwords == 0) {
    // Without limits the flags and the rest are written the way a fresh
    // reading takes them apart, so that the next run writes the same line.
    // Only a rest that begins with a blank or a flag reads differently.
    sqcfg plain;
    if (!rest->empty() && (isblank((*rest)[0]) || (*rest)[0] == '-' || (*rest)[0] == '/') &&
        plain.seeset(line + flags + " " + *rest)) {
      line += plain.flagz;
      limitsat = line.size();
      line.append(" ").append(plain.route);
    } else {
      line += flags;
      limitsat = line.size();
      line.append(" ").append(*rest);
    }
  } else {
    line += flags;
    limitsat = line.size();
    if (number != 0) appendnumber(line += " -$m", number), line += ' ';
    if (keep != 0) appendnumber(line += " -$s", keep), line += ' ';
    if (days != 0) appendnumber(line += " -$d", days), line += ' ';
    line += *rest;
  }
  // The written line's words are the record's own in their order, the
  // limits moved between the flags and the rest: the last word that decides
  // the type after the flags wins, then the limits, then the flags.
  int flagsdecide = marked ? static_cast<int>(wordkind::squish) : flagtype;
  int decided = routetype != nokind ? routetype
                : limitwords > 0     ? static_cast<int>(wordkind::squish)
                : flagsdecide != nokind ? flagsdecide
                                        : static_cast<int>(wordkind::msg);
  size_t wordcount = plainwords + static_cast<size_t>(limitwords) + marked;
  if (decided != static_cast<int>(wordkind::squish)) {
    linefacts facts = factsof(line);
    line.insert(facts.typeword != std::string::npos ? facts.typeword : limitsat, " -$");
    ++wordcount;
  }
  // Squish also parts the words after the path at backspaces; those are
  // carried over as they are.
  return withinlimits(line.size() - lineend, wordcount + counted - words.size(), why);
}

bool sqcfg::keptline(std::string_view buffer, std::string& line, std::string& why) const {
  limitedit edit;
  for (const span& w : words) edit.add(w.begin, w.end);
  // The plan points into the new limits' text until it is written.
  const newlimits wanted(number, keep, days);
  if (!edit.plan(buffer, cutof(buffer), wanted)) return arealine(line, why);
  edit.write(line);
  // A lone CR that a removal leaves last must not turn an LF line end
  // into a CR LF one: a blank keeps them apart.
  if (lineend == 1 && line.size() >= 2 && line[line.size() - 2] == '\r') line.insert(line.size() - 1, " ");
  // Squish also parts words at backspaces, which no edit adds or takes.
  return withinlimits(line.size() - lineend, edit.wordcount() + counted - words.size(), why);
}

void sqcfg::univset(uint32_t n, uint32_t k, uint32_t d) {
  number = n;
  keep = k;
  days = d;
}
