/*
 * Draws one spinner frame per call, state 4 wrapping to 1.
 */
#include "swirly.h"

#include "console.h"

void swirly::spinit(console& con) {
  static const char frames[] = "-\\|/";
  if (state < 1 || state > 4) return;
  con.drawinplace(frames[state - 1]);
  state = static_cast<int16_t>(state % 4 + 1);
}
