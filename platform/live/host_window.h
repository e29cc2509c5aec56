// SPDX-License-Identifier: GPL-2.0-or-later
// What the live backend's window is on this host.
#pragma once

namespace platform::live {

// The user resizes the window and the backend fits the picture into it. In
// the browser the page scales the canvas instead; resizable, SDL would make
// the canvas's pixels as many as the page's.
bool host_window_resizable();

}   // namespace platform::live
