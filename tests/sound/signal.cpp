// SPDX-License-Identifier: GPL-2.0-or-later
#include "signal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace soundtest {

namespace {

// Measures pitch, onset, levels, mean and peak of 16-bit samples over half-open ranges, keeping no
// state. The pitch search correlates a window with itself at each candidate lag, takes the first
// strong peak as the period, then measures again many periods away for precision. The correlation
// reads `lag` samples past its window without a bounds check, so the caller must leave that room.
double Correlation(const std::vector<int16_t>& s, std::size_t begin, std::size_t n, std::size_t lag) {
  double xy = 0, xx = 0, yy = 0;
  for (std::size_t i = begin; i < begin + n; ++i) {
    const double x = s[i], y = s[i + lag];
    xy += x * y;
    xx += x * x;
    yy += y * y;
  }
  // A silent window gives 0 instead of a division by zero.
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The peak of the correlation near `lag`, to a fraction of a sample.
double RefinedPeak(const std::vector<int16_t>& s, std::size_t begin, std::size_t n, std::size_t lag) {
  std::size_t best = lag;
  double best_c = Correlation(s, begin, n, lag);
  for (std::size_t l = lag > 3 ? lag - 3 : 1; l <= lag + 3; ++l) {
    const double c = Correlation(s, begin, n, l);
    if (c > best_c) best_c = c, best = l;
  }
  const double a = Correlation(s, begin, n, best - 1), b = best_c, c = Correlation(s, begin, n, best + 1);
  const double denom = a - 2 * b + c;
  // The top of the parabola through three points: 0.90, 1.00 and 0.96 move the peak by +0.21 of a
  // lag. Without a downward curve the whole lag stands.
  return denom < 0 ? double(best) + 0.5 * (a - c) / denom : double(best);
}

}   // namespace

std::optional<double> Fundamental(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, int rate) {
  if (end > s.size() || begin >= end) return std::nullopt;
  const std::size_t min_lag = std::size_t(rate / 4000), max_lag = std::size_t(rate / 50);
  const std::size_t total = end - begin;
  if (total < 4 * max_lag) return std::nullopt;
  // Coarse: correlations of a window against the lags that may be the period.
  const std::size_t n = total / 2;
  std::vector<double> c(max_lag + 1, 0.0);
  double best = 0;
  for (std::size_t l = min_lag; l <= max_lag; ++l) best = std::max(best, c[l] = Correlation(s, begin, n, l));
  if (best < 0.8) return std::nullopt;
  std::size_t period = 0;
  // Multiples of the period correlate about as well, so the first local peak within 3% of the best
  // wins. The end lags are left out because both neighbours are needed.
  for (std::size_t l = min_lag + 1; l < max_lag && !period; ++l)
    if (c[l] >= 0.97 * best && c[l] >= c[l - 1] && c[l] >= c[l + 1]) period = l;
  if (!period) return std::nullopt;
  // Fine: the peak at as many whole periods as the samples allow.
  const double p0 = RefinedPeak(s, begin, n, period);
  // The 8 spare samples cover the refinement's reach of four lags and the rounding. With 9600
  // samples and a period of 100.2, k is 47, so an error in the long lag is divided by 47.
  const std::size_t k = std::max<std::size_t>(1, std::size_t((total - n - 8) / p0));
  const double pk = RefinedPeak(s, begin, n, std::size_t(std::lround(k * p0)));
  return rate / (pk / double(k));
}

std::optional<std::size_t> Onset(const std::vector<int16_t>& s, std::size_t from, int threshold) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (std::abs(int(s[i])) > threshold) return i;
  return std::nullopt;
}

double ToneDb(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, double hz, int rate) {
  end = std::min(end, s.size());
  // A Hann window over two samples is zero at both, which would leave a gain of 0 to divide by.
  if (begin + 2 >= end) return -200.0;
  const double n = double(end - begin);
  const double w = 2.0 * 3.14159265358979323846 * hz / rate;
  double re = 0, im = 0, gain = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const double t = double(i - begin);
    const double hann = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * t / (n - 1));
    re += hann * s[i] * std::cos(w * t);
    im -= hann * s[i] * std::sin(w * t);
    gain += hann;
  }
  // A sine of amplitude A sums to about A * gain / 2, hence the factor 2.
  const double amplitude = 2.0 * std::sqrt(re * re + im * im) / gain;
  return 20.0 * std::log10(std::max(amplitude, 1e-6) / 32768.0);
}

double RmsDb(const std::vector<int16_t>& s, std::size_t begin, std::size_t end) {
  end = std::min(end, s.size());
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += double(s[i]) * s[i];
  const double rms = end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
  // Silence or an empty range stops at a floor of about -210 dB instead of minus infinity.
  return 20.0 * std::log10(std::max(rms, 1e-6) / 32768.0);
}

double Mean(const std::vector<int16_t>& s, std::size_t begin, std::size_t end) {
  double sum = 0;
  // The end is not clamped here, so it must not pass the last sample.
  for (std::size_t i = begin; i < end; ++i) sum += s[i];
  return end > begin ? sum / double(end - begin) : 0.0;
}

int Peak(const std::vector<int16_t>& s, std::size_t begin, std::size_t end) {
  int p = 0;
  for (std::size_t i = begin; i < end; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

}   // namespace soundtest
