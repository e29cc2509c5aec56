// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_scale.h"

#include <algorithm>
#include <cstdint>

#include "platform/i18n.h"
#include "platform/machine.h"

namespace platform::live {

int fit_scale(int usable_width, int usable_height) {
  const int by_width = (usable_width - kDecorationWidth) / kScreenWidth;
  const int by_height = (usable_height - kDecorationHeight) / kScreenHeight;
  return std::max(1, std::min(by_width, by_height));
}

ScaleChoice choose_scale(int requested, int usable_width, int usable_height) {
  ScaleChoice c;
  if (usable_width <= 0 || usable_height <= 0) {
    c.scale = std::max(1, requested);
    return c;
  }
  const int fits = fit_scale(usable_width, usable_height);
  c.scale = requested <= 0 ? fits : std::min(requested, fits);
  if (requested > fits)
    c.note = i18n::format(
        i18n::tr_utf8("--scale %d makes a window of %dx%d, larger than the screen's %dx%d; using --scale %d"),
        requested, kScreenWidth * requested, kScreenHeight * requested, usable_width, usable_height, fits);
  return c;
}

Placement Placement::for_output(int output_width, int output_height) {
  Placement p;
  const int w = std::max(1, output_width), h = std::max(1, output_height);
  p.scale = std::min(w / kScreenWidth, h / kScreenHeight);
  if (p.scale >= 1) {
    p.width = kScreenWidth * p.scale;
    p.height = kScreenHeight * p.scale;
  } else if (int64_t(w) * kScreenHeight <= int64_t(h) * kScreenWidth) {
    p.width = w;   // narrower than 4:3: borders above and below
    p.height = std::max(1, int(int64_t(w) * kScreenHeight / kScreenWidth));
  } else {
    p.height = h;
    p.width = std::max(1, int(int64_t(h) * kScreenWidth / kScreenHeight));
  }
  p.left = (w - p.width) / 2;
  p.top = (h - p.height) / 2;
  return p;
}

namespace {

// Floor division, so that a pointer left of the picture maps to column -1
// (then clamped to 0) rather than rounding towards the picture.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Output offset d into a picture of `size` output pixels showing `pixels`
// screen pixels: the screen pixel under it, the one the nearest-neighbour
// scaling samples at the output pixel's centre.
int to_screen(int d, int size, int pixels) {
  return int(std::clamp<int64_t>(floor_div((2 * int64_t(d) + 1) * pixels, 2 * int64_t(size)), 0, pixels - 1));
}

// The output offset of the centre of screen pixel s's block.
int to_output(int s, int size, int pixels) { return int((int64_t(2 * s + 1) * size) / (2 * pixels)); }

}   // namespace

int Placement::screen_x(int wx) const { return to_screen(wx - left, width, kScreenWidth); }
int Placement::screen_y(int wy) const { return to_screen(wy - top, height, kScreenHeight); }
int Placement::window_x(int sx) const { return left + to_output(sx, width, kScreenWidth); }
int Placement::window_y(int sy) const { return top + to_output(sy, height, kScreenHeight); }

}   // namespace platform::live
