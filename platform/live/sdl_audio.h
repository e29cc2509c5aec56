// SPDX-License-Identifier: GPL-2.0-or-later
// The host's audio device through SDL2, as the live output of the sound.
#pragma once

#include <memory>

#include "platform/sound_device.h"

namespace platform::live {

std::unique_ptr<sound::AudioDevice> make_sdl_audio();

// Makes the SDL device the one that sound::start opens for live audio.
// Call before sound::start.
void install_sdl_audio();

}   // namespace platform::live
