// SPDX-License-Identifier: GPL-2.0-or-later
// The learning mode as the trainer's learning hook: draws with the weights of
// the answers it knows (the history's and this session's), reads the
// computer keyboard's answers and writes what sounded and the score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learn/weights.h"
#include "learning_hook.h"

namespace learn {

// Right as the check window scores a position: the note, or for an
// interval the size as the two answers sound (both given).
bool PositionRight(const Answered& a);

class LearningMode : public tonquiz::LearningHook {
 public:
  // last_30_days: the history's answers the draw leans on; last_7_days:
  // those the week's share starts from. Both may be empty (no history).
  LearningMode(std::vector<Answered> last_30_days, const std::vector<Answered>& last_7_days);

  int16_t DrawNote() override;
  void DrawInterval(int16_t& low, int16_t& high) override;
  const char* StatusLine() override;
  tonquiz::KeyAnswer MeaningOfKey(int byte, int scan) override;
  std::string PlayedNote(int16_t note) override;
  std::string PlayedInterval(int16_t note, int16_t note2) override;
  std::string Checked(const tonquiz::CheckedExercise& e) override;

  const Weights& CurrentWeights() const { return weights_; }

 private:
  std::vector<Answered> answers_;
  Weights weights_;
  int64_t week_right_ = 0, week_positions_ = 0;
};

// The answers of a checked exercise, position by position.
std::vector<Answered> AnswersOf(const tonquiz::CheckedExercise& e);

}   // namespace learn
