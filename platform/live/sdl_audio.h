// SPDX-License-Identifier: GPL-2.0-or-later
// The host's audio device through SDL2, as the live output of the sound.
#pragma once

#include <memory>

#include "platform/sound_device.h"

namespace platform::live {

// The SDL audio drivers tried, in order, unless SDL_AUDIODRIVER names others.
inline constexpr const char* kAudioDriverOrder = "pipewire,pulseaudio,alsa";

std::unique_ptr<sound::AudioDevice> make_sdl_audio();

// Makes the SDL device the one that sound::start opens for live audio, and
// the drivers it tries. Call before sound::start, on the thread SDL's video
// runs on.
void install_sdl_audio();

}   // namespace platform::live
