// SPDX-License-Identifier: GPL-2.0-or-later
// A program's run on the platform: what it starts with and how it ends.
// The live entry (platform/live.h) and the headless harness
// (platform/headless.h) boot their machines and end through run_program.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace platform {

// A square picture for the window's icon: size * size pixels, row by row,
// each 0xAARRGGBB (straight, not premultiplied alpha).
struct WindowIcon {
  int size = 0;
  const uint32_t* argb = nullptr;
};

struct Options {
  int scale = 0;                   // live window scale; 0 = largest that fits the desktop
  bool fullscreen = false;         // start the window in fullscreen
  std::string record_path;         // WAV file to record into; empty = no recording
  std::string title = "Tonmera";   // window title
  // The window's icon; none (the desktop's own) when null. Not owned.
  const WindowIcon* icon = nullptr;
};

// Runs program on the machine as it stands (backend chosen, sound started)
// to its end and returns its exit code: its return value, the code given to
// dos::exit, or 0 for a close the program does not handle. Then stops the
// sound; when the recording stopped early (a full disk) the reason is said
// again on stderr, below the program's last words, and a code of 0 becomes 1.
int run_program(int (*program)());

}   // namespace platform
