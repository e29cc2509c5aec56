// SPDX-License-Identifier: GPL-2.0-or-later
#include "learning_start.h"

#include <utility>

#include "history/learning.h"

namespace history {

// Builds a learning mode from the answers read from the history and the week returned with them;
// the caller owns it.
std::unique_ptr<learn::LearningMode> MakeLearningMode(const Options& options, int64_t now, std::FILE* messages) {
  LearningAnswers a = ReadLearningAnswers(options, now, messages);
  return std::make_unique<learn::LearningMode>(std::move(a.lean_on), a.week);
}

}   // namespace history
