// SPDX-License-Identifier: GPL-2.0-or-later
// The window's scale and the picture's place in any window, and the pointer
// mapped back to the screen.
#include <gtest/gtest.h>

#include <vector>

#include "window_scale.h"

namespace {

// ---- Scale and placement --------------------------------------------------

TEST(WindowScale, NewWindowScaleIsTheOneAskedForOrTheLargestThatFits) {
  struct ScaleCase {
    int requested;       // --scale; 0 when not given
    int width, height;   // usable desktop; 0x0 when unknown
    int scale;
    bool noted;   // a line says the scale asked for was not used
  };
  const ScaleCase cases[] = {
      {0, 1280, 1024, 2, false},   // 1280x960 and a title bar fit
      {0, 1280, 1000, 2, false},   // exactly
      {0, 1280, 999, 1, false},    // a pixel short in height
      {0, 1279, 1024, 1, false},   // a pixel short in width
      {0, 1920, 1040, 2, false},   // full HD less a panel
      {0, 1280, 720, 1, false},  {0, 3840, 2100, 4, false},
      {0, 640, 480, 1, false},   // too small even for 1: still 1
      {0, 0, 0, 1, false},       // desktop unknown
      {1, 3840, 2100, 1, false}, {2, 1280, 1024, 2, false},
      {3, 1280, 1024, 2, true},                         // too large: the largest that fits
      {64, 1920, 1040, 2, true}, {5, 0, 0, 5, false},   // desktop unknown: as asked
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE("--scale " + std::to_string(c.requested) + " on " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const auto choice = platform::live::choose_scale(c.requested, c.width, c.height);
    EXPECT_EQ(choice.scale, c.scale);
    EXPECT_EQ(!choice.note.empty(), c.noted) << choice.note;
    if (c.noted) {
      EXPECT_NE(choice.note.find("--scale " + std::to_string(c.scale)), std::string::npos) << choice.note;
      EXPECT_EQ(choice.note.find('\n'), std::string::npos);
    }
    if (c.requested == 0) {
      EXPECT_EQ(platform::live::fit_scale(c.width, c.height), c.scale);
    }
  }
}

TEST(WindowScale, PictureFillsAnyWindowWithItsAspectAndThePointerMapsBack) {
  struct PlaceCase {
    int out_w, out_h;                      // the window's pixels
    int scale, left, top, width, height;   // where the picture goes
    int wx, wy, sx, sy;                    // a window pixel and the screen pixel under it
  };
  const PlaceCase cases[] = {
      {640, 480, 1, 0, 0, 640, 480, 639, 479, 639, 479},
      {1280, 960, 2, 0, 0, 1280, 960, 1279, 959, 639, 479},
      {1280, 960, 2, 0, 0, 1280, 960, 3, 5, 1, 2},
      {1300, 1000, 2, 10, 20, 1280, 960, 10, 20, 0, 0},   // a window manager made it larger
      {1300, 1000, 2, 10, 20, 1280, 960, 9, 19, 0, 0},    // on the black border: clamped
      {1300, 1000, 2, 10, 20, 1280, 960, 1299, 999, 639, 479},
      {1280, 1024, 2, 0, 32, 1280, 960, 641, 32 + 481, 320, 240},    // fullscreen on 1280x1024
      {1920, 1080, 2, 320, 60, 1280, 960, 320 + 1279, 60, 639, 0},   // fullscreen on full HD
      {1920, 1440, 3, 0, 0, 1920, 1440, -7, 2000, 0, 479},           // a drag beyond the window
      {3840, 2160, 4, 640, 120, 2560, 1920, 640 + 4 * 100 + 3, 120 + 4 * 50, 100, 50},
      {1000, 700, 1, 180, 110, 640, 480, 180 + 300, 110 + 200, 300, 200},   // no whole factor but 1
      {600, 400, 0, 33, 0, 533, 400, 33, 0, 0, 0},                          // smaller: shrunk, wider than 4:3
      {600, 400, 0, 33, 0, 533, 400, 33 + 532, 399, 639, 479},
      {320, 400, 0, 0, 80, 320, 240, 160, 80 + 120, 321, 241},   // narrower than 4:3: pixel centres sampled
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " at " + std::to_string(c.wx) + "," +
                 std::to_string(c.wy));
    const auto p = platform::live::Placement::for_output(c.out_w, c.out_h);
    EXPECT_EQ(p.scale, c.scale);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.screen_x(c.wx), c.sx);
    EXPECT_EQ(p.screen_y(c.wy), c.sy);
    // A warped pointer lands inside the picture, on its own screen pixel
    // (when every screen pixel has a block of its own).
    if (p.scale == 0) continue;
    for (int sx : {0, c.sx, 639}) {
      EXPECT_EQ(p.screen_x(p.window_x(sx)), sx);
      EXPECT_GE(p.window_x(sx), p.left);
      EXPECT_LT(p.window_x(sx), p.left + p.width);
    }
    for (int sy : {0, c.sy, 479}) EXPECT_EQ(p.screen_y(p.window_y(sy)), sy);
  }
}

}   // namespace
