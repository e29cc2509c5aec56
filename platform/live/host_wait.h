// SPDX-License-Identifier: GPL-2.0-or-later
// How the live backend reads the host's clock and waits on it. On the
// desktop a wait sleeps the thread; in the browser it hands the page's event
// loop its turn (input, drawing, audio) and resumes the program after it.
// The backend's sleep is the program's only blocking point.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::live {

// A monotonic clock in nanoseconds.
uint64_t host_monotonic_ns();
// Waits about ns nanoseconds.
void host_sleep_ns(uint64_t ns);

// The machine time the program may run to before it waits for the audio
// output, or nullopt when no output takes the stream now (none, it went
// away; in the browser also before it starts and while it sleeps): the host
// clock paces the machine then.
std::optional<uint64_t> host_output_limit_ns();
// Waits until host_output_limit_ns() reaches t_ns, or for max_wait_ns. In
// the browser the output is fed only while the program waits here.
void host_wait_for_output(uint64_t t_ns, uint64_t max_wait_ns);

}   // namespace platform::live
