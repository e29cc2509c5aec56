// SPDX-License-Identifier: GPL-2.0-or-later
// The learning mode without a screen: the notes and intervals as they
// sound, the computer keyboard's answers, the weights of known answers, the
// bounds of extreme ones, and long runs of the draw against the weights.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "check_hook.h"
#include "cp866.h"
#include "dosrt.h"
#include "learn/keys.h"
#include "learn/mode.h"
#include "learn/notation.h"
#include "learn/weights.h"
#include "quiz.h"

namespace {

using learn::Answered;

// ---- notation ----------------------------------------------------------------

struct DistanceCase {
  int a, b;
  int semitones;
  const char* name;
};
std::ostream& operator<<(std::ostream& os, const DistanceCase& c) {
  return os << "notes " << c.a << " and " << c.b << " -> " << c.semitones << " " << c.name;
}

TEST(Notation, DistancesAsTheNotesSound) {
  const DistanceCase cases[] = {
      {1, 2, 1, "м2"},     // До# Ре
      {1, 11, 10, "м7"},   // До# Си
      {11, 0, 1, "м2"},    // Си До: До sounds above Си
      {0, 4, 8, "м6"},     // До Ми: Ми up to До
      {0, 1, 11, "б7"},    // До# up to До, the widest two keys make
      {0, 7, 5, "ч4"},     // Соль up to До
      {3, 9, 6, "ув4"},    // Ре# Ля
      {2, 9, 7, "ч5"},     // Ре Ля
      {5, 5, 0, "ч1"},   {0, 0, 0, "ч1"},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(learn::SoundingDistance(c.a, c.b), c.semitones);
    EXPECT_EQ(learn::SoundingDistance(c.b, c.a), c.semitones);
    EXPECT_STREQ(learn::IntervalName(c.semitones), c.name);
  }
  EXPECT_EQ(learn::SoundingPitch(0), 12);
  EXPECT_EQ(learn::SoundingPitch(11), 11);
  EXPECT_EQ(learn::SoundingDistance(-1, 3), -1);
  EXPECT_EQ(learn::SoundingDistance(3, 12), -1);
  const char* const all[] = {"ч1", "м2", "б2", "м3", "б3", "ч4", "ув4", "ч5", "м6", "б6", "м7", "б7", "ч8"};
  for (int s = 0; s <= 12; ++s) EXPECT_STREQ(learn::IntervalName(s), all[s]) << s;
  EXPECT_STREQ(learn::IntervalName(13), "");
  EXPECT_STREQ(learn::IntervalName(-1), "");
  for (int p = 1; p <= 12; ++p) EXPECT_EQ(learn::SoundingPitch(learn::NoteAtPitch(p)), p) << p;
}

// ---- keys ------------------------------------------------------------------------

struct KeyCase {
  int byte, scan;
  learn::KeyMeaning::Kind kind;
  int note;
};
std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
  return os << "byte " << c.byte << " scan " << c.scan << " -> kind " << c.kind << " note " << c.note;
}

TEST(Keys, ThePianoRowInBothCasesAndBothLayouts) {
  using K = learn::KeyMeaning;
  const std::string latin = "zsxdcvgbhnjm";
  const std::string russian = cp866::from_utf8("яычвсмпиртоь");
  std::vector<KeyCase> cases;
  for (int k = 0; k < 12; ++k) {
    cases.push_back({latin[k], 0, K::Note, k});
    cases.push_back({latin[k] - 'a' + 'A', 0, K::Note, k});
    cases.push_back({static_cast<unsigned char>(russian[k]), 0, K::Note, k});
  }
  const std::string russian_upper = cp866::from_utf8("ЯЫЧВСМПИРТОЬ");
  for (int k = 0; k < 12; ++k) cases.push_back({static_cast<unsigned char>(russian_upper[k]), 0, K::Note, k});
  cases.push_back({' ', 0, K::NoAnswer, -1});
  cases.push_back({0, 0x4B, K::Back, -1});
  cases.push_back({0, 0x4D, K::Forward, -1});
  for (const KeyCase c : std::vector<KeyCase>{{'a', 0, K::Nothing, -1},
                                              {'1', 0, K::Nothing, -1},
                                              {13, 0, K::Nothing, -1},
                                              {27, 0, K::Nothing, -1},
                                              {0, 0x48, K::Nothing, -1},
                                              {0, 0x3B, K::Nothing, -1},
                                              {0, 0, K::Nothing, -1}})
    cases.push_back(c);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c);
    const K m = learn::MeaningOfKey(c.byte, c.scan);
    EXPECT_EQ(m.kind, c.kind);
    if (c.kind == K::Note) {
      EXPECT_EQ(m.note, c.note);
    }
  }
}

// ---- weights -----------------------------------------------------------------------

Answered Note(int played, int answered) {
  return {false, static_cast<int8_t>(played), -1, static_cast<int8_t>(answered), -1};
}
Answered Chord(int p1, int p2, int a1, int a2) {
  return {true, static_cast<int8_t>(p1), static_cast<int8_t>(p2), static_cast<int8_t>(a1), static_cast<int8_t>(a2)};
}

// Each note's share as a multiple of 1/12.
std::vector<double> NoteMultiples(const learn::Weights& w) {
  std::vector<double> m;
  for (double s : w.note) m.push_back(s * 12);
  return m;
}

void ExpectWithinBounds(const learn::Weights& w) {
  double notes = 0, sizes = 0;
  for (int n = 0; n < 12; ++n) {
    notes += w.note[n];
    EXPECT_GE(w.note[n] * 12, learn::kLeast - 1e-9) << "note " << n;
    EXPECT_LE(w.note[n] * 12, learn::kMost + 1e-9) << "note " << n;
  }
  EXPECT_EQ(w.size[0], 0.0);
  for (int s = 1; s < learn::kSizes; ++s) {
    sizes += w.size[s];
    EXPECT_GE(w.size[s] / learn::UniformSize(s), learn::kLeast - 1e-9) << "size " << s;
    EXPECT_LE(w.size[s] / learn::UniformSize(s), learn::kMost + 1e-9) << "size " << s;
  }
  EXPECT_NEAR(notes, 1.0, 1e-9);
  EXPECT_NEAR(sizes, 1.0, 1e-9);
}

TEST(Weights, UniformWithoutAnswers) {
  const learn::Weights w = learn::WeightsFrom({});
  for (int n = 0; n < 12; ++n) EXPECT_DOUBLE_EQ(w.note[n], 1.0 / 12) << n;
  double pairs = 0;
  for (int s = 1; s < 12; ++s) {
    EXPECT_DOUBLE_EQ(w.size[s], (12 - s) / 66.0) << s;
    pairs += (12 - s);
  }
  EXPECT_EQ(pairs, 66) << "every pair of two keys once";
  ExpectWithinBounds(w);
}

// Worked by hand: a note's need is (misses + times given for another + 1) /
// (asked + times given for another + 2), and the multiples are 0.5 + 2.5 * c *
// need with c making the shares sum to 1 (none reaches the upper bound here).
// До asked once, right: 1/3. Ми asked twice, named Фа: 3/4; Фа given twice
// for Ми: 3/4. The nine others unseen: 1/2. c = 2.4 / (9/2 + 3/2 + 1/3) = 36/95.
TEST(Weights, AKnownHistoryGivesKnownWeights) {
  const std::vector<Answered> answers = {Note(0, 0), Note(4, 5), Note(4, 5)};
  const learn::Weights w = learn::WeightsFrom(answers);
  const double c = 36.0 / 95;
  std::vector<double> want(12, 0.5 + 2.5 * c / 2);
  want[0] = 0.5 + 2.5 * c / 3;
  want[4] = want[5] = 0.5 + 2.5 * c * 3 / 4;
  const std::vector<double> got = NoteMultiples(w);
  for (int n = 0; n < 12; ++n) EXPECT_NEAR(got[n], want[n], 1e-9) << "note " << n;
  EXPECT_NEAR(got[4], 1.2105263, 1e-6);
  EXPECT_NEAR(got[0], 0.8157895, 1e-6);
  // No interval answered: the sizes stay as the plain draw has them.
  for (int s = 1; s < 12; ++s) EXPECT_DOUBLE_EQ(w.size[s], (12 - s) / 66.0) << s;
  ExpectWithinBounds(w);
}

TEST(Weights, IntervalSizesAreCountedAsTheySound) {
  // До+Ми (a minor sixth as it sounds, 8) answered До+Фа (7, ч5) five times,
  // without a second note five times.
  std::vector<Answered> answers(5, Chord(0, 4, 0, 5));
  answers.insert(answers.end(), 5, Chord(0, 4, 0, -1));
  const learn::Weights w = learn::WeightsFrom(answers);
  ExpectWithinBounds(w);
  int most = 1;
  for (int s = 1; s < 12; ++s)
    if (w.size[s] / learn::UniformSize(s) > w.size[most] / learn::UniformSize(most)) most = s;
  EXPECT_EQ(most, 8) << "the missed sixth comes most";
  EXPECT_GT(w.size[7] / learn::UniformSize(7), 1.0) << "the fifth it was taken for comes more too";
}

struct ExtremeCase {
  const char* what;
  std::vector<Answered> answers;
};
std::ostream& operator<<(std::ostream& os, const ExtremeCase& c) { return os << c.what; }

TEST(Weights, BoundsHoldForExtremeHistories) {
  std::vector<ExtremeCase> cases;
  {
    ExtremeCase c{"Ми always named Фа, every other note always right", {}};
    for (int i = 0; i < 500; ++i)
      for (int n = 0; n < 12; ++n) c.answers.push_back(n == 4 ? Note(4, 5) : Note(n, n));
    cases.push_back(c);
  }
  {
    ExtremeCase c{"every note always right", {}};
    for (int i = 0; i < 500; ++i)
      for (int n = 0; n < 12; ++n) c.answers.push_back(Note(n, n));
    cases.push_back(c);
  }
  {
    ExtremeCase c{"only Си, always without an answer", {}};
    for (int i = 0; i < 1000; ++i) c.answers.push_back(Note(11, -1));
    cases.push_back(c);
  }
  {
    ExtremeCase c{"every interval wrong, the tritone right", {}};
    for (int i = 0; i < 300; ++i)
      for (int a = 1; a < 12; ++a)
        for (int b = a + 1; b < 12; ++b) c.answers.push_back(b - a == 6 ? Chord(a, b, a, b) : Chord(a, b, a, a));
    cases.push_back(c);
  }
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c);
    ExpectWithinBounds(learn::WeightsFrom(c.answers));
  }
  const learn::Weights one = learn::WeightsFrom(cases[0].answers);
  EXPECT_NEAR(one.note[4] * 12, learn::kMost, 1e-9) << "the note always missed at the upper bound";
  const learn::Weights right = learn::WeightsFrom(cases[1].answers);
  for (int n = 0; n < 12; ++n) EXPECT_NEAR(right.note[n] * 12, 1.0, 1e-9) << "all alike: as the plain draw";
  const learn::Weights tritone = learn::WeightsFrom(cases[3].answers);
  for (int s = 1; s < 12; ++s) {
    if (s != 6) {
      EXPECT_GT(tritone.size[s] / learn::UniformSize(s), tritone.size[6] / learn::UniformSize(6)) << s;
    }
  }
}

// ---- the draw ------------------------------------------------------------------------

// Counts within five standard deviations of n * share for every index.
void ExpectCountsFollow(const std::vector<int>& counts, const std::vector<double>& shares, int n) {
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double mean = n * shares[i], sd = std::sqrt(n * shares[i] * (1 - shares[i]));
    EXPECT_NEAR(counts[i], mean, 5 * sd + 1) << "index " << i << " share " << shares[i];
  }
}

TEST(Draw, TenThousandNotesFollowTheWeights) {
  std::vector<Answered> answers;
  for (int i = 0; i < 50; ++i)
    for (int n = 0; n < 12; ++n) answers.push_back(n == 4 ? Note(4, 5) : n == 9 ? Note(9, i % 2 ? 9 : 8) : Note(n, n));
  for (const learn::Weights& w : {learn::WeightsFrom(answers), learn::Uniform()}) {
    dos::srand(1234);
    constexpr int kDraws = 10'000;
    std::vector<int> counts(12, 0);
    for (int i = 0; i < kDraws; ++i) ++counts[learn::DrawNote(w, dos::rand())];
    ExpectCountsFollow(counts, std::vector<double>(w.note.begin(), w.note.end()), kDraws);
  }
}

TEST(Draw, TenThousandIntervalsFollowTheSizeWeights) {
  const learn::Weights w = learn::WeightsFrom(std::vector<Answered>(20, Chord(0, 4, 0, 5)));
  dos::srand(99);
  constexpr int kDraws = 10'000;
  std::vector<int> counts(12, 0);
  for (int i = 0; i < kDraws; ++i) {
    const int r1 = dos::rand(), r2 = dos::rand();
    int low = -1, high = -1;
    learn::DrawInterval(w, r1, r2, low, high);
    ASSERT_TRUE(low >= 0 && low < high && high < 12) << low << " " << high;
    ++counts[learn::SoundingDistance(low, high)];
  }
  EXPECT_EQ(counts[0], 0);
  ExpectCountsFollow(counts, std::vector<double>(w.size.begin(), w.size.end()), kDraws);
}

TEST(Draw, EveryPairComesUnderThePlainWeights) {
  // Uniform weights give every pair of keys the same chance, as the plain draw does.
  const learn::Weights w = learn::Uniform();
  std::vector<int> pairs(144, 0);
  dos::srand(7);
  constexpr int kDraws = 66'000;
  for (int i = 0; i < kDraws; ++i) {
    const int r1 = dos::rand(), r2 = dos::rand();
    int low = 0, high = 0;
    learn::DrawInterval(w, r1, r2, low, high);
    ++pairs[low * 12 + high];
  }
  for (int a = 0; a < 12; ++a)
    for (int b = a + 1; b < 12; ++b) EXPECT_NEAR(pairs[a * 12 + b], 1000, 5 * std::sqrt(1000.0)) << a << " " << b;
}

TEST(Draw, PickCoversTheWholeRangeOfDraws) {
  const double shares[] = {0.25, 0, 0.5, 0.25};
  EXPECT_EQ(learn::Pick(shares, 4, 0), 0);
  EXPECT_EQ(learn::Pick(shares, 4, 8191), 0);
  EXPECT_EQ(learn::Pick(shares, 4, 8192), 2);
  EXPECT_EQ(learn::Pick(shares, 4, 24575), 2);
  EXPECT_EQ(learn::Pick(shares, 4, 24576), 3);
  EXPECT_EQ(learn::Pick(shares, 4, 32767), 3);
  for (int r = 0; r < 32768; ++r) ASSERT_NE(learn::Pick(shares, 4, r), 1) << "a share of 0 is never picked";
}

// The score counts an interval position right exactly where the check
// window says "Интервал угадан": every played interval against every pair
// of answers, none and reversed ones included.
TEST(Mode, TheScoreAgreesWithTheCheckWindowsIntervalVerdict) {
  int disagreements = 0;
  for (int p = 0; p < 12; ++p)
    for (int p2 = p + 1; p2 < 12; ++p2)
      for (int a = -1; a < 12; ++a)
        for (int a2 = -1; a2 < 12; ++a2) {
          tonquiz::note[0] = static_cast<int16_t>(p);
          tonquiz::note2[0] = static_cast<int16_t>(p2);
          tonquiz::sn[0] = a < 0 ? tonquiz::kNoAnswer : static_cast<int16_t>(a + 1);
          tonquiz::ss[0] = a2 < 0 ? tonquiz::kNoAnswer : static_cast<int16_t>(a2 + 1);
          Answered x;
          x.intervals = true;
          x.played = static_cast<int8_t>(p);
          x.played2 = static_cast<int8_t>(p2);
          x.answered = static_cast<int8_t>(a);
          x.answered2 = static_cast<int8_t>(a2);
          if (learn::PositionRight(x) != tonquiz::IntervalRight(0) && ++disagreements <= 5)
            ADD_FAILURE() << "played " << p << "+" << p2 << ", answered " << a << "+" << a2 << ": score "
                          << learn::PositionRight(x) << ", window " << tonquiz::IntervalRight(0);
        }
  EXPECT_EQ(disagreements, 0);
}

// ---- the mode's texts ------------------------------------------------------------------------

TEST(Mode, WhatSoundedAndTheScore) {
  learn::LearningMode mode({}, {Note(0, 0), Note(1, 2)});   // the week so far: 1 of 2
  EXPECT_EQ(mode.PlayedNote(1), cp866::from_utf8("звучала До #"));
  EXPECT_EQ(mode.PlayedNote(7), cp866::from_utf8("звучала Соль"));
  EXPECT_EQ(mode.PlayedInterval(0, 4), cp866::from_utf8("Ми и До: м6")) << "До sounds at the top";
  EXPECT_EQ(mode.PlayedInterval(2, 9), cp866::from_utf8("Ре и Ля: ч5"));
  EXPECT_EQ(mode.PlayedInterval(8, 11), cp866::from_utf8("Соль # и Си: м3"));
  EXPECT_EQ(cp866::to_utf8(mode.StatusLine()), learn::kKeysStatusLine);

  using Row = tonquiz::CheckedExercise::Row;
  const Row note = {0, 4, 7}, note2 = {}, sn = {1, 6, -100}, ss = {};
  tonquiz::CheckedExercise e{false, 3, 400, note, note2, sn, ss};
  ASSERT_TRUE(e.first);
  EXPECT_EQ(cp866::to_utf8(mode.Checked(e)), "Верно 1 из 3, за неделю верно 40%");
  // The same exercise checked again (not its first check) is scored, but
  // counted once, as the history keeps it once.
  e.first = false;
  const learn::Weights after_first = mode.CurrentWeights();
  EXPECT_EQ(cp866::to_utf8(mode.Checked(e)), "Верно 1 из 3, за неделю верно 40%");
  EXPECT_EQ(mode.CurrentWeights().note, after_first.note) << "the weights count it once too";
  // The checked answers count in the draw at once: Ми was missed.
  EXPECT_GT(mode.CurrentWeights().note[4], mode.CurrentWeights().note[1]);

  // Intervals are scored as they sound: До+Ми (8 semitones) answered Ре+Фа# (4).
  const Row i1 = {0}, i2 = {4}, a1 = {3}, a2 = {7};
  tonquiz::CheckedExercise chords{true, 1, 400, i1, i2, a1, a2};
  EXPECT_EQ(cp866::to_utf8(mode.Checked(chords)), "Верно 0 из 1, за неделю верно 33%");
  // Ре# and Си (keys 4 and 12) sound 8 semitones apart, as До and Ми do: right.
  const Row b1 = {4}, b2 = {12};
  tonquiz::CheckedExercise sixth{true, 1, 400, i1, i2, b1, b2};
  EXPECT_EQ(cp866::to_utf8(mode.Checked(sixth)), "Верно 1 из 1, за неделю верно 43%");
}

}   // namespace
