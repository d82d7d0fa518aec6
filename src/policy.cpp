#include "policy.h"

#include "limitrange.h"
#include "settings.h"
#include "text.h"

namespace {

const limitfield fields[3] = {limitfield::number, limitfield::keep, limitfield::days};

// Reads one value of field: keepword keeps each area's own (sets false),
// decimal digits and nothing else set it. Empty when it reads, else what
// is wrong, the field named.
std::string readvalue(limitfield field, std::string_view word, std::string_view keepword, bool& sets,
                      uint32_t& value) {
  std::string name = limitname(field);
  if (word == keepword) {
    sets = false;
    return "";
  }
  if (word.empty()) return name + ": empty";
  uint64_t v = 0;
  for (char c : word) {
    if (!isdigit(c)) return name + ": " + std::string(word) + " is not a number";
    // Past the largest of the ranges the value is refused whatever follows.
    if (v <= safelimit(limitfield::number)) v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  std::string refused = limitrefusal(field, v);
  if (!refused.empty()) return name + ": " + std::string(word) + " refused: " + refused;
  sets = true;
  value = static_cast<uint32_t>(v);
  return "";
}

// Reads the three values of a rule from words; empty when they read and
// are safe together.
std::string readvalues(const std::string_view (&words)[3], std::string_view keepword, limitrule& rule) {
  limitrule got = rule;
  for (int f = 0; f < 3; ++f) {
    std::string wrong = readvalue(fields[f], words[f], keepword, got.sets[f], got.values[f]);
    if (!wrong.empty()) return wrong;
  }
  // A Keep not given is checked as 0, the most a Number can allow, so
  // that a Number no area's Keep can go with is refused here.
  uint32_t keep = got.sets[1] ? got.values[1] : 0;
  if (got.sets[0] && !keepbelownumber(got.values[0], keep)) return keepnumbernote(got.values[0], keep);
  rule = got;
  return "";
}

}  // namespace

const limitrule* limitpolicy::ruleof(std::string_view tag) const {
  for (size_t n = rules.size(); n-- > 0;)
    if (tagmatches(rules[n].pattern, tag)) return &rules[n];
  return nullptr;
}

bool readsetword(std::string_view word, limitrule& rule, std::string& why) {
  std::string_view parts[3];
  size_t count = 0, start = 0;
  for (size_t i = 0; i <= word.size(); ++i) {
    if (i < word.size() && word[i] != ',') continue;
    if (count < 3) parts[count] = word.substr(start, i - start);
    ++count;
    start = i + 1;
  }
  std::string wrong =
      count != 3 ? "three fields are needed, Number,Keep,Days (as in 500,,30), not " + std::to_string(count)
                 : readvalues(parts, "", rule);
  if (wrong.empty()) return true;
  why = "--set " + std::string(word) + ": " + wrong;
  return false;
}

bool readpolicy(std::string_view text, const std::string& path, limitpolicy& policy, std::string& why) {
  policy.path = path;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    line = line.substr(0, line.find('#'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && isblank(line[i])) ++i;
      size_t from = i;
      while (i < line.size() && !isblank(line[i])) ++i;
      if (i > from) words.push_back(line.substr(from, i - from));
    }
    if (words.empty()) continue;
    limitrule rule;
    rule.line = number;
    std::string wrong;
    if (words.size() != 4) {
      wrong = "a rule is PATTERN NUMBER KEEP DAYS, not " + std::to_string(words.size()) +
              (words.size() == 1 ? " word" : " words");
    } else {
      rule.pattern = std::string(words[0]);
      wrong = readvalues({words[1], words[2], words[3]}, "-", rule);
    }
    if (!wrong.empty()) {
      why = path + " line " + std::to_string(number) + ": " + wrong;
      return false;
    }
    policy.rules.push_back(rule);
  }
  return true;
}
