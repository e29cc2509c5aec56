// SPDX-License-Identifier: GPL-2.0-or-later
// The history as the learning mode reads it: the answers of the last days,
// the weights --stats prints, and the figures and chart that tell the modes
// apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/chart.h"
#include "history/cli.h"
#include "history/learning.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"
#include "history_kit.h"
#include "support/files.h"

using history::Exercise;
using history::Store;
using historytest::Intervals;
using historytest::Notes;
using testkit::ScratchFolder;

namespace {

// Feeds one made-up history to the code behind the learning mode and checks what comes out.
// Sample() builds that history anew for each call, and the tests pass it to the selection of
// recent answers, the weights, the figures and the chart. Times count back from kNow, not from the
// system clock, so the period limits fall on the same exercises in every run. Two tests also clear
// the learning flag on the same records and check what that alone changes.
constexpr int64_t kNow = 1'750'000'000;
constexpr int64_t kDay = 86'400;

// Takes its own copy and sets only the flag; Notes and Intervals do not touch it, so an unwrapped
// exercise is a plain one.
Exercise Learned(Exercise e) {
  e.learning = true;
  return e;
}

// Ми missed this week, Соль missed 40 days ago (too old to count).
std::vector<Exercise> Sample() {
  return {
      Notes(kNow - 40 * kDay, 400, {7, 7, 7}, {6, 6, 6}),
      Notes(kNow - 2 * kDay, 400, {0, 4, 4}, {0, 5, 5}),
      Learned(Notes(kNow - 1 * kDay, 400, {4, 2}, {5, 2})),
      Learned(Intervals(kNow - 1 * kDay, 400, {{0, 4, 0, 5}, {2, 9, 2, 9}})),
  };
}

TEST(LearningHistory, TheAnswersOfTheLastDays) {
  const std::vector<learn::Answered> month = history::AnswersOfLastDays(Sample(), kNow, 30);
  // Positions come out one by one in the order of the history: 0 to 2 from the plain notes, 3 and
  // 4 from the learned notes, 5 and 6 from the intervals. The indexes below rest on this.
  ASSERT_EQ(month.size(), 3u + 2u + 2u) << "the exercise of 40 days ago is left out";
  EXPECT_FALSE(month[0].intervals);
  EXPECT_EQ(month[1].played, 4);
  EXPECT_EQ(month[1].answered, 5);
  EXPECT_TRUE(month[5].intervals);
  EXPECT_EQ(month[5].played2, 4);
  EXPECT_EQ(month[5].answered2, 5);
  // Two exercises lie exactly one day back, so they sit on the limit itself and must drop out.
  EXPECT_EQ(history::AnswersOfLastDays(Sample(), kNow, 1).size(), 0u) << "a day is 24 hours back, not including it";
  // Seen from three days earlier, three exercises lie ahead and the remaining one is 37 days old.
  EXPECT_EQ(history::AnswersOfLastDays(Sample(), kNow - 3 * kDay, 30).size(), 0u) << "nothing after now";
}

TEST(LearningHistory, WeightsAsStatsPrintsThem) {
  const learn::Weights w = learn::WeightsFrom(history::AnswersOfLastDays(Sample(), kNow, 30));
  const std::string text = history::FormatWeightsText(w);
  const auto lines = historytest::Lines(text);
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines[0], "What learning mode practises next (times the plain draw's share):");
  for (const std::string& line : lines) EXPECT_LE(historytest::Columns(line), 80u) << line;
  // Ми, missed three times of three, and Фа, named for it three times, come most.
  char mi[16], fa[16];
  // A plain draw gives each of the 12 notes a share of 1/12, so the weight times 12 is the printed
  // factor.
  std::snprintf(mi, sizeof mi, "Ми %.2f", w.note[4] * 12);
  std::snprintf(fa, sizeof fa, "До %.2f", w.note[0] * 12);
  EXPECT_NE(lines[1].find(mi), std::string::npos) << text;
  EXPECT_NE(lines[1].find(fa), std::string::npos) << text;
  for (int n = 0; n < 12; ++n) {
    // Фа may weigh as much as Ми, so it is left out of the strict comparison.
    if (n != 4 && n != 5) {
      EXPECT_GT(w.note[4], w.note[n]) << n;
    }
  }
  EXPECT_NE(lines[3].find("  intervals  м2 "), std::string::npos) << text;
  const std::string csv = history::FormatWeightsCsv(w);
  EXPECT_EQ(historytest::Lines(csv).size(), 12u + 11u);
  // Skips the name and its space, five bytes in UTF-8, so that the CSV must carry the same rounded
  // number as the text.
  EXPECT_NE(csv.find(std::string("learning,notes,Ми,,,,,") + (mi + std::string("Ми ").size()) + "\n"),
            std::string::npos)
      << csv;
}

TEST(LearningHistory, FiguresAndCsvTellTheModesApart) {
  const history::Stats s = history::Compute(Sample(), kNow);
  EXPECT_EQ(s.kind[0].learning[history::AllTime].exercises, 1);
  EXPECT_EQ(s.kind[0].learning[history::AllTime].positions, 2);
  EXPECT_EQ(s.kind[0].learning[history::AllTime].right, 1);
  EXPECT_EQ(s.kind[1].learning[history::Last7Days].exercises, 1);
  // Learned exercises count in the general figures too: two plain ones and one learned.
  EXPECT_EQ(s.kind[0].period[history::AllTime].exercises, 3);
  const std::string text = history::FormatText(s);
  EXPECT_NE(text.find("  learning mode: exerc.               1              1              1"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  learning mode: right            50.0%          50.0%          50.0%"), std::string::npos)
      << text;
  const std::string csv = history::FormatCsv(s);
  EXPECT_NE(csv.find("period, learning mode,notes,all time,,1,2,1,0.5000\n"), std::string::npos) << csv;
  // Without learning-mode exercises nothing of it is shown.
  std::vector<Exercise> plain = Sample();
  for (Exercise& e : plain) e.learning = false;
  EXPECT_EQ(history::FormatText(history::Compute(plain, kNow)).find("learning"), std::string::npos);
  EXPECT_EQ(history::FormatCsv(history::Compute(plain, kNow)).find("learning"), std::string::npos);
}

TEST(LearningHistory, TheChartMarksLearningDays) {
  ScratchFolder dir;
  std::string error;
  ASSERT_TRUE(history::DrawChart(Sample(), dir / "c.svg", error)) << error;
  std::vector<Exercise> plain = Sample();
  for (Exercise& e : plain) e.learning = false;
  ASSERT_TRUE(history::DrawChart(plain, dir / "p.svg", error)) << error;
  ASSERT_TRUE(history::DrawChart(Sample(), dir / "c.png", error)) << error;
  ASSERT_TRUE(history::DrawChart(plain, dir / "p.png", error)) << error;
  // Both charts hold the same answers, so the flag is what should tell them apart.
  EXPECT_NE(testkit::ReadFile(dir / "c.svg"), testkit::ReadFile(dir / "p.svg"));
  EXPECT_NE(testkit::ReadFile(dir / "c.png"), testkit::ReadFile(dir / "p.png"));
}

}   // namespace
