#include "window_scale.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform::live {

int fit_scale(int usable_width, int usable_height) {
  const int by_width = (usable_width - kDecorationWidth) / kScreenWidth;
  const int by_height = (usable_height - kDecorationHeight) / kScreenHeight;
  return std::max(1, std::min(by_width, by_height));
}

Placement Placement::for_output(int output_width, int output_height) {
  Placement p;
  p.scale = std::max(1, std::min(output_width / kScreenWidth, output_height / kScreenHeight));
  p.left = std::max(0, (output_width - kScreenWidth * p.scale) / 2);
  p.top = std::max(0, (output_height - kScreenHeight * p.scale) / 2);
  return p;
}

// Floor division, so that a pointer left of the picture maps to column -1
// (then clamped to 0) rather than rounding towards the picture.
static int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int Placement::screen_x(int window_x) const {
  return std::clamp(floor_div(window_x - left, scale), 0, kScreenWidth - 1);
}
int Placement::screen_y(int window_y) const {
  return std::clamp(floor_div(window_y - top, scale), 0, kScreenHeight - 1);
}
int Placement::window_x(int sx) const { return left + sx * scale + scale / 2; }
int Placement::window_y(int sy) const { return top + sy * scale + scale / 2; }

}  // namespace platform::live
