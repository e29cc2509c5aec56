// SPDX-License-Identifier: GPL-2.0-or-later
#include "host_window.h"

namespace platform::live {

// The canvas keeps the screen's 640x480 pixels, scaled by page.js.
bool host_window_resizable() { return false; }

}   // namespace platform::live
