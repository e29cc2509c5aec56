// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's stream at a device's rate: a band-limited (Kaiser-windowed
// sinc) interpolator, stepped by an exact rational phase so that over any
// length the pitch is the chip's, never drifting.
//
// Output sample k is the input at position k * in_rate / out_rate (in input
// samples, the fraction reduced) less a delay of kHalfTaps input samples,
// interpolated from the kTaps input samples around it, the last of which is
// the one at k * in_rate / out_rate: the delay is the resampler's whole
// latency, and each block of output takes just the input it spans. The
// output depends only on the input, never on how either is cut into blocks.
// A rate equal to the input's passes the samples through unchanged, without
// delay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::sound {

class Resampler {
 public:
  // Input samples on either side of an output sample's position.
  static constexpr int kHalfTaps = 8;
  static constexpr int kTaps = 2 * kHalfTaps;
  // Filter phases tabled between two input samples; between two of them the
  // coefficients are interpolated linearly.
  static constexpr int kPhases = 256;

  Resampler(int in_rate, int out_rate);

  int in_rate() const { return in_rate_; }
  int out_rate() const { return out_rate_; }
  bool passes_through() const { return num_ == den_; }
  // The output's delay behind the input, in input samples.
  int delay() const { return passes_through() ? 0 : kHalfTaps; }

  // The input samples the next n output samples need, beyond those given.
  uint64_t input_for(uint64_t n) const;
  // Takes m == input_for(n) input samples and gives the next n output samples.
  void run(const int16_t* in, std::size_t m, int16_t* out, std::size_t n);

  // Input and output samples so far.
  uint64_t taken() const { return taken_; }
  uint64_t given() const { return given_; }

 private:
  // Input samples needed, in all, for output samples [0, k).
  uint64_t needed_for(uint64_t k) const;

  int in_rate_;
  int out_rate_;
  uint64_t num_;   // input samples per output sample: num_ / den_, reduced
  uint64_t den_;
  // Coefficients: phase p's kTaps, then the step to phase p + 1's.
  std::vector<float> table_;
  // The input from sample base_ on (negative: the silence before the first).
  std::vector<float> history_;
  int64_t base_;
  uint64_t taken_ = 0;
  uint64_t given_ = 0;
  uint64_t frac_ = 0;   // the next output's position: (given_ * num_) % den_
  uint64_t whole_ = 0;  // and its whole input samples: (given_ * num_) / den_
};

}   // namespace platform::sound
