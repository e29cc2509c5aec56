// SPDX-License-Identifier: GPL-2.0-or-later
// What the desktop can do: a window the user resizes, threads.
#include "host/host.h"

namespace platform::live::host {

bool window_resizable() { return true; }
bool threads() { return true; }

}   // namespace platform::live::host
