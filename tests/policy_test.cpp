// Limits given as text: --set's word and a policy file's rules, what each
// reads as and what each refuses, and which rule an area's tag gets.
#include "policy.h"

#include <gtest/gtest.h>

namespace {

// A rule's three limits as a word: the value where it sets one, '-' where
// it keeps each area's own.
std::string shown(const limitrule& rule) {
  std::string text;
  for (int f = 0; f < 3; ++f)
    text += (f ? " " : "") + (rule.sets[f] ? std::to_string(rule.values[f]) : std::string("-"));
  return text;
}

}  // namespace

TEST(Setword, ReadsThreeFieldsEachKeptSetOrRemoved) {
  struct {
    const char* word;
    const char* limits;  // as shown(), or the refusal
  } rows[] = {
      {"500,,30", "500 - 30"},
      {"0,,", "0 - -"},
      {",,", "- - -"},
      {"0,0,0", "0 0 0"},
      {"500,498,1", "500 498 1"},
      {"2147483647,65535,32767", "2147483647 65535 32767"},
      {"007,,", "7 - -"},
      {"3,1,", "3 1 -"},
      {",600,", "- 600 -"},  // against an area's own Number the pass decides
      {"0,600,", "0 600 -"},
      {"5x,,", "--set 5x,,: Number: 5x is not a number"},
      {"+5,,", "--set +5,,: Number: +5 is not a number"},
      {" 5,,", "--set  5,,: Number:  5 is not a number"},
      {",-1,", "--set ,-1,: Keep: -1 is not a number"},
      {",,0x10", "--set ,,0x10: Days: 0x10 is not a number"},
      {",70000,", "--set ,70000,: Keep: 70000 refused: Squish keeps at most 65535"},
      {"2147483648,,", "--set 2147483648,,: Number: 2147483648 refused: Squish counts at most 2147483647"},
      {"99999999999999999999999,,",
       "--set 99999999999999999999999,,: Number: 99999999999999999999999 refused: Squish counts at most 2147483647"},
      {",,32768", "--set ,,32768: Days: 32768 refused: Squish ages at most 32767 days"},
      {"100,200,", "--set 100,200,: Keep 200 is not at least 2 below Number 100: Squish would damage the base"},
      {"500,499,", "--set 500,499,: Keep 499 is not at least 2 below Number 500: Squish would damage the base"},
      // A Number that no area's Keep can go with, 0 included.
      {"1,,", "--set 1,,: Keep 0 is not at least 2 below Number 1: Squish would damage the base"},
      {"2,,", "2 - -"},
      {"1,2", "--set 1,2: three fields are needed, Number,Keep,Days (as in 500,,30), not 2"},
      {"1,2,3,4", "--set 1,2,3,4: three fields are needed, Number,Keep,Days (as in 500,,30), not 4"},
      {"500", "--set 500: three fields are needed, Number,Keep,Days (as in 500,,30), not 1"},
      {"500 0 30", "--set 500 0 30: three fields are needed, Number,Keep,Days (as in 500,,30), not 1"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.word);
    limitrule rule;
    std::string why;
    bool read = readsetword(row.word, rule, why);
    EXPECT_EQ(read ? shown(rule) : why, row.limits);
    // A word that is refused leaves the rule as it was.
    if (!read) {
      EXPECT_EQ(shown(rule), "- - -");
    }
  }
}

TEST(Policy, ReadsRulesLineByLine) {
  const char text[] =
      "# limits for 1:234/5\r\n"
      "\r\n"
      "*          -    -    60\r\n"
      "RU.*       500  -    30   # the busy ones\r\n"
      "\tFIDONEWS\t0\t0\t0\r\n"
      "   #  an indented comment\n"
      "R?.LOCAL   2147483647 65535 32767";  // the last line without a line end
  limitpolicy policy;
  std::string why;
  ASSERT_TRUE(readpolicy(text, "limits.pol", policy, why)) << why;
  EXPECT_EQ(policy.path, "limits.pol");
  struct {
    const char* pattern;
    const char* limits;
    int line;
  } rows[] = {
      {"*", "- - 60", 3},
      {"RU.*", "500 - 30", 4},
      {"FIDONEWS", "0 0 0", 5},
      {"R?.LOCAL", "2147483647 65535 32767", 7},
  };
  ASSERT_EQ(policy.rules.size(), std::size(rows));
  for (size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(policy.rules[n].pattern, rows[n].pattern);
    EXPECT_EQ(shown(policy.rules[n]), rows[n].limits);
    EXPECT_EQ(policy.rules[n].line, rows[n].line);
  }

  // Only comments and blanks: no rule, and nothing wrong.
  limitpolicy none;
  EXPECT_TRUE(readpolicy("# nothing yet\n\n   \n", "p", none, why));
  EXPECT_TRUE(none.rules.empty());
}

TEST(Policy, ALineThatCannotBeReadIsNamedWithItsNumber) {
  struct {
    const char* text;
    const char* why;
  } rows[] = {
      {"* - - 60\nRU.* 500 -\n", "p.pol line 2: a rule is PATTERN NUMBER KEEP DAYS, not 3 words"},
      {"RU.* 500 - 30 1:234/5\n", "p.pol line 1: a rule is PATTERN NUMBER KEEP DAYS, not 5 words"},
      {"# one\n\nRU.*\n", "p.pol line 3: a rule is PATTERN NUMBER KEEP DAYS, not 1 word"},
      {"RU.* 5x - -\n", "p.pol line 1: Number: 5x is not a number"},
      {"RU.* - -- -\n", "p.pol line 1: Keep: -- is not a number"},
      {"RU.* 500 - 30d\n", "p.pol line 1: Days: 30d is not a number"},
      {"RU.* 500,,30\n", "p.pol line 1: a rule is PATTERN NUMBER KEEP DAYS, not 2 words"},
      {"RU.* - 65536 -\n", "p.pol line 1: Keep: 65536 refused: Squish keeps at most 65535"},
      {"RU.* - - 32768\n", "p.pol line 1: Days: 32768 refused: Squish ages at most 32767 days"},
      {"* - - 60\nRU.* 1 - -\n", "p.pol line 2: Keep 0 is not at least 2 below Number 1: Squish would damage the base"},
      {"\n\n\nRU.* 500 499 -\r\n",
       "p.pol line 4: Keep 499 is not at least 2 below Number 500: Squish would damage the base"},
      // The comment mark cuts a word too.
      {"RU.* 500 -#30\n", "p.pol line 1: a rule is PATTERN NUMBER KEEP DAYS, not 3 words"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.text);
    limitpolicy policy;
    std::string why;
    EXPECT_FALSE(readpolicy(row.text, "p.pol", policy, why));
    EXPECT_EQ(why, row.why);
  }
}

TEST(Policy, AnAreaGetsTheLastRuleThatMatchesItsTag) {
  limitpolicy policy;
  std::string why;
  ASSERT_TRUE(readpolicy("* - - 60\nRU.* 500 - 30\nru.local 0 - -\nFIDO?EWS 100 - -\n", "p", policy, why)) << why;
  struct {
    const char* tag;
    int line;  // of the rule it gets; 0 for none
  } rows[] = {
      {"TECH", 1}, {"RU.OS2", 2}, {"ru.os2", 2}, {"RU.LOCAL", 3}, {"FIDONEWS", 4}, {"FIDO_EWS", 4}, {"FIDOEWS", 1},
  };
  for (auto& row : rows) {
    const limitrule* rule = policy.ruleof(row.tag);
    EXPECT_EQ(rule ? rule->line : 0, row.line) << row.tag;
  }
  // Without a catch-all rule an area that no rule matches gets none.
  limitpolicy some;
  ASSERT_TRUE(readpolicy("RU.* 500 - 30\n", "p", some, why));
  EXPECT_EQ(some.ruleof("TECH"), nullptr);
  EXPECT_EQ(limitpolicy{}.ruleof("TECH"), nullptr);
}
