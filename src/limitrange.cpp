/*
 * Gives each limit's ceiling in one place, from which limitrefusal() takes both its test and its
 * wording; the rule between Number and Keep is tested apart, as it needs both values.
 */
#include "limitrange.h"

uint32_t safelimit(limitfield field) {
  switch (field) {
    case limitfield::number:
      return 2147483647u;
    case limitfield::keep:
      return 65535u;
    default:
      return 32767u;
  }
}

const char* limitname(limitfield field) {
  switch (field) {
    case limitfield::number:
      return "Number";
    case limitfield::keep:
      return "Keep";
    default:
      return "Days";
  }
}

std::string limitrefusal(limitfield field, uint64_t value) {
  // Compared in 64 bits, so 4294967296 is refused, not wrapped to 0.
  if (value <= safelimit(field)) return "";
  const char* what = field == limitfield::number ? "Squish counts at most "
                     : field == limitfield::keep ? "Squish keeps at most "
                                                 : "Squish ages at most ";
  return what + std::to_string(safelimit(field)) + (field == limitfield::days ? " days" : "");
}

bool keepbelownumber(uint32_t number, uint32_t keep) {
  // Widened before adding: in 32 bits Keep 4294967295 + 2 would wrap to 1 and pass. Number 500
  // admits Keep 498, not 499.
  return number == 0 || uint64_t{keep} + 2 <= number;
}

std::string keepnumbernote(uint32_t number, uint32_t keep) {
  return "Keep " + std::to_string(keep) + " is not at least 2 below Number " + std::to_string(number) +
         ": Squish would damage the base";
}
