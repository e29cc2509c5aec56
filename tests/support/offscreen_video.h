// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's offscreen video driver for a live window with no display: software
// rendering, no GL stack loaded at all. Set while the object lives.
#pragma once

#include <cstdlib>

namespace testkit {

struct OffscreenVideo {
  OffscreenVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  ~OffscreenVideo() {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }
  OffscreenVideo(const OffscreenVideo&) = delete;
  OffscreenVideo& operator=(const OffscreenVideo&) = delete;
};

}   // namespace testkit
