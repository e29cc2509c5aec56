// SPDX-License-Identifier: GPL-2.0-or-later
#include "learn/weights.h"

#include <cassert>

#include "learn/notation.h"

namespace learn {
namespace {

struct Tally {
  double asked = 0, right = 0, given_wrongly = 0;
};

// The need of one item, a miss rate with one miss and one hit assumed, so
// that an item seldom asked is neither ignored nor overweighted.
double Need(const Tally& t) { return (t.asked - t.right + t.given_wrongly + 1) / (t.asked + t.given_wrongly + 2); }

// Shares base_i * (kLeast + (kMost - kLeast) * q_i) with q_i = min(1, c * need_i)
// and c found so that the shares sum to 1: within the bounds by construction,
// the base itself when every need is the same.
template <std::size_t N>
std::array<double, N> Lean(const std::array<double, N>& base, const std::array<double, N>& need) {
  const double extra = (1 - kLeast) / (kMost - kLeast);   // the sum of base_i * q_i that keeps the total at 1
  auto mass = [&](double c) {
    double m = 0;
    for (std::size_t i = 0; i < N; ++i) m += base[i] * (c * need[i] < 1 ? c * need[i] : 1);
    return m;
  };
  double lo = 0, hi = 1;
  while (mass(hi) < extra && hi < 1e12) hi *= 2;
  for (int step = 0; step < 200; ++step) {
    const double mid = (lo + hi) / 2;
    (mass(mid) < extra ? lo : hi) = mid;
  }
  std::array<double, N> share{};
  for (std::size_t i = 0; i < N; ++i) {
    const double q = hi * need[i] < 1 ? hi * need[i] : 1;
    share[i] = base[i] * (kLeast + (kMost - kLeast) * q);
  }
  return share;
}

bool IsNote(int n) { return n >= 0 && n < kNotes; }

void Count(Tally* t, int played, int answered) {
  t[played].asked += 1;
  if (answered == played)
    t[played].right += 1;
  else if (IsNote(answered))
    t[answered].given_wrongly += 1;
}

}   // namespace

double UniformSize(int s) { return s >= 1 && s < kSizes ? (kNotes - s) / 66.0 : 0; }

Weights Uniform() {
  Weights w;
  w.note.fill(1.0 / kNotes);
  for (int s = 0; s < kSizes; ++s) w.size[s] = UniformSize(s);
  return w;
}

Weights WeightsFrom(const std::vector<Answered>& answers) {
  std::array<Tally, kNotes> notes{};
  std::array<Tally, kSizes> sizes{};
  bool any_note = false, any_size = false;
  for (const Answered& a : answers) {
    if (!IsNote(a.played)) continue;
    any_note = true;
    Count(notes.data(), a.played, a.answered);
    if (!a.intervals || !IsNote(a.played2)) continue;
    Count(notes.data(), a.played2, a.answered2);
    const int played = SoundingDistance(a.played, a.played2);
    if (played < 1) continue;
    any_size = true;
    // As the check window judges it: both keys, in the keyboards' order.
    const bool both = IsNote(a.answered) && IsNote(a.answered2) && a.answered < a.answered2;
    const int answered = both ? SoundingDistance(a.answered, a.answered2) : -1;
    Count(sizes.data(), played, answered >= 1 ? answered : -1);
  }
  Weights w = Uniform();
  if (any_note) {
    std::array<double, kNotes> need{};
    for (int i = 0; i < kNotes; ++i) need[i] = Need(notes[i]);
    w.note = Lean(w.note, need);
  }
  if (any_size) {
    std::array<double, kSizes> need{};
    for (int s = 1; s < kSizes; ++s) need[s] = Need(sizes[s]);
    w.size = Lean(w.size, need);
  }
  return w;
}

int Pick(const double* shares, int n, int r) {
  assert(n > 0);
  double total = 0;
  for (int i = 0; i < n; ++i) total += shares[i];
  // As random(n) does: with equal shares the same index for the same draw.
  const double at = total * r / 32768.0;
  double sum = 0;
  int last = 0;
  for (int i = 0; i < n; ++i) {
    if (shares[i] <= 0) continue;
    sum += shares[i];
    last = i;
    if (at < sum) return i;
  }
  return last;
}

int DrawNote(const Weights& w, int r) { return Pick(w.note.data(), kNotes, r); }

void DrawInterval(const Weights& w, int r1, int r2, int& low, int& high) {
  const int s = Pick(w.size.data(), kSizes, r1);
  // Pairs of pitches p, p + s for p = 1 .. 12 - s.
  std::array<double, kNotes> pair{};
  for (int p = 1; p + s <= kNotes; ++p) pair[p - 1] = w.note[NoteAtPitch(p)] + w.note[NoteAtPitch(p + s)];
  const int p = 1 + Pick(pair.data(), kNotes - s, r2);
  const int a = NoteAtPitch(p), b = NoteAtPitch(p + s);
  low = a < b ? a : b;
  high = a < b ? b : a;
}

}   // namespace learn
