// SPDX-License-Identifier: GPL-2.0-or-later
// The live audio output of this host, made the one that sound::start opens.
// Call before sound::start.
#pragma once

namespace platform::live {

void install_live_audio();

// Keeps the host's audio libraries from printing on their own while SDL
// opens a device (the program says in one line what it got). Once is enough.
void quiet_audio_library();

}   // namespace platform::live
