// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's wait: the program runs under Asyncify, and a sleep unwinds it
// to the page's event loop, which resumes it once the clock has moved on that
// far, or at once after a key, click or pointer motion. Meanwhile the page
// feeds the audio output, up to the machine clock. The clock follows the
// frames the audio output has played, once it plays (library_tonmera.js).
// While the output takes the stream, what it has taken paces the machine
// (host/web/audio.cpp).
#include "host/host.h"

#include "host/web/bridge.h"

namespace platform::live::host {

uint64_t monotonic_ns() { return uint64_t(tonmera_web_clock_ms() * 1e6); }

void sleep_ns(uint64_t ns) { tonmera_web_sleep(double(ns) / 1e6, 0); }

}   // namespace platform::live::host
