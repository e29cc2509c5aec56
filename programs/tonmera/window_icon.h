// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program's window icon: the tuning fork of its desktop icon,
// drawn by mkicon at build time (window_icon.cpp in the build folder).
#pragma once

#include "platform/program.h"

namespace tonmera {

extern const platform::WindowIcon window_icon;

}   // namespace tonmera
