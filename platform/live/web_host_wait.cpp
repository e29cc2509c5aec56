// The browser's wait: the program runs under Asyncify, and a sleep unwinds it
// to the page's event loop, which resumes it after a timer of that length.
// The clock follows the frames the audio output has played, once it plays
// (library_tonmera.js), so that the machine keeps the sound's pace.
#include <emscripten.h>

#include "host_wait.h"

extern "C" double tonmera_web_clock_ms();

namespace platform::live {

uint64_t host_monotonic_ns() { return uint64_t(tonmera_web_clock_ms() * 1e6); }

void host_sleep_ns(uint64_t ns) {
  // A timer of 0 still yields; the page's event loop never starves.
  emscripten_sleep(unsigned((ns + 999'999) / 1'000'000));
}

}  // namespace platform::live
