// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/resampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

namespace platform::sound {

namespace {

// Kaiser's window shape, a trade of the stop band's depth against the pass
// band's width with 16 taps: from 49716 to 48000 Hz a tone up to 10 kHz
// comes out within -78 dB of the ideal (the 16-bit rounding is -83 dB).
constexpr double kBeta = 9.0;

// The modified Bessel function of the first kind, order 0.
double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 64 && term > 1e-12 * sum; ++k) {
    const double h = x / (2 * k);
    term *= h * h;
    sum += term;
  }
  return sum;
}

// The low-pass at `cutoff` (a fraction of the input rate), t input samples
// from its centre, windowed to half_taps on either side.
double kernel(double t, double cutoff, int half_taps) {
  const double r = t / half_taps;
  if (r <= -1 || r >= 1) return 0;
  const double x = 2 * cutoff * t;
  const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
  return sinc * bessel_i0(kBeta * std::sqrt(1 - r * r)) / bessel_i0(kBeta);
}

}   // namespace

Resampler::Resampler(int in_rate, int out_rate) : in_rate_(in_rate), out_rate_(out_rate) {
  assert(in_rate > 0 && out_rate > 0);
  const uint64_t g = std::gcd(uint64_t(in_rate), uint64_t(out_rate));
  num_ = uint64_t(in_rate) / g;
  den_ = uint64_t(out_rate) / g;
  if (passes_through()) {
    base_ = 0;
    return;
  }
  // Half the lower rate: below the output's Nyquist frequency when it goes
  // down, the input's own when it goes up.
  const double cutoff = 0.5 * std::min(in_rate, out_rate) / in_rate;
  table_.resize(std::size_t(kPhases + 1) * 2 * kTaps);
  std::vector<double> row(kTaps);
  for (int p = 0; p <= kPhases; ++p) {
    // Tap j weighs the input sample (kHalfTaps - 1 - j) before the delayed
    // position.
    double sum = 0;
    for (int j = 0; j < kTaps; ++j) {
      row[std::size_t(j)] = kernel(double(p) / kPhases + kHalfTaps - 1 - j, cutoff, kHalfTaps);
      sum += row[std::size_t(j)];
    }
    // Each phase passes a constant as it is.
    for (int j = 0; j < kTaps; ++j) table_[std::size_t(p * 2 * kTaps + j)] = float(row[std::size_t(j)] / sum);
  }
  for (int p = 0; p < kPhases; ++p)
    for (int j = 0; j < kTaps; ++j) {
      float* r = &table_[std::size_t(p * 2 * kTaps)];
      r[kTaps + j] = r[2 * kTaps + j] - r[j];
    }
  // Before the first input sample, silence.
  history_.assign(std::size_t(kTaps - 1), 0.0f);
  base_ = -(kTaps - 1);
}

uint64_t Resampler::needed_for(uint64_t k) const {
  if (k == 0) return 0;
  if (passes_through()) return k;
  return (k - 1) * num_ / den_ + 1;
}

uint64_t Resampler::input_for(uint64_t n) const { return needed_for(given_ + n) - taken_; }

void Resampler::run(const int16_t* in, std::size_t m, int16_t* out, std::size_t n) {
  assert(m == input_for(n));
  taken_ += m;
  given_ += n;
  if (passes_through()) {
    std::copy(in, in + m, out);
    return;
  }
  history_.insert(history_.end(), in, in + m);
  const float* x = history_.data();
  const float to_phase = 1.0f / float(den_);
  for (std::size_t k = 0; k < n; ++k) {
    const uint64_t at = frac_ * kPhases;
    const std::size_t p = std::size_t(at / den_);
    const float a = float(at % den_) * to_phase;
    const float* c = &table_[p * 2 * kTaps];
    const float* w = x + (int64_t(whole_) - (kTaps - 1) - base_);
    float y0 = 0, y1 = 0;
    for (int j = 0; j < kTaps; ++j) {
      y0 += w[j] * c[j];
      y1 += w[j] * c[kTaps + j];
    }
    const float y = std::clamp(y0 + a * y1, -32768.0f, 32767.0f);
    out[k] = int16_t(std::lrint(y));
    frac_ += num_;
    whole_ += frac_ / den_;
    frac_ %= den_;
  }
  // What the next output needs stays; the rest goes.
  const int64_t keep_from = int64_t(whole_) - (kTaps - 1);
  const auto drop = std::size_t(std::clamp<int64_t>(keep_from - base_, 0, int64_t(history_.size())));
  history_.erase(history_.begin(), history_.begin() + std::ptrdiff_t(drop));
  base_ += int64_t(drop);
}

}   // namespace platform::sound
