// The browser's wait: the program runs under Asyncify, and a sleep unwinds it
// to the page's event loop, which resumes it after a timer of that length.
#include <emscripten.h>

#include "host_wait.h"

namespace platform::live {

uint64_t host_monotonic_ns() { return uint64_t(emscripten_get_now() * 1e6); }

void host_sleep_ns(uint64_t ns) {
  // A timer of 0 still yields; the page's event loop never starves.
  emscripten_sleep(unsigned((ns + 999'999) / 1'000'000));
}

}  // namespace platform::live
