// SPDX-License-Identifier: GPL-2.0-or-later
// The quiz model without the screen: conversion, random draws, generation,
// scoring, answers, position moves, the count change, the note length, and
// what each playback sequence sends to the chip and how it sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dosrt.h"
#include "fm_trace.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/note_pitch.h"
#include "platform/sound.h"
#include "quiz.h"

namespace tq = tonquiz;

namespace {

// Records what the model asked of the screen.
struct RecordingView : tq::QuizView {
  // The counters only grow. A test that runs several cases assigns a fresh RecordingView to zero
  // them, and the expected counts are those of one case.
  int count_redraws = 0, length_redraws = 0, position_redraws = 0, locks = 0;
  void CountTextChanged() override { ++count_redraws; }
  void LengthTextChanged() override { ++length_redraws; }
  void PositionChanged() override { ++position_redraws; }
  void LockExerciseButtons() override { ++locks; }
};

// The model keeps its state in globals of the tonquiz namespace, so the machine and the quiz are
// reset before each test. Without that, answers, counts or the clock of one test would carry over
// into the next.
class Quiz : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::reset();
    tq::ResetQuiz();
    tq::SetQuizView(&view_);
  }
  // The model holds a plain pointer to view_, which dies with the fixture. Taking it back here
  // keeps a later call from reaching a destroyed object.
  void TearDown() override { tq::SetQuizView(nullptr); }
  RecordingView view_;
};

// ---- TextToString ------------------------------------------------------

struct TextCase {
  const char* text;
  int16_t value;
};
// SCOPED_TRACE prints the case through this operator. Control characters and bytes from 0x7F up
// come out as hex escapes, so a CP866 letter such as 0x9F stays readable in the log.
std::ostream& operator<<(std::ostream& os, const TextCase& c) {
  os << "text \"";
  for (const char* p = c.text; *p; ++p) {
    // The conversion to unsigned char matters for bytes of 128 and up: where char is signed they
    // would be negative, pass as below 0x20 and print as a sign-extended number.
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x20 || b >= 0x7F)
      os << "\\x" << std::hex << int(b) << std::dec;
    else
      os << *p;
  }
  return os << "\" -> " << c.value;
}

// Digits build up in tens without checking the characters. "7 " gives 7*10 + (32-48) = 54, "-5"
// gives (45-48)*10 + 5 = -25, and "\x80" is -128-48 = -176. 99999 wraps to 99999-131072 = -31073.
// The tests of the count and the note length below rest on these values.
TEST_F(Quiz, TextToStringCountsEveryCharacterAsItsCodeMinus48) {
  const TextCase cases[] = {
      {"400", 400},      {"0400", 400},  {"9", 9}, {"12", 12}, {"7 ", 54},   // a blank counts as -16 in the units
      {" 7", -153},                                                          // and as -160 in the tens
      {"-5", -25},                                                           // the minus sign is -3 tens
      {"", 0},           {"\x80", -176},                                     // bytes of 128 and up are negative
      {"\x9F", -145},                                                        // "Я"
      {"99999", -31073},                                                     // 99999 cut to 16 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(tq::TextToString(c.text), c.value);
  }
}

// ---- random and randomize ---------------------------------------------

TEST_F(Quiz, RandomYieldsEveryValueBelowItsBound) {
  // A fixed seed makes the draws the same on every run. 2400 draws give each of the twelve values
  // about 200 chances, so one that is missing points at the range and not at luck.
  dos::srand(1);
  std::set<int> seen;
  for (int i = 0; i < 2400; ++i) {
    const int v = tq::random(12);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 12);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 12u);
}

// The seed can't be read back, so it is checked through its effect: seeding by hand with the same
// seconds must give the same eight draws.
TEST_F(Quiz, RandomizeSeedsFromTheClockSeconds) {
  platform::charge_ns(3'000'000'000ull);
  // Read before randomize() looks at the clock itself. The comparison holds as long as both
  // readings fall within the same second.
  const int32_t now = dos::time(nullptr);
  tq::randomize();
  std::vector<int> a;
  for (int i = 0; i < 8; ++i) a.push_back(dos::rand());
  dos::srand(static_cast<unsigned>(now));
  std::vector<int> b;
  for (int i = 0; i < 8; ++i) b.push_back(dos::rand());
  EXPECT_EQ(a, b) << "seconds " << now;
}

// ---- generation ---------------------------------------------------------

TEST_F(Quiz, NoteExercisesNeverRepeatANeighbourButMayComeBack) {
  tq::num_lists = tq::kMaxNotes;
  std::set<int> seen;
  // Set once a note returns after a single other one, as in 4, 7, 4. It is gathered over all
  // seeds, since one exercise need not contain such a return.
  bool comes_back = false;
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    dos::srand(seed);
    tq::GenerateNotes();
    for (int i = 0; i < tq::kMaxNotes; ++i) {
      ASSERT_GE(tq::note[i], 0);
      ASSERT_LT(tq::note[i], 12);
      seen.insert(tq::note[i]);
      if (i > 0) {
        ASSERT_NE(tq::note[i], tq::note[i - 1]) << "position " << i;
      }
      if (i > 1 && tq::note[i] == tq::note[i - 2]) comes_back = true;
    }
  }
  EXPECT_EQ(seen.size(), 12u);
  EXPECT_TRUE(comes_back);
}

TEST_F(Quiz, IntervalsPutTheSmallerNoteFirstAtEveryPosition) {
  tq::num_lists = tq::kMaxNotes;
  std::set<int> first, second;
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    dos::srand(seed);
    tq::GenerateIntervals();
    for (int i = 0; i < tq::kMaxNotes; ++i) {
      ASSERT_LT(tq::note[i], tq::note2[i]) << "position " << i;
      ASSERT_GE(tq::note[i], 0);
      ASSERT_LT(tq::note2[i], 12);
      first.insert(tq::note[i]);
      second.insert(tq::note2[i]);
    }
  }
  EXPECT_EQ(first.size(), 11u);    // 0..10
  EXPECT_EQ(second.size(), 11u);   // 1..11
}

TEST_F(Quiz, GenerationFillsOnlyTheCountedPositions) {
  // 99 lies outside the note numbers 0..11, so an entry that still holds it was not written by a
  // generator.
  for (int i = 0; i < tq::kMaxNotes; ++i) tq::note[i] = tq::note2[i] = 99;
  tq::num_lists = 1;
  dos::srand(7);
  tq::GenerateIntervals();
  // Checked before GenerateNotes runs, because that draws note[0] anew and leaves note2[0], after
  // which the order of the two need not hold.
  EXPECT_LT(tq::note[0], tq::note2[0]);
  tq::GenerateNotes();
  for (int i = 1; i < tq::kMaxNotes; ++i) {
    EXPECT_EQ(tq::note[i], 99) << i;
    EXPECT_EQ(tq::note2[i], 99) << i;
  }
}

// ---- scoring --------------------------------------------------------------

struct ScoreCase {
  // Notes are numbered 0..11 and answers are keys 1..12, so a right answer is the note plus one.
  int16_t note, note2, sn, ss;
  bool first, second, interval;
};
std::ostream& operator<<(std::ostream& os, const ScoreCase& c) {
  return os << "note " << c.note << "/" << c.note2 << " answers " << c.sn << "/" << c.ss;
}

// The interval verdict is separate from the two note verdicts. For notes 2 and 6, keys 4 and 8
// stand for notes 3 and 7: both wrong, yet four semitones apart again. Note 0 counts as 12 when
// distances are taken, so 0 and 4 are 12-4 = 8 semitones apart, the same as 2 and 10. Answers with
// the higher key on keyboard 1 fail even when the distance fits.
TEST_F(Quiz, VerdictsCompareKeysWithNotesPlusOneAndIntervalsByPitch) {
  const ScoreCase cases[] = {
      {4, 0, 5, tq::kNoAnswer, true, false, false},
      {7, 0, 9, tq::kNoAnswer, false, false, false},
      {2, 6, 3, 7, true, true, true},
      {2, 6, 4, 8, false, false, true},    // both one key too high: the interval is right
      {2, 6, 7, 3, false, false, false},   // keyboards exchanged
      {2, 6, tq::kNoAnswer, tq::kNoAnswer, false, false, false},
      {2, 6, 3, tq::kNoAnswer, true, false, false},
      {0, 11, 1, 12, true, true, true},
      // До sounds at the top: До and Ми are eight semitones apart, Ре and Ля# too.
      {0, 4, 1, 5, true, true, true},
      {0, 4, 3, 11, false, false, true},
      {0, 4, 2, 6, false, false, false},     // four keys apart, as До and Ми are, but four semitones
      {0, 4, 5, 1, false, false, false},     // keyboards exchanged
      {2, 8, 1, 7, false, false, true},      // До and Фа#: six semitones, as Ре and Соль#
      {1, 11, 1, 11, false, false, false},   // До and Ля#: ten keys apart, two semitones
      {3, 7, 1, 9, false, false, true},      // До and Соль#: four semitones, as Ре# and Фа#
      {0, 11, 11, 12, false, true, true},    // До and Си are a semitone apart, as Ля# and Си
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    // Position 3 instead of 0, so a verdict that read the first entry instead of the one asked for
    // would show up.
    tq::note[3] = c.note;
    tq::note2[3] = c.note2;
    tq::sn[3] = c.sn;
    tq::ss[3] = c.ss;
    EXPECT_EQ(tq::NoteRight(3), c.first);
    EXPECT_EQ(tq::SecondRight(3), c.second);
    EXPECT_EQ(tq::IntervalRight(3), c.interval);
  }
}

// The distances the check measures are those the F-numbers sound: every
// note at the same block, so the ratio of F-numbers is that of frequencies.
TEST_F(Quiz, PitchDistancesAreTheSemitonesBetweenTheNotesFNumbers) {
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b) {
      // An octave doubles the frequency and has twelve semitones, hence 12 * log2 of the ratio.
      // Notes 4 and 7 have F-numbers 432 and 514, which gives 3.01.
      const double semitones = 12 * std::log2(static_cast<double>(tq::Notes[a]) / tq::Notes[b]);
      SCOPED_TRACE(testing::Message() << "notes " << a << " and " << b << ": " << semitones << " semitones");
      // The loops visit both orders of a pair, so the sign is dropped before comparing. The
      // tolerance of 0.1 takes up the rounding of the F-numbers to whole numbers.
      EXPECT_NEAR(std::fabs(semitones), platform::pitch_distance(a, b), 0.1);
    }
}

// ---- answers and position ------------------------------------------------

TEST_F(Quiz, KeysAreStoredAtThePositionAndOutliveTheExercise) {
  // ChooseKey1 writes to the position in list and returns the answer it replaces: no answer at
  // first, then 7 when 5 takes its place.
  tq::list = 2;
  EXPECT_EQ(tq::ChooseKey1(7), tq::kNoAnswer);
  EXPECT_EQ(tq::ChooseKey1(5), 7);
  EXPECT_EQ(tq::sn[2], 5);

  // last tells the kind of exercise: 0 for notes, 1 for intervals. ChooseKey2 stores its key only
  // when it is 1.
  tq::last = 0;
  EXPECT_EQ(tq::ChooseKey2(4), tq::kNoAnswer);
  EXPECT_EQ(tq::ss[2], tq::kNoAnswer) << "keyboard 2 is inactive in a note exercise";
  tq::last = 1;
  tq::ChooseKey2(4);
  EXPECT_EQ(tq::ss[2], 4);

  // Generating draws new notes but leaves sn and ss alone. Taking the answers back is a separate
  // step, ClearAnswers.
  dos::srand(3);
  tq::GenerateNotes();
  tq::GenerateIntervals();
  EXPECT_EQ(tq::sn[2], 5);
  EXPECT_EQ(tq::ss[2], 4);
  EXPECT_EQ(tq::sn[1], tq::kNoAnswer);
}

struct MoveCase {
  // list counts from 0, so its last valid value is count - 1: with a count of 8, a move right from
  // 7 stays at 7.
  int16_t count, list;
  bool right;
  int16_t after;
};
std::ostream& operator<<(std::ostream& os, const MoveCase& c) {
  return os << "count " << c.count << " list " << c.list << (c.right ? " >>" : " <<");
}

TEST_F(Quiz, MovesStopAtBothEnds) {
  const MoveCase cases[] = {
      {8, 0, false, 0}, {8, 3, false, 2}, {8, 3, true, 4}, {8, 7, true, 7}, {1, 0, true, 0}, {1, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    tq::num_lists = c.count;
    tq::list = c.list;
    const bool moved = c.right ? tq::MoveRight() : tq::MoveLeft();
    EXPECT_EQ(tq::list, c.after);
    // The return value tells whether the position changed, so a move stopped at either end must
    // report false.
    EXPECT_EQ(moved, c.after != c.list);
  }
}

// ---- the count change ------------------------------------------------------

struct CountCase {
  const char* typed;
  int16_t old_count, list;
  int16_t count;
  const char* shown;
  int16_t list_after;
  bool locks;
  bool rewritten;   // the field shows a corrected count
};
std::ostream& operator<<(std::ostream& os, const CountCase& c) {
  return os << "typed \"" << c.typed << "\" with count " << c.old_count << " at list " << c.list;
}

// The typed value is held to 1..18, and the position is pulled back when it lies past the new end:
// count 5 at list 9 gives list 4. The lock depends on the count that results, so "99" with a count
// of 18 rewrites the field but locks nothing. A trailing blank is dropped, or "7 " would read as
// 54 and become 18; a leading one stays, so " 7" reads as -153 and becomes 1.
TEST_F(Quiz, CountChangeBoundsTheCountAndLocksWhenItChanged) {
  const CountCase cases[] = {
      {"25", 8, 0, 18, "18", 0, true, true},
      {"99", 18, 0, 18, "18", 0, false, true},   // corrected to the count it had: nothing to lock
      {"5", 18, 9, 5, "5", 4, true, false},
      {"8", 8, 3, 8, "8", 3, false, false},
      {"08", 8, 7, 8, "08", 7, false, false},
      {"7 ", 8, 7, 7, "7", 6, true, false},   // the trailing blank is dropped first
      {"1", 8, 0, 1, "1", 0, true, false},
      {"0", 8, 5, 1, "1", 0, true, true},   // below 1: one position
      {"", 8, 0, 1, "1", 0, true, true},
      {"-3", 8, 0, 1, "1", 0, true, true},
      {" 7", 8, 0, 1, "1", 0, true, true},
      {"\x9F", 1, 0, 1, "1", 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    // Assigning a new value zeroes the counters in place. The object keeps its address, so the
    // pointer given to the model in SetUp still holds.
    view_ = RecordingView{};
    std::strcpy(tq::List_X, c.typed);
    tq::num_lists = c.old_count;
    tq::list = c.list;
    tq::CountChanged();
    EXPECT_EQ(tq::num_lists, c.count);
    EXPECT_STREQ(tq::List_X, c.shown);
    EXPECT_EQ(tq::list, c.list_after);
    EXPECT_EQ(view_.position_redraws, c.list_after != c.list ? 1 : 0);
    EXPECT_EQ(view_.locks, c.locks ? 1 : 0);
    EXPECT_EQ(view_.count_redraws, c.rewritten ? 1 : 0);
  }
}

// ---- the note length --------------------------------------------------------

struct LengthCase {
  const char* typed;
  bool trim;
  int32_t wait;
  const char* shown;
};
std::ostream& operator<<(std::ostream& os, const LengthCase& c) {
  return os << "typed \"" << c.typed << "\"" << (c.trim ? " trimmed" : "");
}

// Without trimming, the blank counts as a digit: "12 " reads as 12*10 - 16 = 104 and is accepted.
// "-" reads as -3, below 1, so the earlier length stays in force and its text goes back into the
// field.
TEST_F(Quiz, NoteLengthBelowOneMillisecondKeepsTheLengthBefore) {
  const LengthCase cases[] = {
      {"400", true, 400, "400"},  {"1", true, 1, "1"},        {"9999", true, 9999, "9999"}, {"12 ", true, 12, "12"},
      {"12 ", false, 104, "12 "}, {"0", true, 250, "250"},    {"", true, 250, "250"},       {"-5", true, 250, "250"},
      {"-", false, 250, "250"},   {"-999", true, 250, "250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    view_ = RecordingView{};
    // 250 is the length in force before the change. No accepted case uses it, which lets the
    // redraw check below tell a refused length by wait == 250; a new case that accepts 250 would
    // break that.
    tq::wait = 250;
    std::strcpy(tq::Miliseconds, c.typed);
    tq::ReadNoteLength(c.trim);
    EXPECT_EQ(tq::wait, c.wait);
    EXPECT_STREQ(tq::Miliseconds, c.shown);
    EXPECT_EQ(view_.length_redraws, c.wait == 250 ? 1 : 0) << "refused lengths are shown again";
  }
}

// ---- playback sequences -------------------------------------------------------

struct PlayCase {
  const char* name;
  int16_t count, list, last;
  void (*play)();
  // The chip operations in order: R is a reset, +0:432/4 a key-on of voice 0 with F-number 432 in
  // block 4, and -0 its key-off.
  const char* ops;
};
std::ostream& operator<<(std::ostream& os, const PlayCase& c) { return os << c.name; }

// Play and Play2 put resets around every position, while Repeat runs the whole exercise between
// one pair. Kam sounds 577 whatever the exercise holds. FirSec plays the two notes of the current
// position one after the other on voice 0, where the interval playbacks use voices 0 and 1
// together.
TEST_F(Quiz, PlaybackSequencesReachTheChipInTheirOrder) {
  const PlayCase cases[] = {
      {"Play", 2, 0, 0, tq::PlayNotes, "R V0 +0:432/4 -0 R R V0 +0:514/4 -0 R"},
      {"Play, count 1", 1, 0, 0, tq::PlayNotes, "R V0 +0:432/4 -0 R"},
      {"Play2", 2, 0, 1, tq::PlayIntervals, "R V0 +0:432/4 V1 +1:458/4 -0 -1 R R V0 +0:514/4 V1 +1:647/4 -0 -1 R"},
      {"Repeat, notes", 2, 0, 0, tq::RepeatExercise, "R V0 +0:432/4 -0 V0 +0:514/4 -0 R"},
      {"Repeat, intervals", 2, 0, 1, tq::RepeatExercise,
       "R V0 +0:432/4 V1 +1:458/4 -0 -1 V0 +0:514/4 V1 +1:647/4 -0 -1 R"},
      {"Kam", 2, 1, 1, tq::PlayKam, "R V0 +0:577/4 -0 R"},
      {"FirSec", 2, 1, 1, tq::PlayFirSec, "R V0 +0:514/4 -0 V0 +0:647/4 -0 R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    // Notes 4, 5, 7 and 11 have the F-numbers 432, 458, 514 and 647, all different, so the
    // expected strings show which array and position a sound came from.
    tq::note[0] = 4;
    tq::note2[0] = 5;
    tq::note[1] = 7;
    tq::note2[1] = 11;
    tq::num_lists = c.count;
    tq::list = c.list;
    tq::last = c.last;
    // Only the text of the field is set, not wait: a playback takes its length from what the field
    // shows.
    std::strcpy(tq::Miliseconds, "120");
    platform::headless::trace_ports(true);
    platform::headless::clear_port_trace();
    c.play();
    platform::headless::trace_ports(false);
    const auto ops = apptest::FmOps();
    EXPECT_EQ(apptest::Describe(ops), c.ops);
    // Each key-off follows the last key-on before it by the note length and
    // no more than a few register writes.
    uint64_t on = 0;
    // An interval has two key-ons, and the later one replaces the earlier in on. The first key-off
    // is then measured and clears on, so the second key-off of the pair is passed over.
    for (const auto& op : ops) {
      if (op.kind == apptest::FmOp::On) on = op.t_ns;
      if (op.kind == apptest::FmOp::Off && on) {
        EXPECT_GE(op.t_ns - on, 120'000'000u);
        EXPECT_LE(op.t_ns - on, 120'100'000u);
        on = 0;
      }
    }
  }
}

// The answers as given, as Repeat plays the exercise: a rest where none is
// given, keyboard 2 only in an interval exercise.
struct AnswerCase {
  const char* name;
  int16_t last;
  int16_t sn[2], ss[2];
  const char* ops;
  int rests;   // positions with nothing to play
};
std::ostream& operator<<(std::ostream& os, const AnswerCase& c) { return os << c.name; }

// An answer is turned back into a note by taking one off: key 8 is note 7, F-number 514. Keyboard
// 2 keeps voice 1 even when keyboard 1 has no answer, so ss = 12 alone gives +1:647.
TEST_F(Quiz, PlayAnswersPlaysWhatWasAnswered) {
  constexpr int16_t kNo = tq::kNoAnswer;
  const AnswerCase cases[] = {
      {"notes, both", 0, {8, 5}, {kNo, kNo}, "R V0 +0:514/4 -0 V0 +0:432/4 -0 R", 0},
      {"notes, keyboard 2 ignored", 0, {8, kNo}, {3, 3}, "R V0 +0:514/4 -0 R", 1},
      {"intervals", 1, {5, kNo}, {6, 12}, "R V0 +0:432/4 V1 +1:458/4 -0 -1 V1 +1:647/4 -1 R", 0},
      {"intervals, nothing", 1, {kNo, kNo}, {kNo, kNo}, "R R", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    tq::num_lists = 2;
    tq::last = c.last;
    for (int i = 0; i < 2; ++i) {
      tq::sn[i] = c.sn[i];
      tq::ss[i] = c.ss[i];
    }
    std::strcpy(tq::Miliseconds, "120");
    platform::headless::trace_ports(true);
    platform::headless::clear_port_trace();
    const uint64_t start = platform::now_ns();
    tq::PlayAnswers();
    const uint64_t took = platform::now_ns() - start;
    platform::headless::trace_ports(false);
    EXPECT_EQ(apptest::Describe(apptest::FmOps()), c.ops);
    EXPECT_GE(took, 2 * 120'000'000u) << "every position, a rest too, takes the note length";
    EXPECT_LE(took, 2 * 120'000'000u + 20'000'000u) << "and the resets' register writes";
  }
}

TEST_F(Quiz, ClearAnswersTakesEveryAnswerBack) {
  for (int i = 0; i < tq::kMaxNotes; ++i) {
    // All positions get a valid key, not just the counted ones, because ClearAnswers must empty
    // the arrays to their end.
    tq::sn[i] = static_cast<int16_t>(i % 12 + 1);
    tq::ss[i] = 3;
  }
  tq::list = 7;
  tq::ClearAnswers();
  EXPECT_EQ(tq::list, 0);
  for (int i = 0; i < tq::kMaxNotes; ++i) {
    EXPECT_EQ(tq::sn[i], tq::kNoAnswer) << i;
    EXPECT_EQ(tq::ss[i], tq::kNoAnswer) << i;
  }
}

TEST_F(Quiz, NewExercisesSetTheMode) {
  std::strcpy(tq::Miliseconds, "5");
  tq::num_lists = 1;
  // Intervals come first, so that PlayNotes finds last at 1 and has to set it back to 0.
  tq::PlayIntervals();
  EXPECT_EQ(tq::last, 1);
  tq::PlayNotes();
  EXPECT_EQ(tq::last, 0);
}

// ---- sound ----------------------------------------------------------------------

constexpr double kRate = platform::sound::kSampleRate;

// The FM chip's formula, F-number * sample rate / 2^(20 - block), for block 4, in which these
// notes are played. F-number 577 comes to about 437.7 Hz.
double Pitch(double fnum) { return fnum * kRate / 65536.0; }

// Turns a trace time into an index into the rendered sound. This needs both to start at the same
// zero, which the machine reset in SetUp provides.
std::size_t SampleAt(uint64_t t_ns) { return static_cast<std::size_t>(t_ns * kRate / 1e9); }

// Amplitude of frequency f in samples [from, to), Hann-windowed.
double Tone(const std::vector<int16_t>& s, std::size_t from, std::size_t to, double f) {
  // Correlates the samples with a cosine and a sine of frequency f; the hypotenuse of the two sums
  // doesn't depend on the tone's phase. The window fades both ends to zero, so a strong
  // neighbouring tone leaks less into the result.
  double re = 0, im = 0, wsum = 0;
  const double n = static_cast<double>(to - from);
  for (std::size_t i = from; i < to && i < s.size(); ++i) {
    const double k = static_cast<double>(i - from);
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * k / n);
    const double ph = 2 * M_PI * f * k / kRate;
    re += w * s[i] * std::cos(ph);
    im += w * s[i] * std::sin(ph);
    wsum += w;
  }
  // Twice the sum over the window's weight gives a steady sine its own amplitude, whatever the
  // length of the stretch. A stretch with no samples gives 0 instead of a division by zero.
  return wsum > 0 ? 2 * std::hypot(re, im) / wsum : 0;
}

// The strongest frequency between lo and hi Hz, in steps of 0.05 Hz.
double Peak(const std::vector<int16_t>& s, std::size_t from, std::size_t to, double lo, double hi) {
  // Amplitudes are never negative, so starting at -1 makes the first frequency count. Of equal
  // peaks the lowest is kept.
  double best = lo, best_a = -1;
  for (double f = lo; f <= hi; f += 0.05) {
    const double a = Tone(s, from, to, f);
    if (a > best_a) best_a = a, best = f;
  }
  return best;
}

class QuizSound : public Quiz {
 protected:
  // Plays with the port trace on and returns the key-on and key-off times.
  std::vector<apptest::FmOp> Run(void (*play)()) {
    platform::headless::trace_ports(true);
    platform::headless::clear_port_trace();
    play();
    // Lets the machine run on after the playback, so the rendered sound also holds the stretch
    // after the last key-off that a test looks at for silence.
    dos::delay(200);
    platform::headless::trace_ports(false);
    return apptest::FmOps();
  }
};

TEST_F(QuizSound, KamSoundsTheReferenceAForTheNoteLength) {
  std::strcpy(tq::Miliseconds, "400");
  const auto ops = Run(tq::PlayKam);
  uint64_t on = 0, off = 0;
  for (const auto& op : ops) {
    if (op.kind == apptest::FmOp::On) on = op.t_ns;
    if (op.kind == apptest::FmOp::Off) off = op.t_ns;
  }
  ASSERT_GT(off, on);
  const auto s = platform::sound::rendered();
  // The silence check below reads up to 4000 samples past the key-off. Tone would quietly shorten
  // a stretch that runs past the end, so the length is made sure of first.
  ASSERT_GE(s.size(), SampleAt(off) + 4000);
  const std::size_t a = SampleAt(on), b = SampleAt(off);
  // The margins of 2000 and 500 samples keep the attack and the key-off out of the measurement.
  // The 0.2 percent allowed below is about 0.9 Hz.
  const double pitch = Peak(s, a + 2000, b - 500, 420, 455);
  EXPECT_NEAR(pitch, 437.7, 437.7 * 0.002);
  EXPECT_NEAR(pitch, Pitch(577), 1.0);
  // Sounding from key-on to key-off, and gone after the reset that follows.
  const double level = Tone(s, a + 200, a + 1200, Pitch(577));
  EXPECT_GT(level, 300);
  // Late in the note its second harmonic leads: the fundamental fades as
  // the modulator, its key scaling set, decays.
  EXPECT_GT(Tone(s, b - 1200, b - 200, 2 * Pitch(577)), level / 4);
  // Measured from 2000 samples after the key-off, which leaves the reset time to take effect.
  EXPECT_LT(Tone(s, b + 2000, b + 4000, Pitch(577)), level / 20);
}

TEST_F(QuizSound, AnIntervalSoundsBothNotesTogether) {
  tq::num_lists = 1;
  tq::note[0] = 1;    // C#4
  tq::note2[0] = 4;   // E4
  std::strcpy(tq::Miliseconds, "300");
  tq::last = 1;
  const auto ops = Run(tq::RepeatExercise);
  uint64_t on = 0;
  for (const auto& op : ops)
    if (op.kind == apptest::FmOp::On) on = op.t_ns;   // the second key-on
  const auto s = platform::sound::rendered();
  // Starts once both voices sound and have passed their attack. 8000 samples fit well inside a 300
  // ms note, which is about 14,900.
  const std::size_t a = SampleAt(on) + 1000, b = a + 8000;
  const double low = Tone(s, a, b, Pitch(363)), high = Tone(s, a, b, Pitch(432));
  // F-number 514 belongs to note 7, which is not played. Its level shows how much the measurement
  // picks up without a tone there, and both notes must stand well above it.
  const double absent = Tone(s, a, b, Pitch(514));
  EXPECT_GT(low, 200);
  EXPECT_GT(high, 200);
  EXPECT_GT(low, 8 * absent);
  EXPECT_GT(high, 8 * absent);
}

// The exercise is set at the last of three positions, so the test also shows that FirSec follows
// list. Notes 1 and 4 have the F-numbers 363 and 432.
TEST_F(QuizSound, FirSecPlaysTheSmallerNoteFirstThenTheOther) {
  tq::num_lists = 3;
  tq::list = 2;
  tq::note[2] = 1;
  tq::note2[2] = 4;
  tq::last = 1;
  std::strcpy(tq::Miliseconds, "300");
  const auto ops = Run(tq::PlayFirSec);
  std::vector<uint64_t> ons;
  for (const auto& op : ops)
    if (op.kind == apptest::FmOp::On) ons.push_back(op.t_ns);
  // Stops the test here if a key-on is absent, since ons[1] is read below.
  ASSERT_EQ(ons.size(), 2u);
  const auto s = platform::sound::rendered();
  const std::size_t a = SampleAt(ons[0]) + 1500, b = SampleAt(ons[1]) + 1500;
  const double first_low = Tone(s, a, a + 8000, Pitch(363)), first_high = Tone(s, a, a + 8000, Pitch(432));
  const double then_low = Tone(s, b, b + 8000, Pitch(363)), then_high = Tone(s, b, b + 8000, Pitch(432));
  // The two notes are compared within the same stretch, so the check doesn't depend on how loud
  // the voice is overall.
  EXPECT_GT(first_low, 4 * first_high);
  EXPECT_GT(then_high, 4 * then_low);
  // The second note starts one note length after the first, with at most a millisecond between
  // them for the register writes.
  EXPECT_NEAR(static_cast<double>(ons[1] - ons[0]) / 1e6, 300.0, 1.0);
}

}   // namespace
