// SPDX-License-Identifier: GPL-2.0-or-later
// How a live output takes the chip's stream: the device's sample clock
// paces the machine.
//
// The stream can be rendered only up to the machine clock: a sample past it
// could still be changed by a write the program has yet to make. The device
// takes the stream as it is, block by block, with nothing left out, repeated
// or made up, and the program may run only a fixed lead ahead of what the
// device has taken, so that the sound reaches the ear a constant time after
// the program made it. When the program stalls for longer than the lead,
// the device reaches the machine clock: what it still wants is silence, a gap
// that is counted, and the stream goes on from where it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::sound {

struct BlockPlan {
  uint64_t lead_in = 0;   // silence before the stream starts (first blocks only)
  uint64_t render = 0;    // stream samples
  uint64_t gap = 0;       // samples of silence after them
};

class LivePacer {
 public:
  // How far ahead of the device the machine may run: the largest block, or
  // burst of blocks, the device has asked for (at first `block`) and a slack
  // (samples) for the jitter of the device's calls.
  LivePacer(uint64_t block, uint64_t slack) : block_(block), slack_(slack) {}

  // The device wants n samples. position: stream samples taken so far;
  // safe_end: the sample at the machine clock. lead_in + render + gap == n
  // and position + render <= max(position, safe_end). A device's first
  // block starts with silence for what the stream does not have yet: the
  // device starts a little before the stream, which is not a gap.
  BlockPlan plan(uint64_t n, uint64_t position, uint64_t safe_end);

  // A device that asks for several blocks in a row (a driver that fills the
  // server's buffer in bursts) gets them all from what the machine has
  // made: burst is the samples it asked for in one go, and the lead grows
  // to the largest.
  void burst(uint64_t samples) {
    if (samples > block_) block_ = samples;
  }

  // The last stream sample the machine may reach before it waits.
  uint64_t limit(uint64_t position) const { return position + lead(); }
  uint64_t lead() const { return block_ + slack_; }

  // A device being dropped asked for n samples and got silence: a gap.
  void cut_off(uint64_t n) {
    if (!in_gap_) ++gaps_;
    in_gap_ = true;
    gap_samples_ += n;
  }

  // A new device takes the stream from here on: its first block leads in.
  void restart() { started_ = false; }

  uint64_t gaps() const { return gaps_; }   // unbroken runs of silence
  uint64_t gap_samples() const { return gap_samples_; }
  uint64_t lead_in_samples() const { return lead_in_samples_; }

 private:
  uint64_t block_;
  uint64_t slack_;
  bool started_ = false;
  bool in_gap_ = false;
  uint64_t lead_in_samples_ = 0;
  uint64_t gaps_ = 0;
  uint64_t gap_samples_ = 0;
};

// The bursts of blocks a device that plays in real time asks for, from when
// it asks. A device that fills its server's buffer in bursts asks for
// several blocks right after one another (sooner than half a block apart),
// then nothing for about as long as they play, over and over. A device's
// thread that was late and catches up asks twice in a row too (SDL's
// pipewire driver, a few times a second), but then goes on a block at a
// time: the pause after it is one block, not the most of what it took. A
// thread late once looks like a burst once: only a burst seen again and
// again in the last second counts.
class BurstMeter {
 public:
  // The largest burst the lead grows to (samples, 31 ms at the chip's
  // rate): more is a device running faster than real time.
  static constexpr uint64_t kMaxBurst = 1536;
  // A burst counts once this many of those in the last second (the window)
  // were at least as large: PulseAudio's come every 10 ms.
  static constexpr std::size_t kRepeats = 8;
  static constexpr uint64_t kWindowNs = 1'000'000'000;

  explicit BurstMeter(int rate) : rate_(rate) {}

  // A pull of n samples starts at now_ns (host nanoseconds): the size of a
  // burst that counts, when this pull after a pause ends one; 0 otherwise.
  uint64_t pull(uint64_t now_ns, uint64_t n);
  // The pull has ended.
  void pulled(uint64_t now_ns) { last_end_ns_ = now_ns; }
  // A new device: what the last one did counts no more.
  void restart() { recent_ = {}; }

 private:
  uint64_t ns_of(uint64_t samples) const { return samples * 1'000'000'000 / uint64_t(rate_); }

  struct Burst {
    uint64_t samples = 0;
    uint64_t at_ns = 0;
  };
  int rate_;
  uint64_t last_end_ns_ = 0;
  uint64_t samples_ = 0;   // of the pulls in a row so far
  int pulls_ = 0;
  std::array<Burst, 16> recent_{};
  std::size_t next_ = 0;
};

}   // namespace platform::sound
