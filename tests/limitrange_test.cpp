/*
 * Pins the edges of the limit checks: the refusal text for a single value, and the distance that
 * Keep must hold from Number. A refusal is empty when the value is accepted, so each field is
 * tried at its highest accepted value and at one more.
 */
#include "limitrange.h"

#include <gtest/gtest.h>

TEST(Limitrange, EachFieldRefusedJustPastWhatSquishHandles) {
  struct row {
    limitfield field;
    uint64_t value;
    const char* refusal;
  } rows[] = {
      {limitfield::number, 0, ""},
      {limitfield::number, 2147483647u, ""},
      {limitfield::number, 2147483648u, "Squish counts at most 2147483647"},
      {limitfield::keep, 65535, ""},
      {limitfield::keep, 65536, "Squish keeps at most 65535"},
      {limitfield::keep, 70000, "Squish keeps at most 65535"},
      {limitfield::days, 32767, ""},
      {limitfield::days, 32768, "Squish ages at most 32767 days"},
      {limitfield::days, 4294967295u, "Squish ages at most 32767 days"},
  };
  for (const row& r : rows)
    EXPECT_EQ(limitrefusal(r.field, r.value), r.refusal) << limitname(r.field) << " " << r.value;
}

// Number 0 lifts the rule, so Keep 600 passes; Keep 0 is measured like the rest, and 2 0 passes as
// exactly 2 apart.
TEST(Limitrange, KeepMustStayTwoBelowNumberWhereBothAreSet) {
  struct row {
    uint32_t number, keep;
    bool safe;
  } rows[] = {
      {500, 498, true}, {500, 499, false}, {500, 500, false}, {500, 600, false},
      {0, 600, true},   {500, 0, true},    {2, 0, true},      {3, 1, true},
  };
  for (const row& r : rows) EXPECT_EQ(keepbelownumber(r.number, r.keep), r.safe) << r.number << " " << r.keep;
  EXPECT_EQ(keepnumbernote(500, 499), "Keep 499 is not at least 2 below Number 500: Squish would damage the base");
}
