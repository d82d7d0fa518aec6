// The limits that Squish's own code handles as written. Number is read by
// SQPACK as a signed 32-bit number, so it goes up to 2147483647; msgapi
// keeps Keep in a 16-bit word, so it goes up to 65535; SQPACK reads Days as
// a signed 16-bit number, so it goes up to 32767. And where Number is set,
// Keep (0 when it is not set) stays at least 2 below it: at Keep + 1 or
// less msgapi damages the base at the next toss, so Number 1 is never
// safe. 0 means the limit is not set, and is always safe on its own.
//
// Call limitrefusal() for one value, as an answer is read, and
// keepbelownumber() once all of an area's limits are known.
#ifndef MORVIL_LIMITRANGE_H
#define MORVIL_LIMITRANGE_H

#include <cstdint>
#include <string>

// The limits in the order they are asked.
enum class limitfield { number, keep, days };

// The largest value of `field` that Squish handles.
uint32_t safelimit(limitfield field);
// The field's name as the dialogue shows it: Number, Keep, Days.
const char* limitname(limitfield field);

// Why `value` for `field` is refused, in a few words ("Squish keeps at most
// 65535"); empty when Squish handles it. 0 is never refused.
std::string limitrefusal(limitfield field, uint64_t value);

// Whether an area with these limits is safe: Number not set, or Keep (0
// when not set) at least 2 below it.
bool keepbelownumber(uint32_t number, uint32_t keep);
// What is said of an area whose limits fail keepbelownumber(): "Keep 499
// is not at least 2 below Number 500: Squish would damage the base".
std::string keepnumbernote(uint32_t number, uint32_t keep);

#endif
