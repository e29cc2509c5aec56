// SPDX-License-Identifier: GPL-2.0-or-later
#include "live_audio.h"

#include "sdl_audio.h"

namespace platform::live {

void install_live_audio() { install_sdl_audio(); }

}  // namespace platform::live
