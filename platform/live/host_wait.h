// SPDX-License-Identifier: GPL-2.0-or-later
// How the live backend reads the host's clock and waits on it. On the
// desktop a wait sleeps the thread; in the browser it hands the page's event
// loop its turn (input, drawing, audio) and resumes the program after it.
// The backend's sleep is the program's only blocking point.
#pragma once

#include <cstdint>

namespace platform::live {

// A monotonic clock in nanoseconds.
uint64_t host_monotonic_ns();
// Waits about ns nanoseconds.
void host_sleep_ns(uint64_t ns);

}  // namespace platform::live
