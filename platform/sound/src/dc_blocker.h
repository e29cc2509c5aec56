// SPDX-License-Identifier: GPL-2.0-or-later
// The AC coupling of the card's output: a one-pole high-pass of a few hertz,
// as the output capacitor makes it, so that the constant level the chip holds
// (after a reset, say) does not sit on the output.
#pragma once

#include <cstdint>

namespace platform::sound {

class DcBlocker {
 public:
  static constexpr double kCornerHz = 5.0;

  explicit DcBlocker(int sample_rate);

  int16_t process(int16_t x);

 private:
  double r_;
  double x1_ = 0.0;
  double y1_ = 0.0;
};

}   // namespace platform::sound
