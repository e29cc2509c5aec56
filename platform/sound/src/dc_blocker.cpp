// SPDX-License-Identifier: GPL-2.0-or-later
#include "dc_blocker.h"

#include <cmath>
#include <numbers>

namespace platform::sound {

// At 48000 Hz r_ is about 0.99935; staying below 1 makes a held level decay.
DcBlocker::DcBlocker(int sample_rate) : r_(std::exp(-2.0 * std::numbers::pi * kCornerHz / sample_rate)) {}

int16_t DcBlocker::process(int16_t x) {
  // y[n] = x[n] - x[n-1] + r * y[n-1]
  const double y = double(x) - x1_ + r_ * y1_;
  x1_ = x;
  // Kept unrounded and unclipped, so neither error feeds back.
  y1_ = y;
  const double rounded = std::lround(y);
  // A jump from a settled -32768 to 32767 gives 65535.
  if (rounded > 32767) return 32767;
  if (rounded < -32768) return -32768;
  return int16_t(rounded);
}

}   // namespace platform::sound
