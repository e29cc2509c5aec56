// Whole-factor scaling of the 640x480 screen into the live window, and the
// mapping of window coordinates back to screen pixels. Free of SDL so that
// the arithmetic can be tested on its own.
#pragma once

namespace platform::live {

// Room the window manager's frame takes around the client area: a title bar
// and thin borders on the usual desktops. Reserved when the default scale is
// chosen, so that the whole window fits the usable area.
inline constexpr int kDecorationWidth = 16;
inline constexpr int kDecorationHeight = 48;

// The largest whole factor s for which a 640s x 480s client area and its
// decorations fit a usable desktop area of the given size; at least 1.
int fit_scale(int usable_width, int usable_height);

// Where the scaled screen sits in an output of a given size: the largest whole
// factor that fits, centred (the window is made to measure, but a window
// manager may still give it another size).
struct Placement {
  int scale = 1;
  int left = 0;   // output pixel of screen column 0
  int top = 0;    // output pixel of screen row 0

  static Placement for_output(int output_width, int output_height);
  // A window pixel to the screen pixel under it, clamped to the screen.
  int screen_x(int window_x) const;
  int screen_y(int window_y) const;
  // The window pixel at the centre of a screen pixel's block.
  int window_x(int screen_x) const;
  int window_y(int screen_y) const;
};

}  // namespace platform::live
