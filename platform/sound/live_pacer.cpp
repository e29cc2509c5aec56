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
    // Fallen behind (the device's clock is slower, or it was stalled): catch
    // up while nothing sounds. The lag is judged by its least recent value,
    // since the machine clock leaps ahead during the program's delays.
    const int64_t excess = std::min(min_lag(), lag) - margin;
    if (excess > 0) {
      p.skip = uint64_t(excess);
      lag -= excess;
      shift(-excess);
    }
  }

  if (lag < 0) {
    // The block would reach past the machine clock: the device runs ahead.
    // Repeat the last sample rather than guess at writes still to come.
    p.hold = std::min(n, uint64_t(-lag));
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
