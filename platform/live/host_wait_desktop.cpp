// SPDX-License-Identifier: GPL-2.0-or-later
#include "host_wait.h"

#include <cerrno>
#include <ctime>

namespace platform::live {

uint64_t host_monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}

void host_sleep_ns(uint64_t ns) {
  // nanosleep rejects a tv_nsec of a full second or more: 2'500'000'000 becomes 2 s and
  // 500'000'000 ns.
  timespec ts{time_t(ns / 1'000'000'000u), long(ns % 1'000'000'000u)};
  // An interrupting signal leaves the unslept rest in ts, so the retry waits only that.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform::live
