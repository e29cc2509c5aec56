// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/host.h"

#include <cerrno>
#include <ctime>

#include "platform/sound_device.h"

namespace platform::live::host {

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}

void sleep_ns(uint64_t ns) {
  timespec ts{time_t(ns / 1'000'000'000u), long(ns % 1'000'000'000u)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

// The device's thread takes the stream: the program waits on what it took.
std::optional<uint64_t> output_limit_ns() { return sound::device_limit_ns(); }

void wait_for_output(uint64_t t_ns, uint64_t max_wait_ns) { sound::wait_for_device(t_ns, max_wait_ns); }

}   // namespace platform::live::host
