// SPDX-License-Identifier: GPL-2.0-or-later
// The history as the learning mode reads it: the answers it leans its draw
// on, and its weights as --stats prints them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "history/cli.h"
#include "history/record.h"
#include "learn/weights.h"

namespace history {

inline constexpr int kLearningDays = 30;   // the draw leans on these
inline constexpr int kWeekDays = 7;        // the check window's share of the week

// The answers of the exercises checked in the last `days` days before now,
// counted as the statistics count them.
std::vector<learn::Answered> AnswersOfLastDays(const std::vector<Exercise>& history, int64_t now, int days);

// "What learning mode practises next": each note's and interval size's
// share of the draw as a multiple of the plain draw's. Text no wider than
// 80 columns; CSV rows of the statistics' table (section "learning").
std::string FormatWeightsText(const learn::Weights& w);
std::string FormatWeightsCsv(const learn::Weights& w);

// The answers the learning mode leans on for a session (the last
// kLearningDays) and shows the week of (the last kWeekDays): from the
// history unless it is off, missing or unreadable (then none, an unreadable
// file said in one line on messages; the file is never changed).
struct LearningAnswers {
  std::vector<learn::Answered> lean_on;
  std::vector<learn::Answered> week;
};
LearningAnswers ReadLearningAnswers(const Options& options, int64_t now, std::FILE* messages = stderr);

}   // namespace history
