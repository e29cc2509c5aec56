// SPDX-License-Identifier: GPL-2.0-or-later
// The live audio output of this host, made the one that sound::start opens.
// Call before sound::start.
#pragma once

namespace platform::live {

void install_live_audio();

}  // namespace platform::live
