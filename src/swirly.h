// The one-character console spinner: each turn draws the next of the frames
// - \ | / in place, so that the operator sees progress.
#ifndef MORVIL_SWIRLY_H
#define MORVIL_SWIRLY_H

#include <cstdint>

class console;

class swirly {
 public:
  swirly() = default;
  // Draws the current frame at the cursor, leaves the cursor where it was
  // and moves on to the next frame. A state outside 1 to 4 draws nothing.
  void spinit(console& con);

  int16_t state = 1;
};

#endif
