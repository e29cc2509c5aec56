// SPDX-License-Identifier: GPL-2.0-or-later
// Measurements on rendered audio, for the sound tests and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace soundtest {

// The fundamental frequency (Hz) of samples [begin, end) of a periodic
// signal, from its autocorrelation: the shortest lag whose correlation comes
// near the best, refined over many periods. nullopt when nothing periodic
// between 50 Hz and 4 kHz is found.
std::optional<double> Fundamental(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, int rate);

// The first sample at or after `from` whose magnitude exceeds `threshold`.
std::optional<std::size_t> Onset(const std::vector<int16_t>& s, std::size_t from, int threshold = 0);

// The level in dB (re full scale) of the sine at `hz` in samples
// [begin, end), through a Hann window: a full-scale sine reads 0 dB.
double ToneDb(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, double hz, int rate);
// The root mean square level in dB re full scale of samples [begin, end).
double RmsDb(const std::vector<int16_t>& s, std::size_t begin, std::size_t end);

double Mean(const std::vector<int16_t>& s, std::size_t begin, std::size_t end);
int Peak(const std::vector<int16_t>& s, std::size_t begin, std::size_t end);

}   // namespace soundtest
