// SPDX-License-Identifier: GPL-2.0-or-later
// When the live window shows a new frame: only when the screen changed since
// the last frame shown (or the window needs repainting), and at most once per
// display refresh. Wall times are nanoseconds on a monotonic clock.
#pragma once

#include <cstdint>

namespace platform::live {

class FramePacer {
 public:
  explicit FramePacer(uint64_t interval_ns = 1'000'000'000 / 60) : interval_ns_(interval_ns) {}

  void set_interval(uint64_t interval_ns) { interval_ns_ = interval_ns; }
  uint64_t interval() const { return interval_ns_; }

  // The window lost its contents (exposed, resized): show a frame even if the
  // screen did not change.
  void invalidate() { invalid_ = true; }

  // Something is waiting to be shown.
  bool pending(uint64_t generation) const { return invalid_ || !shown_any_ || generation != shown_generation_; }
  // The earliest wall time the next frame may be shown.
  uint64_t next_allowed() const { return shown_any_ ? last_shown_ns_ + interval_ns_ : 0; }
  // A frame is to be shown now.
  bool due(uint64_t wall_ns, uint64_t generation) const { return pending(generation) && wall_ns >= next_allowed(); }
  void shown(uint64_t wall_ns, uint64_t generation) {
    shown_any_ = true;
    invalid_ = false;
    last_shown_ns_ = wall_ns;
    shown_generation_ = generation;
  }

 private:
  uint64_t interval_ns_;
  uint64_t last_shown_ns_ = 0;
  uint64_t shown_generation_ = 0;
  bool shown_any_ = false;
  bool invalid_ = false;
};

}   // namespace platform::live
