// SPDX-License-Identifier: GPL-2.0-or-later
#include "live_pacer.h"

#include <algorithm>

namespace platform::sound {

BlockPlan LivePacer::plan(uint64_t n, uint64_t position, uint64_t safe_end) {
  BlockPlan p;
  block_ = std::max(block_, n);
  p.render = safe_end > position ? std::min(n, safe_end - position) : 0;
  if (!started_) {
    started_ = n > 0;
    p.lead_in = n - p.render;
    lead_in_samples_ += p.lead_in;
    return p;
  }
  p.gap = n - p.render;
  if (p.gap > 0) {
    // A block that starts with stream samples ends the gap before it.
    if (!in_gap_ || p.render > 0) ++gaps_;
    gap_samples_ += p.gap;
  }
  in_gap_ = p.gap > 0;
  return p;
}

}   // namespace platform::sound
