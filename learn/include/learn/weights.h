// SPDX-License-Identifier: GPL-2.0-or-later
// The learning mode's draw: each note, and each interval size as it sounds,
// comes more often the less often it was answered right and the more often
// it was given for something else, and every share stays between half and
// three times what the plain draw gives it, so that every note keeps coming.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace learn {

inline constexpr double kLeast = 0.5, kMost = 3.0;   // of the plain draw's share
inline constexpr int kSizes = 12;                    // sounding sizes 0..11; 1..11 are drawn

// One answered position: note numbers 0..11, -1 for none (played2 and
// answered2 only in an interval exercise).
struct Answered {
  bool intervals = false;
  int8_t played = 0, played2 = -1, answered = -1, answered2 = -1;
};

struct Weights {
  std::array<double, 12> note{};       // shares, summing to 1
  std::array<double, kSizes> size{};   // shares of sizes 1..11 summing to 1; size[0] is 0
};

// What the plain draw gives: every note 1/12; size s (12 - s)/66, as many
// pairs of keys as lie s semitones apart.
Weights Uniform();
double UniformSize(int s);

// The weights for these answers (the last 30 days' and the session's). No
// answers: Uniform().
Weights WeightsFrom(const std::vector<Answered>& answers);

// The index whose share holds r / 32768 of the cumulative shares; r is a
// draw of 0..32767, as dos::rand gives. Shares of 0 are never picked; equal
// shares pick as random(n) does.
int Pick(const double* shares, int n, int r);

// A note exercise's note, from one draw.
int DrawNote(const Weights& w, int r);
// An interval: its size from r1, then the pair of that size from r2, each
// pair weighted by the sum of its two notes' shares. Key order: low < high.
void DrawInterval(const Weights& w, int r1, int r2, int& low, int& high);

}   // namespace learn
