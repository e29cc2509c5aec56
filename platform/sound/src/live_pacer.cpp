// SPDX-License-Identifier: GPL-2.0-or-later
#include "live_pacer.h"

#include <algorithm>
#include <functional>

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

uint64_t BurstMeter::pull(uint64_t now_ns, uint64_t n) {
  const uint64_t pause = now_ns - last_end_ns_;
  if (pause < ns_of(n) / 2) {
    samples_ += n;
    ++pulls_;
    return 0;
  }
  // A device faster than real time never pauses so long; one that caught up
  // pauses one block, whatever it took before.
  const bool ended = pulls_ >= 2 && samples_ <= kMaxBurst && pause >= ns_of(samples_) * 3 / 4;
  const uint64_t size = samples_;
  samples_ = n;
  pulls_ = 1;
  if (!ended) return 0;
  recent_[next_++ % recent_.size()] = {size, now_ns};
  // The largest size that kRepeats of the recent bursts reach.
  std::array<uint64_t, std::tuple_size_v<decltype(recent_)>> sizes{};
  std::size_t k = 0;
  for (const auto& [b, at] : recent_)
    if (b > 0 && now_ns - at <= kWindowNs) sizes[k++] = b;
  if (k < kRepeats) return 0;
  std::sort(sizes.begin(), sizes.begin() + std::ptrdiff_t(k), std::greater<>());
  return sizes[kRepeats - 1];
}

}   // namespace platform::sound
