// SPDX-License-Identifier: GPL-2.0-or-later
// The X connection under the window. Xlib's own handlers end the process
// when the server goes away (exit 1 from a thread that may hold others
// running) or when a request names a window destroyed from outside. Both
// are taken here as the window being gone, so that the program ends as when
// the window is closed.
#pragma once

struct SDL_Window;

namespace platform::live::x11 {

// Installs the handlers when the window is on X11; nothing otherwise.
void watch(SDL_Window* window);
// The server went away or the window was destroyed: no more X requests.
bool lost();
// The window is closed normally; errors are no longer ours to take.
void forget();

}   // namespace platform::live::x11
