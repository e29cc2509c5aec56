// SPDX-License-Identifier: GPL-2.0-or-later
#include "host_window.h"

namespace platform::live {

// On true, create_window adds SDL_WINDOW_RESIZABLE to its flags.
bool host_window_resizable() { return true; }

}   // namespace platform::live
