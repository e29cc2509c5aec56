// SPDX-License-Identifier: GPL-2.0-or-later
// Whole headless sessions with the history attached: what is checked is
// recorded and read back by the statistics, the screen is the same as
// without it, and a history that cannot be written is mentioned once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "history/check_recording.h"
#include "history/cli.h"
#include "history/recorder.h"
#include "history/store.h"
#include "history_kit.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "quiz.h"
#include "support/session.h"

namespace hl = platform::headless;
namespace tq = tonquiz;
using history::Exercise;
using testkit::ScratchFolder;
using testkit::Session;

namespace {

using namespace testkit::main_screen;

void SetCount(const char* count) {
  testkit::MoveTo(kList.x + 30, (kList.y + kList.y1) / 2);
  testkit::Press();
  testkit::Release();
  // The backspaces remove the old number first, as the digits would otherwise be added to it. The
  // return confirms the entry.
  testkit::Type(std::string("\b\b\b\b") + count + "\r");
  testkit::Park();
}
// The pointer is tested first so that the condition can be evaluated while it is still null.
bool CheckWindowOpen() { return M != nullptr && M->mouse_state == 0; }

// The stream was just written to, so it has to be flushed and repositioned before reading. It is
// left at its end and stays open for the caller to close.
std::string ReadAllOf(std::FILE* fp) {
  std::fflush(fp);
  std::rewind(fp);
  std::string all;
  char b[4096];
  for (size_t n; (n = std::fread(b, 1, sizeof b, fp)) > 0;) all.append(b, n);
  return all;
}

// Three notes: the first right, the second wrong, the third unanswered;
// then three intervals: the first both right, the second with a wrong first
// note only, the third unanswered.
// at_check runs while each check window is open.
void TwoExercises(Session& s, const std::function<void()>& at_check = {}) {
  // Captures a copy: the phases run later, inside Run, when this function's parameter is gone. The
  // inner test allows for the empty default.
  auto grab = [at_check] {
    if (at_check) at_check();
  };
  // Each Then adds one phase, ten in all by the end of this function, and the tests compare
  // phases_done with that number. Adding or removing a phase here means changing them too.
  s.Then(testkit::PastTitle).Then([] { SetCount("3"); }).Then([] { ClickOn(kPlay); });
  s.Then([] {
    // Notes run from 0 to 11 and keys from 1, hence the added 1.
    ClickOn(Key(1, tq::note[0] + 1));
    ClickOn(kRight);
    // A semitone too high, wrapped within the octave: note 4 is answered with key 6, and note 11
    // with key 1. The result can never be the right key.
    ClickOn(Key(1, (tq::note[1] + 1) % 12 + 1));
  });
  // The third argument is the condition that ties grab to the open check window, so the model and
  // the screen are captured while the answers are on show.
  s.Then([] { ClickOn(kCheck); }, grab, CheckWindowOpen);
  s.Then([] { testkit::Type(" "); });
  s.Then([] { ClickOn(kPlay2); });
  s.Then([] {
    ClickOn(kLeft);   // a new exercise keeps the position
    ClickOn(Key(1, tq::note[0] + 1));
    ClickOn(Key(2, tq::note2[0] + 1));
    ClickOn(kRight);
    // Only the first note of this interval is answered, and wrongly. The second is left empty, so
    // the position holds no right note.
    ClickOn(Key(1, (tq::note[1] + 1) % 12 + 1));
  });
  s.Then([] { ClickOn(kCheck); }, grab, CheckWindowOpen);
  s.Then([] { testkit::Type(" "); });
}

TEST(Session, CheckedExercisesAreRecordedAndReadBackByTheStatistics) {
  ScratchFolder dir;
  const std::string path = dir / "history.sqlite";
  history::Recorder recorder(path, false, stderr);
  std::vector<Exercise> seen;
  {
    // Declared before the session, so it is destroyed after it and stays attached for the whole
    // run.
    const history::CheckRecording recording(recorder);
    Session s;
    // What the model held at each check, for comparing the records with.
    TwoExercises(s, [&seen] {
      const tonquiz::CheckedExercise c{tq::last == 1, tq::num_lists, tq::wait, tq::note, tq::note2, tq::sn, tq::ss};
      // The time is given as 0, so these copies serve to compare the notes and not the moment of
      // the check.
      seen.push_back(history::FromCheck(c, 0));
    });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.phases_done(), 10u);
  }
  {
    history::Store::Opened o = history::Store::OpenForReading(path);
    ASSERT_EQ(o.status, history::Store::Status::Ok) << o.message;
    std::vector<Exercise> all;
    int skipped = 0;
    std::string error;
    ASSERT_TRUE(o.store->ReadAll(all, skipped, error)) << error;
    // Both sizes are checked fatally because the loop indexes the two lists side by side.
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(seen.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(all[i].kind, i == 0 ? history::Kind::Notes : history::Kind::Intervals);
      EXPECT_EQ(all[i].count, 3);
      EXPECT_EQ(all[i].length_ms, 400);
      for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(all[i].positions[p].played, seen[i].positions[p].played);
        EXPECT_EQ(all[i].positions[p].played2, seen[i].positions[p].played2);
      }
    }
    EXPECT_EQ(all[0].positions[0].answered, all[0].positions[0].played);
    // The wrong answer clicked in the session, counted here from 0: a played 11 must be stored as
    // 0.
    EXPECT_EQ(all[0].positions[1].answered, (all[0].positions[1].played + 1) % 12);
    EXPECT_EQ(all[0].positions[2].answered, history::kNone);
    EXPECT_EQ(all[1].positions[0].answered2, all[1].positions[0].played2);
    EXPECT_EQ(all[1].positions[2].answered2, history::kNone);
  }
  history::StatsOptions o;
  o.path = path;
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(history::run_stats(o, out, stderr), 0);
  const std::vector<std::string> lines = historytest::Lines(ReadAllOf(out));
  std::fclose(out);
  // One position of three is right in each exercise, giving 33.3%. The intervals hold six single
  // notes, of which two are right, so that share is 33.3% as well. Lines are compared whole, so
  // the spacing of the columns counts.
  const char* const expected[] = {
      "Tonmera history: 2 exercises checked",
      "  exercises                           1              1              1",
      "  positions                           3              3              3",
      "  right                           33.3%          33.3%          33.3%",
      "  interval right                  33.3%          33.3%          33.3%",
      "  single notes right                                            33.3%",
      "       3                     1   33.3%                       1   33.3%",
  };
  for (const char* want : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "no line \"" << want << "\"";
}

TEST(Session, TheScreenIsTheSameWithTheHistoryAsWithout) {
  ScratchFolder dir;
  std::vector<testkit::Screen> without, with;
  std::vector<int16_t> notes_without, notes_with;
  {
    Session s;
    TwoExercises(s, [&without] { without.push_back(testkit::screen()); });
    EXPECT_EQ(s.Run(), 0);
    // Copied out now because the second session puts its own notes in the same array.
    notes_without.assign(tq::note, tq::note + 3);
  }
  {
    history::Recorder recorder(dir / "history.sqlite", false, stderr);
    const history::CheckRecording recording(recorder);
    Session s;
    TwoExercises(s, [&with] { with.push_back(testkit::screen()); });
    EXPECT_EQ(s.Run(), 0);
    notes_with.assign(tq::note, tq::note + 3);
    // Without this, a recorder that had given up would let the screens match while proving nothing
    // about recording.
    EXPECT_FALSE(recorder.failed());
  }
  ASSERT_EQ(without.size(), 2u);
  ASSERT_EQ(with.size(), 2u);
  // Checked before the screens, since different exercises would make them differ for a reason
  // unrelated to the history.
  ASSERT_EQ(notes_with, notes_without) << "both runs play the same exercises";
  EXPECT_TRUE(with[0] == without[0]) << "the note check window";
  EXPECT_TRUE(with[1] == without[1]) << "the interval check window";
}

TEST(Session, AHistoryThatCannotBeWrittenIsMentionedOnceAndTheSessionGoesOn) {
  ScratchFolder dir;
  const std::string path = dir / "history.sqlite";
  {
    // A newer Tonmera's history: left alone.
    history::Recorder make(path, false, nullptr);
    ASSERT_TRUE(make.Record(historytest::Notes(1, 400, {1}, {1})));
  }
  // Raise the schema version by hand.
  {
    std::string bytes = testkit::read_file(path);
    // Guards the direct writes to bytes 60 to 63 below.
    ASSERT_GE(bytes.size(), 64u);
    // SQLite keeps the user version as a big-endian 32-bit number at offset 60 of the file header,
    // so these four bytes set it to 9.
    bytes[60] = 0, bytes[61] = 0, bytes[62] = 0, bytes[63] = 9;   // the header's user version
    testkit::write_file(path, bytes);
  }
  const std::string before = testkit::read_file(path);
  std::FILE* messages = std::tmpfile();
  {
    history::Recorder recorder(path, false, messages);
    const history::CheckRecording recording(recorder);
    Session s;
    TwoExercises(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.phases_done(), 10u) << "the session went on to its end";
    EXPECT_TRUE(recorder.failed());
  }
  const std::vector<std::string> lines = historytest::Lines(ReadAllOf(messages));
  std::fclose(messages);
  // Two exercises are checked in the session, so a message for each failed record would give two
  // lines.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("newer Tonmera"), std::string::npos) << lines[0];
  // The refused file must stay the same byte for byte.
  EXPECT_EQ(testkit::read_file(path), before);
}

}   // namespace
