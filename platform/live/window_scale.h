// SPDX-License-Identifier: GPL-2.0-or-later
// Where the 640x480 screen goes in the live window: the scale a new window
// is made at, the rectangle the picture fills in a window of any size (its
// aspect kept, black borders around), and the mapping of window pixels back
// to screen pixels. Free of SDL so that the arithmetic can be tested on its
// own.
#pragma once

#include <string>

namespace platform::live {

// Room a window manager's title bar takes above the client area; side
// borders are a pixel or two at most, or drawn inside shadows the desktop
// leaves out of its usable area. Reserved when the default scale is chosen,
// so that the whole window fits.
inline constexpr int kDecorationWidth = 0;
inline constexpr int kDecorationHeight = 40;

// The largest whole factor s for which a 640s x 480s client area and its
// title bar fit a usable desktop area of the given size; at least 1.
int fit_scale(int usable_width, int usable_height);

// The scale a new window is made at: the one asked for (0 = the largest
// that fits), or the largest that fits when the one asked for does not; a
// usable area of 0x0 is unknown and leaves the request as it is (1 for 0).
struct ScaleChoice {
  int scale = 1;
  std::string note;   // why the scale asked for was not used; empty when it was
};
ScaleChoice choose_scale(int requested, int usable_width, int usable_height);

// Where the screen sits in an output (the window's pixels) of a given size:
// the largest whole factor that fits, centred; in an output smaller than the
// screen, shrunk to fit with its aspect kept.
struct Placement {
  int scale = 1;     // whole factor; 0 when shrunk
  int left = 0;      // output pixel of screen column 0
  int top = 0;       // output pixel of screen row 0
  int width = 640;   // output pixels the picture covers
  int height = 480;

  static Placement for_output(int output_width, int output_height);
  // A window pixel to the screen pixel under it, clamped to the screen (a
  // pointer on the black border counts as on the nearest edge).
  int screen_x(int window_x) const;
  int screen_y(int window_y) const;
  // The window pixel at the centre of a screen pixel's block.
  int window_x(int screen_x) const;
  int window_y(int screen_y) const;
};

}   // namespace platform::live
