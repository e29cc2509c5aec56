// SPDX-License-Identifier: GPL-2.0-or-later
// The learning mode started from the history: the same exercises from the
// same history and seed, and a session in the learning mode recorded as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_recording.h"
#include "dosrt.h"
#include "history/recorder.h"
#include "history/store.h"
#include "history_kit.h"
#include "learning_hook.h"
#include "learning_start.h"
#include "mouse_1.h"
#include "quiz.h"
#include "support/files.h"
#include "support/scripted_run.h"

using history::Exercise;
using history::Store;
using historytest::Notes;
using testkit::ScratchFolder;

namespace {

constexpr int64_t kNow = 1'750'000'000;
constexpr int64_t kDay = 86'400;

// The notes a run's first exercise draws with this history and seed.
std::vector<int16_t> FirstExercise(const std::string& path, uint32_t seed) {
  history::Options o;
  o.path = path;
  const auto mode = history::MakeLearningMode(o, kNow, nullptr);
  tonquiz::ResetQuiz();
  tonquiz::num_lists = 18;
  tonquiz::SetLearningHook(mode.get());
  dos::srand(seed);
  tonquiz::GenerateNotes();
  tonquiz::SetLearningHook(nullptr);
  return std::vector<int16_t>(tonquiz::note, tonquiz::note + 18);
}

TEST(LearningHistory, TheSameHistoryAndSeedGiveTheSameExercises) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  {
    history::Recorder r(path, false, nullptr);
    // Ми missed 30 times: the weighted draw differs from the plain one.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(r.Record(Notes(kNow - kDay, 400, {4, 4, 4}, {5, 5, 5})));
  }
  const std::vector<int16_t> a = FirstExercise(path, 1234);
  EXPECT_EQ(FirstExercise(path, 1234), a);
  EXPECT_NE(FirstExercise(path, 1235), a);
  EXPECT_NE(FirstExercise(dir / "none.sqlite", 1234), a) << "without the history the draw is plain";
  // Without a history the draw is the plain one: the same notes for the same seed.
  tonquiz::ResetQuiz();
  tonquiz::num_lists = 18;
  dos::srand(1234);
  tonquiz::GenerateNotes();
  const std::vector<int16_t> plain(tonquiz::note, tonquiz::note + 18);
  EXPECT_EQ(FirstExercise(dir / "none.sqlite", 1234), plain);
}

// A session in the learning mode with the history attached: the exercise
// checked is recorded as made in the learning mode.
TEST(LearningHistory, ASessionInTheLearningModeIsRecordedAsSuch) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  history::Recorder recorder(path, false, nullptr);
  history::CheckRecording recording(recorder);
  learn::LearningMode mode({}, {});
  tonquiz::SetLearningHook(&mode);
  testkit::ScriptedRun s;
  using namespace testkit::main_screen;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); });
  s.Then([] { ClickOn(kCheck); }, {}, [] { return M != nullptr && M->mouse_state == 0; });
  s.Then([] { testkit::Type("q"); });
  EXPECT_EQ(s.Run(), 0);
  tonquiz::SetLearningHook(nullptr);
  recording.Finish();   // the writer thread's queue written
  Store::Opened o = Store::OpenForReading(path);
  ASSERT_EQ(o.status, Store::Status::Ok) << o.message;
  std::vector<Exercise> read;
  int skipped = 0;
  std::string error;
  ASSERT_TRUE(o.store->ReadAll(read, skipped, error)) << error;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].learning);
  EXPECT_EQ(read[0].count, 8);
}

}   // namespace
