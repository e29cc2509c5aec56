#include "live_pacer.h"

#include <algorithm>

namespace platform::sound {

void LivePacer::remember(int64_t lag) {
  lags_[next_] = lag;
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
}

void LivePacer::shift(int64_t by) {
  for (int i = 0; i < count_; ++i) lags_[i] += by;
}

int64_t LivePacer::min_lag() const {
  int64_t m = INT64_MAX;
  for (int i = 0; i < count_; ++i) m = std::min(m, lags_[i]);
  return m;
}

BlockPlan LivePacer::plan(uint64_t n, uint64_t position, uint64_t safe_end, bool quiet) {
  BlockPlan p;
  const auto margin = int64_t(margin_);
  // How far the block's end would stay behind the machine clock.
  int64_t lag = int64_t(safe_end) - int64_t(position + n);

  if (!started_) {
    // Whatever the chip played before the device opened is not played late.
    started_ = true;
    if (lag > margin) {
      p.skip = uint64_t(lag - margin);
      lag = margin;
    }
  } else if (quiet && lag > margin && count_ > 0) {
    // Fallen behind (the device's clock is slower, or it stalled): catch up
    // while nothing sounds. The lag is judged by its least value of late, so
    // that the jitter of the device's calls is not taken for a backlog.
    const int64_t excess = std::min(min_lag(), lag) - margin;
    if (excess > 0) {
      p.skip = uint64_t(excess);
      lag -= excess;
      shift(-excess);
    }
  }

  // A block reaching past the machine clock would need writes still to come:
  // repeat the last sample instead. While quiet, keep the margin too, so
  // that a device running fast does not come to this while a note sounds.
  const int64_t floor = quiet ? margin : 0;
  if (lag < floor) {
    p.hold = std::min(n, uint64_t(floor - lag));
    shift(int64_t(p.hold));
    lag += int64_t(p.hold);
  }
  p.render = n - p.hold;
  remember(lag);
  skipped_ += p.skip;
  held_ += p.hold;
  return p;
}

}  // namespace platform::sound
