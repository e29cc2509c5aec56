// SPDX-License-Identifier: GPL-2.0-or-later
// The page's canvas: what it can do, and the input the page sends beside
// SDL's keyboard and pointer events. (Defined here, beside what the backend
// always calls, so that the linker keeps the exported function.)
#include <SDL.h>
#include <emscripten.h>

#include "host/host.h"
#include "platform/machine.h"

namespace platform::live::host {
namespace {

// SDL would wait (Asyncify) after every frame it puts on the canvas; the
// program's own waits show the frames, and SDL is left out of Asyncify's
// instrumentation (cmake/Web.cmake), so it must never wait itself.
[[maybe_unused]] const bool g_sdl_never_waits = SDL_SetHintWithPriority(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0", SDL_HINT_OVERRIDE);

}   // namespace

// The canvas keeps the screen's 640x480 pixels, scaled by page.js.
bool window_resizable() { return false; }
bool threads() { return false; }

// Nothing to keep loaded: the page has no dynamic loader.
void keep_loaded_libraries() {}

// No window system under the canvas.
void watch_window(SDL_Window*) {}
bool window_lost() { return false; }
void forget_window() {}

// The page's input ends its waits itself.
bool input_wakes() { return false; }
bool input_pending() { return false; }
bool input_arrived() { return false; }
void input_taken() {}

}   // namespace platform::live::host

// A tap on the title screen counts as its key: the page sends the first tap
// made before any key as a space bar.
extern "C" EMSCRIPTEN_KEEPALIVE void tonmera_web_title_tap() { platform::host_key(' ', 0x39); }
