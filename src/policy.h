// Limits given without the dialogue, read from text: the word of --set
// ("500,,30") and a policy file, one rule a line, PATTERN NUMBER KEEP DAYS.
// Each value is checked against the ranges of limitrange.h as it is read,
// so that a run never starts on limits Squish would mishandle.
//
// readsetword() for --set's word, readpolicy() for a policy file's text,
// limitpolicy::ruleof() for the rule an area's tag gets.
#ifndef MORVIL_POLICY_H
#define MORVIL_POLICY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The limits one rule gives: for Number, Keep and Days in that order,
// whether it sets that limit (to values, 0 removing it) or keeps each
// area's own.
struct limitrule {
  std::string pattern;  // the tags it is for, as on the command line
  bool sets[3] = {false, false, false};
  uint32_t values[3] = {0, 0, 0};
  int line = 0;  // its line in the policy file, from 1
};

// The rules of a policy file in the order they stand.
struct limitpolicy {
  std::string path;  // the file, as named
  std::vector<limitrule> rules;
  // The last rule whose pattern matches tag; nullptr when none does.
  const limitrule* ruleof(std::string_view tag) const;
};

// Reads --set's word: three fields parted by commas, Number, Keep and Days,
// each empty to keep each area's own value, or decimal digits (0 removes
// the limit). False, with why naming the field and what is wrong with it,
// when a field is no such value, is out of the range Squish handles, the
// count of fields is not three, or Keep and Number are both set and Keep
// is not at least 2 below Number. rule's pattern and line stay untouched.
bool readsetword(std::string_view word, limitrule& rule, std::string& why);

// Reads the text of the policy file named path into policy: one rule a
// line, its four words parted by blanks, '-' keeping a limit as each area
// has it; from '#' to the line's end a comment; blank lines and DOS line
// ends allowed. False, with why naming the file and the line ("limits.pol
// line 3: ..."), at the first line that cannot be read; policy is then
// left with the rules before it.
bool readpolicy(std::string_view text, const std::string& path, limitpolicy& policy, std::string& why);

// The largest policy file read, in bytes: a policy holds a few hundred
// rules at most, and a larger file is not one.
const size_t maxpolicysize = 1 << 20;

#endif
