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

double Mean(const std::vector<int16_t>& s, std::size_t begin, std::size_t end);
int Peak(const std::vector<int16_t>& s, std::size_t begin, std::size_t end);

}  // namespace soundtest
