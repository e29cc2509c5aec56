// Keeps a live audio device in step with the machine clock.
//
// The device asks for blocks at its own pace. The chip's stream may only be
// rendered up to the machine clock (every write stamped before it is known),
// and should be rendered as little behind it as possible, so that a note
// reaches the device soon after the program keys it. The device's clock and
// the machine's drift apart slowly and the device's calls come with jitter;
// the pacer absorbs both by leaving out or repeating samples, and does so only
// while the output is quiet, so that no sounding note is touched.
#pragma once

#include <array>
#include <cstdint>

namespace platform::sound {

struct BlockPlan {
  uint64_t skip = 0;     // samples of the stream to render and leave out first
  uint64_t hold = 0;     // samples at the block's start that repeat the last output
  uint64_t render = 0;   // stream samples that fill the rest of the block
};

class LivePacer {
 public:
  // margin: how far behind the machine clock the stream is kept (samples).
  explicit LivePacer(uint64_t margin) : margin_(margin) {}

  // A block of n samples is wanted. position: stream samples rendered so far;
  // safe_end: the sample at the machine clock, where rendering must stop;
  // quiet: the output is silent and no write is waiting, so samples may be
  // left out without being heard.
  // Invariants of the result: hold + render == n and
  // position + skip + render <= max(position, safe_end).
  BlockPlan plan(uint64_t n, uint64_t position, uint64_t safe_end, bool quiet);

  uint64_t skipped() const { return skipped_; }
  uint64_t held() const { return held_; }

 private:
  static constexpr int kWindow = 64;   // blocks of lag remembered (about 1/3 s)

  void remember(int64_t lag);
  void shift(int64_t by);
  int64_t min_lag() const;

  uint64_t margin_;
  bool started_ = false;
  std::array<int64_t, kWindow> lags_{};
  int count_ = 0;
  int next_ = 0;
  uint64_t skipped_ = 0;
  uint64_t held_ = 0;
};

}  // namespace platform::sound
