// SPDX-License-Identifier: GPL-2.0-or-later
// The host's clock as the live backend sees it, and the wall clock standing
// in for an audio device when there is none.
//
// Without a device the wall clock takes machine time as it passes, but never
// more than a lead past the machine clock: after a stall the program runs
// without waiting until it is a lead ahead again, and the machine clock is
// never moved to meet the wall clock. A delay thus lasts its length in machine time however
// long the host's sleeps overshoot.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform::live {

class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual uint64_t now_ns() const = 0;      // monotonic
  virtual void sleep_ns(uint64_t ns) = 0;   // at least ns, maybe more
};

// CLOCK_MONOTONIC and nanosleep.
HostClock& system_clock();

class WallPacer {
 public:
  explicit WallPacer(uint64_t lead_ns) : lead_(lead_ns) {}

  // Starts level: the wall has taken the machine clock's time up to machine.
  void restart(uint64_t machine, uint64_t wall) {
    taken_ = machine;
    last_wall_ = wall;
  }
  // The machine time the program may run to, now that the wall clock reads
  // wall and the machine clock machine.
  uint64_t limit(uint64_t machine, uint64_t wall) {
    // Wall time is kept up to a lead past the machine clock, so that what a
    // sleep overshoots is made up by running, not lost from the machine's pace.
    if (wall > last_wall_) taken_ = std::min(std::max(machine, taken_) + lead_, taken_ + (wall - last_wall_));
    last_wall_ = wall;
    return taken_ + lead_;
  }
  // A device paces the machine; should it go, the wall clock goes on from
  // where the device was.
  void follow(uint64_t device_limit, uint64_t wall) {
    taken_ = device_limit > lead_ ? device_limit - lead_ : 0;
    last_wall_ = wall;
  }
  // Wall time until the limit reaches t (0 if it has).
  uint64_t wait_for(uint64_t t) const { return t > taken_ + lead_ ? t - (taken_ + lead_) : 0; }

 private:
  uint64_t lead_;
  uint64_t taken_ = 0;
  uint64_t last_wall_ = 0;
};

}   // namespace platform::live
