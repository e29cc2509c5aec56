// The browser's wait: the program runs under Asyncify, and a sleep unwinds it
// to the page's event loop, which resumes it once the clock has moved on that
// far, or at once after a key, click or pointer motion. Meanwhile the page
// feeds the audio output up to the wait's end, which the machine's clock has
// passed (the backend sleeps only while it is ahead). The clock follows the
// frames the audio output has played, once it plays, so that the machine
// keeps the sound's pace (library_tonmera.js).
//
// The page feeds its output only while the program waits, and only up to the
// machine clock: a wait for the output to take more would never end, as there
// is no thread to take it meanwhile. The machine is paced by this clock
// instead, which the output's frames move.
#include "host_wait.h"

extern "C" {
double tonmera_web_clock_ms();
void tonmera_web_sleep(double ms);
}

namespace platform::live {

uint64_t host_monotonic_ns() { return uint64_t(tonmera_web_clock_ms() * 1e6); }

void host_sleep_ns(uint64_t ns) {
  tonmera_web_sleep(double(ns) / 1e6);
}

std::optional<uint64_t> host_output_limit_ns() { return std::nullopt; }

void host_wait_for_output(uint64_t /*t_ns*/, uint64_t max_wait_ns) { host_sleep_ns(max_wait_ns); }

}  // namespace platform::live
