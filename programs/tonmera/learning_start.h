// SPDX-License-Identifier: GPL-2.0-or-later
// The learning mode of a session, leaning on the history's answers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "history/cli.h"
#include "learn/mode.h"

namespace history {

// The learning mode for a session: with the history's answers unless it is
// off, missing or unreadable (then the plain draw; see ReadLearningAnswers).
std::unique_ptr<learn::LearningMode> MakeLearningMode(const Options& options, int64_t now,
                                                      std::FILE* messages = stderr);

}   // namespace history
