// SPDX-License-Identifier: GPL-2.0-or-later
// Whole headless sessions with the history attached: what is checked is
// recorded and read back by the statistics, the screen is the same as
// without it, and a history that cannot be written is mentioned once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "check_recording.h"
#include "history/cli.h"
#include "history/recorder.h"
#include "history/store.h"
#include "history_kit.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "quiz.h"
#include "support/scripted_run.h"

namespace hl = platform::headless;
namespace tq = tonquiz;
using history::Exercise;
using testkit::ScratchFolder;
using testkit::ScriptedRun;

namespace {

using namespace testkit::main_screen;

// Clicks into the list field, 30 in from its left edge and halfway down, sends four backspaces so
// that up to four old characters go, then types the new count and Enter. The pointer is parked
// last.
void SetCount(const char* count) {
  testkit::MoveTo(kList.x + 30, (kList.y + kList.y1) / 2);
  testkit::Press();
  testkit::Release();
  testkit::Type(std::string("\b\b\b\b") + count + "\r");
  testkit::Park();
}
// Passed as the third argument of Then with the clicks on kCheck. M is tested for null before it
// is dereferenced, so this may be asked before there is one.
bool CheckWindowOpen() { return M != nullptr && M->mouse_state == 0; }

// Reads from the start whatever the position was. The flush comes first because a stream just
// written to must be flushed or repositioned before it is read. The file stays open; the callers
// close it.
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
void TwoExercises(ScriptedRun& s, const std::function<void()>& at_check = {}) {
  // Holds its own copy of at_check, because the phases run in s.Run(), after TwoExercises has
  // returned and its parameter is gone. The test is needed since calling an empty std::function
  // throws.
  auto grab = [at_check] {
    if (at_check) at_check();
  };
  // Three phases to get going, then answer, check and close; the interval exercise adds play,
  // answer, check and close. That makes 3 + 3 + 4 = 10, the number the tests expect from
  // PhasesDone().
  s.Then(testkit::PastTitle).Then([] { SetCount("3"); }).Then([] { ClickOn(kPlay); });
  s.Then([] {
    // The notes count from 0 and the keys from 1, hence the + 1.
    ClickOn(Key(1, tq::note[0] + 1));
    ClickOn(kRight);
    // The key one above the right one, wrapping within the twelve: for note 4 the right key is 5
    // and this gives 6; for note 11 it gives (11 + 1) % 12 + 1 = 1. It can never hit the right key
    // by chance.
    ClickOn(Key(1, (tq::note[1] + 1) % 12 + 1));
  });
  s.Then([] { ClickOn(kCheck); }, grab, CheckWindowOpen);
  s.Then([] { testkit::Type(" "); });
  s.Then([] { ClickOn(kPlay2); });
  s.Then([] {
    ClickOn(kLeft);   // a new exercise keeps the position
    ClickOn(Key(1, tq::note[0] + 1));
    ClickOn(Key(2, tq::note2[0] + 1));
    ClickOn(kRight);
    ClickOn(Key(1, (tq::note[1] + 1) % 12 + 1));
  });
  s.Then([] { ClickOn(kCheck); }, grab, CheckWindowOpen);
  s.Then([] { testkit::Type(" "); });
}

// Compares three views of the same two exercises: what the model held while each check window was
// open, what the store reads back, and what the statistics print.
TEST(Session, CheckedExercisesAreRecordedAndReadBackByTheStatistics) {
  ScratchFolder dir;
  const std::string path = dir / "history.sqlite";
  history::Recorder recorder(path, false, stderr);
  std::vector<Exercise> seen;
  {
    // Finish() is not called here: the recording ends with this block, before the file is opened
    // for reading below.
    const history::CheckRecording recording(recorder);
    ScriptedRun s;
    // What the model held at each check, for comparing the records with.
    TwoExercises(s, [&seen] {
      // The 0 does not matter to the test, since just the played notes of these copies are
      // compared.
      const tonquiz::CheckedExercise c = tq::CurrentExercise(true);
      seen.push_back(history::FromCheck(c, 0));
    });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.PhasesDone(), 10u);
  }
  {
    history::Store::Opened o = history::Store::OpenForReading(path);
    ASSERT_EQ(o.status, history::Store::Status::Ok) << o.message;
    std::vector<Exercise> all;
    int skipped = 0;
    std::string error;
    ASSERT_TRUE(o.store->ReadAll(all, skipped, error)) << error;
    ASSERT_EQ(all.size(), 2u);
    // Both sizes are asserted, not merely expected, because the loop below indexes both vectors.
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
    // The same step as in the script, without the + 1 of the keys: a played 11 must come back as
    // answered 0.
    EXPECT_EQ(all[0].positions[1].answered, (all[0].positions[1].played + 1) % 12);
    EXPECT_EQ(all[0].positions[2].answered, history::kNone);
    EXPECT_EQ(all[1].positions[0].answered2, all[1].positions[0].played2);
    EXPECT_EQ(all[1].positions[2].answered2, history::kNone);
  }
  history::StatsOptions o;
  o.path = path;
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(history::RunStats(o, out, stderr), 0);
  const std::vector<std::string> lines = historytest::Lines(ReadAllOf(out));
  std::fclose(out);
  // One position of three is right in both exercises, hence 33.3%. Counted by single notes the
  // interval exercise has two right, both in its first position, out of six, which is 33.3% again.
  const char* const expected[] = {
      "Tonmera history: 2 exercises checked",
      "  exercises                           1              1              1",
      "  positions                           3              3              3",
      "  right                           33.3%          33.3%          33.3%",
      "  interval right                  33.3%          33.3%          33.3%",
      "  single notes right                                            33.3%",
      "       3                     1   33.3%                       1   33.3%",
  };
  // A line must match in full, spacing included, but may stand anywhere in the output; order and
  // further lines are not checked.
  for (const char* want : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "no line \"" << want << "\"";
}

// Runs the same script twice in one process, first without a recorder and then with one, and
// compares the screens taken while the check windows were open.
TEST(Session, TheScreenIsTheSameWithTheHistoryAsWithout) {
  ScratchFolder dir;
  std::vector<testkit::Screen> without, with;
  std::vector<int16_t> notes_without, notes_with;
  {
    ScriptedRun s;
    TwoExercises(s, [&without] { without.push_back(testkit::ScreenNow()); });
    EXPECT_EQ(s.Run(), 0);
    // After the run the model still holds the last exercise, so these are the first notes of the
    // three intervals.
    notes_without.assign(tq::note, tq::note + 3);
  }
  {
    history::Recorder recorder(dir / "history.sqlite", false, stderr);
    history::CheckRecording recording(recorder);
    ScriptedRun s;
    TwoExercises(s, [&with] { with.push_back(testkit::ScreenNow()); });
    EXPECT_EQ(s.Run(), 0);
    notes_with.assign(tq::note, tq::note + 3);
    // Finish() has to come before Failed() is asked: until the queue is written, a failure may not
    // have shown yet.
    recording.Finish();
    EXPECT_FALSE(recorder.Failed());
  }
  ASSERT_EQ(without.size(), 2u);
  ASSERT_EQ(with.size(), 2u);
  // Stops the test here if the notes differ, as the screens would then differ for a reason that
  // has nothing to do with the history.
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
    std::string bytes = testkit::ReadFile(path);
    // The SQLite header keeps the user version as four big-endian bytes at offset 60, so 0, 0, 0,
    // 9 reads as 9. The size check keeps byte 63 inside the string.
    ASSERT_GE(bytes.size(), 64u);
    bytes[60] = 0, bytes[61] = 0, bytes[62] = 0, bytes[63] = 9;   // the header's user version
    testkit::WriteFile(path, bytes);
  }
  // Taken after the version was raised, so the comparison at the end shows whether the session
  // changed a single byte of the file.
  const std::string before = testkit::ReadFile(path);
  std::FILE* messages = std::tmpfile();
  {
    history::Recorder recorder(path, false, messages);
    history::CheckRecording recording(recorder);
    ScriptedRun s;
    TwoExercises(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.PhasesDone(), 10u) << "the session went on to its end";
    recording.Finish();
    EXPECT_TRUE(recorder.Failed());
  }
  const std::vector<std::string> lines = historytest::Lines(ReadAllOf(messages));
  std::fclose(messages);
  // Two exercises were checked, yet one line is expected: the message is not repeated for the
  // second.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("newer Tonmera"), std::string::npos) << lines[0];
  EXPECT_EQ(testkit::ReadFile(path), before);
}

// ---- checks while the file is held up, re-checked, or taken away ----------

int64_t Count(const std::string& path, const char* table = "exercise") {
  sqlite3* db = nullptr;
  // Stays -1 when the file cannot be opened or the table cannot be read, which no real count
  // equals, so WaitForCount goes on polling through such a moment.
  int64_t n = -1;
  // Read-only without the create flag, so that counting in a file that was removed does not make a
  // new one.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    // A table name cannot be bound as a parameter, so it is joined into the text; the callers pass
    // literals.
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    // A failed prepare leaves st null, and finalizing null does nothing. The close below is
    // likewise needed after a failed open, which usually still hands out a handle.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// Until the file holds n exercises, for some seconds at most.
bool WaitForCount(const std::string& path, int64_t n) {
  // The deadline is looked at between counts, and one count may itself wait up to 5 s for a busy
  // file, so the whole can run somewhat over 30 s.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Count(path) != n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Another program holding the history's write lock until told to let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    // to_ carries the order to let go to the child, from_ its word that the lock is held. Both
    // must exist before the child is started, so that it has them too.
    if (pipe(to_) != 0 || pipe(from_) != 0) return;
    pid_ = historytest::Spawn([this, path] {
      sqlite3* db = nullptr;
      if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
          sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
      char c = 'L';
      // The byte goes out after the lock is taken, so once Locked() is true the lock is really
      // held. The read then blocks the child, lock and all, until Release() writes.
      if (write(from_[1], &c, 1) != 1 || read(to_[0], &c, 1) != 1) return 2;
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      return 0;
    });
    char c = 0;
    locked_ = read(from_[0], &c, 1) == 1 && c == 'L';
  }
  // Lets the child go also when an ASSERT leaves the test early.
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool Locked() const { return locked_; }
  int Release() {
    // Makes a second call harmless: the destructor after an explicit Release() finds pid_ at -1
    // and just returns the saved status.
    if (pid_ <= 0) return status_;
    const char c = 'x';
    // If the order cannot be sent the child would wait for ever, and so would the Wait below;
    // hence the kill.
    if (write(to_[1], &c, 1) != 1) kill(pid_, SIGKILL);
    status_ = historytest::Wait(pid_);
    pid_ = -1;
    for (int fd : {to_[0], to_[1], from_[0], from_[1]}) close(fd);
    return status_;
  }

 private:
  int to_[2] = {-1, -1}, from_[2] = {-1, -1};
  pid_t pid_ = -1;
  int status_ = -1;
  bool locked_ = false;
};

// Four phases, with only the first note of the first position answered, and that one right. The
// count is left as it stands, so after TwoExercises it is still three positions.
void OneExercise(ScriptedRun& s, bool notes = true) {
  s.Then([notes] { ClickOn(notes ? kPlay : kPlay2); });
  s.Then([] { ClickOn(Key(1, tq::note[0] + 1)); });
  s.Then([] { ClickOn(kCheck); }, {}, CheckWindowOpen);
  s.Then([] { testkit::Type(" "); });
}

TEST(Session, ChecksWhileAnotherProgramHoldsTheLockShowAtOnceAndAreWrittenAfter) {
  ScratchFolder dir;
  const std::string path = dir / "history.sqlite";
  {
    history::Recorder make(path, false, nullptr);
    ASSERT_TRUE(make.Record(historytest::Notes(1, 400, {1}, {1})));
  }
  LockHolder lock(path);
  ASSERT_TRUE(lock.Locked());
  std::FILE* messages = std::tmpfile();
  history::Recorder recorder(path, false, messages);
  // The longest the program went without polling for input while the lock
  // was held: a check that waits for the file freezes the window that long.
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  bool held = true;
  {
    history::CheckRecording recording(recorder);
    ScriptedRun s;
    s.Watch([&] {
      const Clock::time_point now = Clock::now();
      // Gaps are counted while the lock is held; last moves on regardless.
      if (held) longest = std::max(longest, now - last);
      last = now;
    });
    TwoExercises(s);
    s.Then([&] {
      EXPECT_EQ(Count(path), 1) << "nothing got past the lock";
      // Cleared before the lock is released, because Release() and WaitForCount block this thread
      // without polling, and that pause must not count as a freeze.
      held = false;
      EXPECT_EQ(lock.Release(), 0);
      // Waited for within a phase, while the session is still running, so the writes are seen to
      // happen without the help of Finish().
      EXPECT_TRUE(WaitForCount(path, 3)) << "the two checks written once the lock went";
    });
    OneExercise(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_FALSE(s.Hung());
    recording.Finish();
    EXPECT_FALSE(recorder.Failed());
  }
  EXPECT_LT(std::chrono::duration<double>(longest).count(), 1.0) << "seconds without a poll under the lock";
  // One exercise made beforehand, two checked under the lock and one after it. The first has a
  // single position, the others three each.
  EXPECT_EQ(Count(path), 4);
  EXPECT_EQ(Count(path, "position"), 1 + 3 + 3 + 3);
  EXPECT_EQ(ReadAllOf(messages), "");
  std::fclose(messages);
}

TEST(Session, ALockHeldToTheEndIsSaidOnceWithTheChecksNotWritten) {
  ScratchFolder dir;
  const std::string path = dir / "history.sqlite";
  {
    history::Recorder make(path, false, nullptr);
    ASSERT_TRUE(make.Record(historytest::Notes(1, 400, {1}, {1})));
  }
  LockHolder lock(path);
  ASSERT_TRUE(lock.Locked());
  std::FILE* messages = std::tmpfile();
  {
    history::Recorder recorder(path, false, messages);
    history::CheckRecording recording(recorder);
    ScriptedRun s;
    TwoExercises(s);
    EXPECT_EQ(s.Run(), 0);
    // The lock is still held here, so the two checks cannot be written any more; the recorder has
    // to give them up and say so.
    recording.Finish();
  }
  EXPECT_EQ(lock.Release(), 0);
  const std::vector<std::string> lines = historytest::Lines(ReadAllOf(messages));
  std::fclose(messages);
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("2 checked exercises not written"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("locked"), std::string::npos) << lines[0];
  EXPECT_EQ(Count(path), 1);
}

TEST(Session, AnExerciseIsRecordedOnceAsItStoodAtItsFirstCheck) {
  ScratchFolder dir;
  const std::string path = dir / "history.sqlite";
  int16_t first_answer = 0;
  {
    history::Recorder recorder(path, false, stderr);
    history::CheckRecording recording(recorder);
    ScriptedRun s;
    s.Then(testkit::PastTitle).Then([] { SetCount("2"); }).Then([] { ClickOn(kPlay); });
    s.Then([] { ClickOn(Key(1, tq::note[0] + 1)); });
    // The right key is pressed before the first check and the one above it after each, so a record
    // made or overwritten by a later check would hold a wrong answer.
    for (int check = 0; check < 3; ++check) {
      s.Then([] { ClickOn(kCheck); },
             [&first_answer, check] {
               if (check == 0) first_answer = tq::sn[0];
             },
             CheckWindowOpen);
      s.Then([] { testkit::Type(" "); });
      // Answered otherwise after seeing the verdicts.
      s.Then([] { ClickOn(Key(1, (tq::note[0] + 1) % 12 + 1)); });
    }
    OneExercise(s, false);
    // A second check of the same interval exercise, with nothing played in between: five checks in
    // all, two records.
    s.Then([] { ClickOn(kCheck); }, {}, CheckWindowOpen);
    s.Then([] { testkit::Type(" "); });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_FALSE(s.Hung()) << "after phase " << s.PhasesDone();
    recording.Finish();
  }
  history::Store::Opened o = history::Store::OpenForReading(path);
  ASSERT_EQ(o.status, history::Store::Status::Ok) << o.message;
  std::vector<Exercise> all;
  int skipped = 0;
  std::string error;
  ASSERT_TRUE(o.store->ReadAll(all, skipped, error)) << error;
  ASSERT_EQ(all.size(), 2u) << "one note exercise checked three times, one interval exercise twice";
  EXPECT_EQ(all[0].kind, history::Kind::Notes);
  // The sn values count from 1 like the keys, the recorded answers from 0.
  EXPECT_EQ(all[0].positions[0].answered, first_answer - 1) << "the answer of the first check";
  EXPECT_EQ(all[0].positions[0].answered, all[0].positions[0].played);
  EXPECT_EQ(all[1].kind, history::Kind::Intervals);
}

TEST(Session, AHistoryRemovedOrMovedMidSessionIsSaidOnceAndTheLaterChecksKept) {
  struct Case {
    const char* what;
    bool move;
  };
  for (const Case c : {Case{"removed", false}, Case{"moved away", true}}) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite", moved = dir / "elsewhere.sqlite";
    std::FILE* messages = std::tmpfile();
    {
      history::Recorder recorder(path, false, messages);
      history::CheckRecording recording(recorder);
      ScriptedRun s;
      s.Then(testkit::PastTitle);
      OneExercise(s);
      s.Then([&] {
        // The first check must be in the file before the file is taken away, otherwise it could
        // land in the new one and the counts below would be off.
        ASSERT_TRUE(WaitForCount(path, 1));
        if (c.move) {
          EXPECT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
        } else {
          EXPECT_EQ(std::remove(path.c_str()), 0);
        }
      });
      OneExercise(s, false);
      OneExercise(s);
      EXPECT_EQ(s.Run(), 0);
      recording.Finish();
      // Losing the file is reported but does not count as a failure, since the recorder carries on
      // in a new file.
      EXPECT_FALSE(recorder.Failed());
    }
    const std::vector<std::string> lines = historytest::Lines(ReadAllOf(messages));
    std::fclose(messages);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("removed or moved"), std::string::npos) << lines[0];
    for (const char* companion : {"-wal", "-shm"})
      EXPECT_FALSE(std::filesystem::exists(path + companion)) << "no journal left of either file: " << companion;
    // The two exercises after the removal; the one checked before it went with the old file.
    EXPECT_EQ(Count(path), 2) << "the later checks in a new one where it was";
    if (c.move) {
      EXPECT_EQ(Count(moved), 1) << "the moved file keeps its check";
    }
  }
}

}   // namespace
