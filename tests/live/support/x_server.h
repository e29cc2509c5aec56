// SPDX-License-Identifier: GPL-2.0-or-later
// A private X server for the real-window tests, and the few things the tests
// ask of it: find a window by its title, read its pixels, ask it to close as
// a window manager would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace livetest {

// Xvfb on a display number it picks itself (-displayfd), so that tests and
// benchmarks running side by side never share one. Stopped when destroyed.
class Xvfb {
 public:
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Running() const { return display_ >= 0; }
  int Display() const { return display_; }
  std::string Name() const { return std::string(":").append(std::to_string(display_)); }   // for DISPLAY
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  int display_ = -1;
  std::string error_;
};

// A display number nobody serves.
int UnusedDisplay();

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;           // row by row, 3 bytes a pixel
  uint32_t At(int x, int y) const {   // 0x00RRGGBB
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// The first window whose title is `title` (xdotool), or `title` with the
// program's note that there is no sound, waiting up to a few seconds.
std::optional<unsigned long> FindWindow(const std::string& display, const std::string& title);
// The window of a program run without sound (SDL's dummy audio), once its
// title says so ("TITLE - no sound"), waiting up to a bound of seconds. The
// title changes only once the program's sound has started, on the window it
// keeps: SDL may replace its first window by a new one for the renderer, and
// a test that took the first would speak to a window gone.
std::optional<unsigned long> FindSilentWindow(const std::string& display, const std::string& title);
// Waits a few seconds for every window of that title to be gone (an ended
// program's window may stay on the server a moment); false if one stays.
bool WaitUntilNoWindow(const std::string& display, const std::string& title);
// The window's pixels as the X server holds them (ImageMagick's import).
std::optional<Picture> CaptureWindow(const std::string& display, unsigned long window);
// Width and height of the window (xwininfo).
std::optional<std::pair<int, int>> WindowSize(const std::string& display, unsigned long window);
// Sends WM_DELETE_WINDOW, what a window manager's close button sends. Spoken
// in the X protocol directly over the server's socket, as there is no window
// manager on the test server.
bool RequestClose(int display, unsigned long window, std::string& error);

}   // namespace livetest
