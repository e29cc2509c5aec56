// SPDX-License-Identifier: GPL-2.0-or-later
#include "learn/mode.h"

#include <utility>

#include "cp866.h"
#include "dosrt.h"
#include "keyboards.h"
#include "learn/keys.h"
#include "learn/notation.h"
#include "quiz.h"

namespace learn {

// Draws the learning mode's questions and tallies the answers: a draw picks notes by the current
// weights, and Checked turns the finished exercise into Answered records, judges each and adds
// them to the totals. Drawing sets fresh_ and Checked clears it, so an exercise counts once even
// if it is checked again before the next draw. The enlarged answers_ yields new weights_, which
// steer later draws.
bool PositionRight(const Answered& a) {
  if (!a.intervals) return a.answered == a.played;
  // An answer of -1 is no usable note, so an incomplete pair is wrong. Otherwise only the distance
  // is compared, and another pair the same distance apart is right.
  if (a.answered < 0 || a.answered2 < 0) return false;
  return SoundingDistance(a.answered, a.answered2) == SoundingDistance(a.played, a.played2);
}

std::vector<Answered> AnswersOf(const tonquiz::CheckedExercise& e) {
  // Keys count from 1 and notes from 0: key 1 becomes note 0, key 0 becomes -1.
  auto note = [](int16_t key) { return static_cast<int8_t>(key >= 1 && key <= kNotes ? key - 1 : -1); };
  std::vector<Answered> out;
  for (int i = 0; i < e.count && i < tonquiz::kMaxNotes; ++i) {
    Answered a;
    a.intervals = e.intervals;
    a.played = static_cast<int8_t>(e.note[i]);
    a.answered = note(e.sn[i]);
    if (e.intervals) {
      a.played2 = static_cast<int8_t>(e.note2[i]);
      a.answered2 = note(e.ss[i]);
    }
    out.push_back(a);
  }
  return out;
}

// The weights read answers_, not the moved-from parameter, so answers_ must be declared before
// weights_ in the class.
LearningMode::LearningMode(std::vector<Answered> last_30_days, const std::vector<Answered>& last_7_days)
    : answers_(std::move(last_30_days)), weights_(WeightsFrom(answers_)), status_(cp866::from_utf8(kKeysStatusLine)) {
  for (const Answered& a : last_7_days) {
    ++week_positions_;
    week_right_ += PositionRight(a);
  }
}

int16_t LearningMode::DrawNote() {
  fresh_ = true;
  return static_cast<int16_t>(learn::DrawNote(weights_, dos::rand()));
}

void LearningMode::DrawInterval(int16_t& low, int16_t& high) {
  fresh_ = true;
  // Separate statements fix which random number goes to which use; as call arguments their order
  // would be unspecified.
  const int r1 = dos::rand();
  const int r2 = dos::rand();
  int a = 0, b = 0;
  learn::DrawInterval(weights_, r1, r2, a, b);
  low = static_cast<int16_t>(a);
  high = static_cast<int16_t>(b);
}

tonquiz::KeyAnswer LearningMode::MeaningOfKey(int byte, int scan) {
  const KeyMeaning m = learn::MeaningOfKey(byte, scan);
  using K = tonquiz::KeyAnswer;
  switch (m.kind) {
    case KeyMeaning::Note: return {K::Key, static_cast<int16_t>(m.note + 1)};
    case KeyMeaning::NoAnswer: return {K::NoAnswer, 0};
    case KeyMeaning::Back: return {K::Back, 0};
    case KeyMeaning::Forward: return {K::Forward, 0};
    case KeyMeaning::Nothing: break;
  }
  return {};
}

std::string LearningMode::PlayedNote(int16_t note) {
  if (note < 0 || note >= kNotes) return "";
  return cp866::from_utf8("звучала ") + tonquiz::KeyLabel[note];
}

std::string LearningMode::PlayedInterval(int16_t note, int16_t note2) {
  const int d = SoundingDistance(note, note2);
  // Leaving here also keeps notes outside 0 to kNotes - 1 from indexing KeyLabel below.
  if (d < 0) return "";
  // The lower as it sounds first: До, at the top, comes last.
  const bool swap = SoundingPitch(note) > SoundingPitch(note2);
  const int16_t lower = swap ? note2 : note, upper = swap ? note : note2;
  return std::string(tonquiz::KeyLabel[lower]) + cp866::from_utf8(" и ") + tonquiz::KeyLabel[upper] + ": " +
         cp866::from_utf8(IntervalName(d));
}

std::string LearningMode::Checked(const tonquiz::CheckedExercise& e) {
  const std::vector<Answered> now = AnswersOf(e);
  int right = 0;
  for (const Answered& a : now) right += PositionRight(a);
  if (fresh_) {
    answers_.insert(answers_.end(), now.begin(), now.end());
    weights_ = WeightsFrom(answers_);
    week_right_ += right;
    week_positions_ += static_cast<int64_t>(now.size());
    fresh_ = false;
  }
  // Adding half the divisor rounds to the nearest percent: 2 right of 3 gives (200 + 1) / 3 = 67.
  const int64_t percent = week_positions_ > 0 ? (week_right_ * 100 + week_positions_ / 2) / week_positions_ : 0;
  return cp866::from_utf8("Верно " + std::to_string(right) + " из " + std::to_string(now.size()) +
                          ", за неделю верно " + std::to_string(percent) + "%");
}

}   // namespace learn
