// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of a history: per kind the exercises, positions and share right
// over the last 7 and 30 days and all time; the share right per note count
// and per note length; and what was answered for what was played.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "history/record.h"

namespace history {

struct Share {
  int64_t exercises = 0, positions = 0, right = 0;
};

enum Period { Last7Days, Last30Days, AllTime, PeriodCount };

// Answers in a confusion table: note numbers (or interval sizes 0..11) and
// one column for no answer (or, for intervals, one that is not a size 0..11).
inline constexpr int kAnswerColumns = 13;
inline constexpr int kOtherAnswer = 12;

struct KindStats {
  std::array<Share, PeriodCount> period{};
  std::array<Share, PeriodCount> learning{};   // of those, the ones checked in the learning mode
  Share notes_right{};                      // intervals: the single notes right (of 2 per position)
  std::map<int, Share> by_count, by_length;
  // notes: [played note][answered note]; intervals: [played size - 1][answered size]
  std::vector<std::array<int64_t, kAnswerColumns>> confusion;
};

struct Stats {
  int64_t exercises = 0;
  std::array<KindStats, kKinds> kind;
};

// now: seconds since 1970; an exercise counts in the last N days when it
// was checked less than N * 24 hours before now (and not after it).
Stats Compute(const std::vector<Exercise>& history, int64_t now);

struct Confused {
  int played, answered;   // note numbers, or interval sizes (answered may be kOtherAnswer)
  int64_t times;
};
// Pairs with played != answered, most often first (then in table order).
std::vector<Confused> MostConfused(Kind kind, const KindStats& k);

// "До" .. "Си" (or the catalog's names, or letters when the keys show
// letters), UTF-8.
std::string NoteName(int note);

// Plain text, no line wider than 80 columns.
std::string FormatText(const Stats& s);
// One table: section,kind,key,answered,exercises,positions,right,share.
std::string FormatCsv(const Stats& s);

}   // namespace history
