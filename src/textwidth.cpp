/*
 * Measures and cleans text for a terminal. The width count decodes one sequence at a time, classes
 * its code point by fixed ranges and adds 0, 1 or 2 columns. The cleaning works on the bytes
 * directly and needs no decoding. The two share no state and may be called in either order.
 */
#include "textwidth.h"

#include <cstdint>

namespace {

// The code point of the valid UTF-8 sequence at text[i], and its length
// in n; false when the bytes there are none.
bool decode(std::string_view text, size_t i, uint32_t& code, size_t& n) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return code = lead, n = 1, true;
  uint32_t least;
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2, code = lead & 0x1fu, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3, code = lead & 0x0fu, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  if (i + n > text.size()) return false;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return false;
    code = code << 6 | (byte(i + k) & 0x3fu);
  }
  // The least value refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates are
  // refused too.
  return code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}

bool combining(uint32_t c) {
  return (c >= 0x300 && c <= 0x36f) || (c >= 0x1ab0 && c <= 0x1aff) || (c >= 0x1dc0 && c <= 0x1dff) ||
         (c >= 0x20d0 && c <= 0x20ff) || (c >= 0xfe20 && c <= 0xfe2f) || c == 0x200b || c == 0x200d;
}

bool wide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0x303e) || (c >= 0x3041 && c <= 0x33ff) ||
         (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xa000 && c <= 0xa4cf) ||
         (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
         (c >= 0xff00 && c <= 0xff60) || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1f64f) ||
         (c >= 0x1f900 && c <= 0x1f9ff) || (c >= 0x20000 && c <= 0x3fffd);
}

}  // namespace

size_t displaywidth(std::string_view text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    size_t n = 1;
    // A failed decode may already have set n, so the step is one byte, not n: E2 followed by 'A'
    // gives two columns, and the 'A' is still read.
    if (!decode(text, i, code, n)) {
      ++width, ++i;
      continue;
    }
    width += combining(code) ? 0 : wide(code) ? 2 : 1;
    i += n;
  }
  return width;
}

std::string printable(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || c == 0x7f) {
      out[i] = '?';
    } else if (c == 0xc2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(out[i + 1]) <= 0x9f) {
      // The text shrinks by one byte and i stays on the '?', so C2 85 41 becomes "?A" with the 41
      // examined next. C2 is never a continuation byte, so no valid character is split.
      out.replace(i, 2, "?");
    }
  }
  return out;
}
