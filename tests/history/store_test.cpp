// SPDX-License-Identifier: GPL-2.0-or-later
// The history file on disk: whole records only, also when the writer is
// killed or two write at once; damaged, foreign, newer and unwritable files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "history/cli.h"
#include "history/recorder.h"
#include "history/store.h"
#include "history_kit.h"
#include "sql_kit.h"

using history::Exercise;
using history::kNone;
using history::Recorder;
using history::Store;
using historytest::Sql;
using historytest::SqlInt;
using testkit::ScratchFolder;

namespace {

// Compares field by field. The sizes are compared before the loop, so indexing b.positions with
// a's range stays within bounds. The count field is checked as well as the number of positions,
// because the two are stored separately and could disagree.
bool Same(const Exercise& a, const Exercise& b) {
  if (a.checked_at != b.checked_at || a.kind != b.kind || a.count != b.count || a.length_ms != b.length_ms ||
      a.positions.size() != b.positions.size())
    return false;
  for (std::size_t i = 0; i < a.positions.size(); ++i) {
    const auto &p = a.positions[i], &q = b.positions[i];
    if (p.played != q.played || p.played2 != q.played2 || p.answered != q.answered || p.answered2 != q.answered2)
      return false;
  }
  return true;
}

// Opens the file as a reader would and returns its whole exercises. When it does not open, the
// test is marked failed, an empty list comes back and *skipped is not written. Callers that expect
// 0 skipped therefore start from -1, so that a failed open cannot pass for a clean read.
std::vector<Exercise> ReadBack(const std::string& path, int* skipped = nullptr) {
  Store::Opened o = Store::OpenForReading(path);
  EXPECT_EQ(o.status, Store::Status::Ok) << o.message;
  std::vector<Exercise> all;
  if (!o.store) return all;
  int s = 0;
  std::string error;
  EXPECT_TRUE(o.store->ReadAll(all, s, error)) << error;
  if (skipped) *skipped = s;
  return all;
}


// Messages of a recorder, in a file of their own.
struct Messages {
  std::FILE* fp = std::tmpfile();
  ~Messages() { std::fclose(fp); }
  // Can be called more than once: it reads from the start each time and leaves the position at the
  // end, so a later message is appended rather than written over the first. The seek also serves
  // as the repositioning that C streams need between reading and writing.
  std::vector<std::string> Lines() {
    std::fflush(fp);
    std::rewind(fp);
    std::string all;
    char b[512];
    for (size_t n; (n = std::fread(b, 1, sizeof b, fp)) > 0;) all.append(b, n);
    std::fseek(fp, 0, SEEK_END);
    return historytest::Lines(all);
  }
};

const Exercise kNoteExercise = historytest::Notes(1'700'000'000, 400, {0, 4, 7}, {0, 5, kNone});
const Exercise kIntervalExercise =
    historytest::Intervals(1'700'000'100, 250, {{0, 4, 0, 4}, {2, 9, 3, 10}, {5, 11, kNone, 11}});

TEST(Store, KeepsEveryFieldOfBothKindsAndTheOddCounts) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  std::vector<Exercise> written = {kNoteExercise, kIntervalExercise,
                                   historytest::Notes(1'700'000'200, 1, {11}, {kNone})};
  Exercise long_one;
  long_one.checked_at = 1'700'000'300;
  long_one.count = 18;
  long_one.length_ms = 9999;
  // The remainder keeps the notes within 0 to 11: the eighteen positions get 0 to 11 and then 0 to
  // 5. None of them has an answer.
  for (int i = 0; i < 18; ++i) long_one.positions.push_back({static_cast<int8_t>(i % 12), kNone, kNone, kNone});
  written.push_back(long_one);
  {
    // The recorder lives in a scope of its own, so it is gone before the file is opened again for
    // reading and for the SQL queries below.
    Recorder r(path, false, nullptr);
    for (const Exercise& e : written) EXPECT_TRUE(r.Record(e));
  }
  const std::vector<Exercise> read = ReadBack(path);
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(Same(read[i], written[i])) << "record " << i;
  EXPECT_EQ(SqlInt(path, "PRAGMA user_version"), history::kSchemaVersion);
  EXPECT_EQ(SqlInt(path, "PRAGMA application_id"), history::kApplicationId);
  // One unanswered position in the note exercise, one in the interval exercise, one in the
  // single-note exercise and all 18 of the long one, 21 in total. This checks that a missing
  // answer is stored as NULL and not as some number.
  EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM position WHERE answered IS NULL"), 1 + 1 + 1 + 18);
}

TEST(Store, TheDefaultPlaceFollowsTheDataHome) {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  // Afterwards the pointer itself serves only to tell a variable that was unset from one that was
  // empty.
  const std::string saved = data ? data : "";
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  setenv("XDG_DATA_HOME", "/some/data", 1);
  EXPECT_EQ(history::DefaultPath(), "/some/data/tonmera/history.sqlite");
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("HOME", "/home/learner", 1);
  EXPECT_EQ(history::DefaultPath(), "/home/learner/.local/share/tonmera/history.sqlite") << "a relative one is ignored";
  setenv("HOME", saved_home.c_str(), 1);
  if (data) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST(Store, TheDefaultPlaceIsMadeWithItsFolders) {
  ScratchFolder dir;
  const std::string path = dir / "data/tonmera/history.sqlite";
  // The second argument is true here because the folders data and tonmera do not exist yet; the
  // tests that pass false record into a folder that is already there.
  Recorder r(path, true, nullptr);
  EXPECT_TRUE(r.Record(kNoteExercise));
  EXPECT_EQ(ReadBack(path).size(), 1u);
}

// A writer killed at any moment leaves whole records only, and the file
// takes new ones afterwards.
TEST(Store, AWriterKilledBetweenExercisesLeavesWholeRecordsOnly) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = historytest::Spawn([&] {
      Recorder r(path, false, nullptr);
      // There is no way out of this loop except the kill or a failed Record. A failure returns 1,
      // which the parent would see in place of the kill status.
      for (int64_t i = 0;; ++i) {
        Exercise e = kIntervalExercise;
        e.checked_at += i;
        if (!r.Record(e)) return 1;
      }
    });
    // Kill it once it has written a few (a different number each round).
    const int64_t want = 20 + 30 * round;
    for (int tries = 0; tries < 2000 && SqlInt(path, "SELECT count(*) FROM exercise") < want; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    // A child ended by a signal is reported in the shell's manner, as 128 plus the signal number.
    // Any other value means that the writer stopped by itself before the kill.
    EXPECT_EQ(historytest::Wait(child), 128 + SIGKILL);
    int skipped = -1;
    const std::vector<Exercise> read = ReadBack(path, &skipped);
    EXPECT_EQ(skipped, 0);
    EXPECT_GE(static_cast<int64_t>(read.size()), want);
    EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM exercise"), static_cast<int64_t>(read.size()));
    // Both sample exercises have three positions, so the factor holds for the mixture of intervals
    // and the notes added after each round. A half-written exercise, or positions without their
    // exercise, would upset it.
    EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM position"), 3 * static_cast<int64_t>(read.size()));
    Recorder after(path, false, nullptr);
    EXPECT_TRUE(after.Record(kNoteExercise));
  }
  EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM exercise WHERE kind = 'notes'"), 3);
}

TEST(Store, TwoProgramsWritingAtOnceLoseNothing) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  constexpr int kEach = 150;
  std::vector<pid_t> children;
  for (int who = 0; who < 2; ++who)
    children.push_back(historytest::Spawn([&, who] {
      // Both start on a file that is not there yet.
      Recorder r(path, false, stderr);
      for (int i = 0; i < kEach; ++i) {
        Exercise e = who == 0 ? kNoteExercise : kIntervalExercise;
        // The length carries the identity of the record: writer 1 at step 42 stores 2042, and
        // reading it back gives 2042 / 1000 - 1 = 1 and 2042 % 1000 = 42, which is slot 1 * 150 +
        // 42 = 192 of seen. This works as long as kEach stays below 1000.
        e.length_ms = 1000 * (who + 1) + i;
        if (!r.Record(e)) return 1;
      }
      return 0;
    }));
  for (pid_t c : children) EXPECT_EQ(historytest::Wait(c), 0);
  const std::vector<Exercise> read = ReadBack(path);
  ASSERT_EQ(read.size(), 2u * kEach);
  std::vector<int> seen(2 * kEach, 0);
  for (const Exercise& e : read) {
    const int who = e.length_ms / 1000 - 1, i = e.length_ms % 1000;
    // Must come before the index into seen: a garbled length would otherwise address memory
    // outside the vector.
    ASSERT_TRUE(who >= 0 && who < 2 && i < kEach) << e.length_ms;
    EXPECT_EQ(e.kind, who == 0 ? history::Kind::Notes : history::Kind::Intervals);
    ++seen[who * kEach + i];
  }
  // The total alone could hide one lost record behind one stored twice, so each slot has to be hit
  // exactly once.
  for (int n = 0; n < 2 * kEach; ++n) EXPECT_EQ(seen[n], 1) << "record " << n;
}

// ---- files that are not a history to write to ------------------------------

enum class After { Untouched, SetAside, NotThere };

// One row of the table below. The make function prepares the scratch folder and returns the path
// to record into; the after value decides whether recording is expected to succeed and which
// checks on the file follow.
struct BadFile {
  const char* name;
  std::function<std::string(const ScratchFolder&)> make;   // the path to record into
  const char* says;                                        // in the one line
  After after;
};

std::string Damaged(const ScratchFolder& dir) {
  const std::string path = dir / "h.sqlite";
  {
    Recorder r(path, false, nullptr);
    for (int i = 0; i < 50; ++i) r.Record(kIntervalExercise);
  }
  // Garbage over the pages after the first.
  std::string bytes = testkit::ReadFile(path);
  // The first 4096 bytes stay as they were, so the file still begins like a real database. The
  // damage has to be found by the integrity check, unlike in the row whose file is no database at
  // all. Fifty exercises are written to make the file longer than that.
  for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  testkit::WriteFile(path, bytes);
  return path;
}

const BadFile kBadFiles[] = {
    {"not a database",
     [](const ScratchFolder& d) {
       testkit::WriteFile(d / "h.sqlite", std::string(3000, 'x') + "my notes, not a database\n");
       return d / "h.sqlite";
     },
     "not a database", After::SetAside},
    {"a damaged database", Damaged, "integrity check", After::SetAside},
    {"an index that lost a row, which quick_check passes",
     [](const ScratchFolder& d) {
       testkit::WriteFile(d / "h.sqlite", testkit::ReadFile(TONMERA_HISTORY_SEEDS "/garbled-index.sqlite"));
       return d / "h.sqlite";
     },
     "integrity check", After::SetAside},
    {"our mark on other tables",
     [](const ScratchFolder& d) {
       // The application id and the schema version are right but the table has a single column, so
       // the marks alone must not be enough to accept the file.
       Sql(d / "h.sqlite", "CREATE TABLE exercise (id); PRAGMA application_id = " +
                               std::to_string(history::kApplicationId) + "; PRAGMA user_version = 1;");
       return d / "h.sqlite";
     },
     "not those of a Tonmera history", After::SetAside},
    {"a newer schema",
     [](const ScratchFolder& d) {
       // The id says it is a history, the version is higher than the known one. Such a file may
       // hold good records of a later program, so it is expected to stay in place and not to be
       // set aside as damaged.
       Sql(d / "h.sqlite", "PRAGMA application_id = " + std::to_string(history::kApplicationId) +
                               "; PRAGMA user_version = 7; CREATE TABLE future (x);");
       return d / "h.sqlite";
     },
     "newer Tonmera (schema 7", After::Untouched},
    {"another program's database",
     [](const ScratchFolder& d) {
       Sql(d / "h.sqlite", "CREATE TABLE addresses (name TEXT); INSERT INTO addresses VALUES ('x');");
       return d / "h.sqlite";
     },
     "another program", After::Untouched},
    {"a folder that is a file",
     [](const ScratchFolder& d) {
       testkit::WriteFile(d / "plain", "x");
       return d / "plain/h.sqlite";
     },
     "unable to open", After::NotThere},
    {"a folder named as the file",
     [](const ScratchFolder& d) {
       std::filesystem::create_directory(d / "h.sqlite");
       return d / "h.sqlite";
     },
     "a folder, not a history file", After::Untouched},
};

TEST(BadFiles, OneLineAndTheSessionGoesOnWithoutOverwritingAnything) {
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string path = c.make(dir);
    const std::string before = testkit::ReadFile(path);
    Messages m;
    {
      Recorder r(path, false, m.fp);
      // Only a file that was set aside makes room for a fresh history, so both exercises are kept.
      // In the other cases both are refused and the recorder reports failure. Two calls are made
      // in either case, to show that the message does not come twice.
      const bool kept = c.after == After::SetAside;
      EXPECT_EQ(r.Record(kNoteExercise), kept);
      EXPECT_EQ(r.Record(kIntervalExercise), kept);
      EXPECT_EQ(r.Failed(), !kept);
    }
    const std::vector<std::string> lines = m.Lines();
    ASSERT_EQ(lines.size(), 1u) << "said once: " << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    if (c.after == After::Untouched) {
      EXPECT_EQ(testkit::ReadFile(path), before) << "left alone";
    }
    if (c.after == After::SetAside) {
      const std::size_t at = lines[0].find("kept as ");
      ASSERT_NE(at, std::string::npos) << lines[0];
      // Cuts the new name out of the message: the 8 skips the length of "kept as ", and the name
      // runs up to the next comma. With the phrase at 10 and the comma at 60, it starts at 18 and
      // is 42 characters long. A comma inside the path would cut it short.
      const std::string aside = lines[0].substr(at + 8, lines[0].find(',', at) - at - 8);
      // Searching backwards from position 0 can match only at the very start, so this asks whether
      // the name begins with the prefix.
      EXPECT_EQ(aside.rfind(path + ".damaged-", 0), 0u) << aside;
      EXPECT_EQ(testkit::ReadFile(aside), before) << "the damaged file is kept as it was";
      EXPECT_EQ(ReadBack(path).size(), 2u) << "a fresh history took both records";
    }
    // Reading it for the statistics refuses it the same way, and changes nothing.
    if (c.after == After::Untouched) {
      // Not tried on files that were set aside, since a good history stands at their path by now.
      // The contents are compared with the first reading once more, because opening a database can
      // itself write to it.
      Messages err;
      history::StatsOptions o;
      o.path = path;
      std::FILE* out = std::tmpfile();
      EXPECT_EQ(history::RunStats(o, out, err.fp), 1);
      std::fclose(out);
      ASSERT_EQ(err.Lines().size(), 1u);
      EXPECT_NE(err.Lines()[0].find(c.says), std::string::npos);
      EXPECT_EQ(testkit::ReadFile(path), before);
    }
  }
}

// SQLite would wait for a writer on a FIFO for ever: the child is given a
// bound in seconds.
TEST(BadFiles, AFifoOrADeviceIsRefusedAtOnce) {
  struct Case {
    const char* name;
    const char* path;   // "" for a FIFO in the scratch folder
    const char* says;
  };
  for (const Case c :
       {Case{"a FIFO", "", "a FIFO, not a history file"}, Case{"a FIFO as its WAL", "wal", "its wal file: a FIFO"},
        Case{"a device", "/dev/null", "a device, not a history file"}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    std::string path = c.path;
    // An empty path and "wal" are markers that are replaced by names in the scratch folder;
    // anything else is used as it stands.
    if (path.empty()) {
      path = dir / "h.sqlite";
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else if (path == "wal") {
      path = dir / "h.sqlite";
      {
        // A sound history comes first, so that the FIFO beside it is the only thing to object to.
        // The recorder must be gone before mkfifo, which fails when a file already has the name.
        Recorder r(path, false, nullptr);
        ASSERT_TRUE(r.Record(kNoteExercise));
      }
      ASSERT_EQ(mkfifo((path + "-wal").c_str(), 0644), 0);
    }
    Messages m;
    const pid_t child = historytest::Spawn([&] {
      Recorder r(path, false, m.fp);
      const bool kept = r.Record(kNoteExercise);
      // The text is buffered in the child's own memory; flushing hands it to the file that the
      // parent reads through Messages.
      std::fflush(m.fp);
      return kept || !r.Failed() ? 1 : 0;
    });
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls without blocking, since a plain wait would hang along with the child. The steady clock
    // keeps the 30 seconds right when the system time is changed, and after the kill a second
    // waitpid collects the child.
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "still waiting after 30 s";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nothing recorded, and said so";
    const auto lines = m.Lines();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not recorded"), std::string::npos) << lines[0];
  }
}

TEST(BadFiles, ADamagedFileSetAsideTwiceGetsTwoNames) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  for (int i = 0; i < 2; ++i) {
    // The second round overwrites the fresh history of the first with new garbage. Both rounds can
    // fall within the same second, so a name made from the time alone would not keep the two files
    // apart.
    testkit::WriteFile(path, "garbage " + std::to_string(i) + std::string(2000, '-'));
    Recorder r(path, false, nullptr);
    EXPECT_TRUE(r.Record(kNoteExercise));
  }
  int asides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    if (entry.path().string().find(".damaged-") != std::string::npos &&
        entry.path().string().find("-wal") == std::string::npos)
      ++asides;
  EXPECT_EQ(asides, 2);
}

// Whatever is already at a name the damaged file could be set aside under,
// a link planted there above all, is neither followed nor replaced: the
// file goes under the next free name.
TEST(BadFiles, ASetAsideNeverReplacesWhatIsAtItsName) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  const std::string garbage = "garbage" + std::string(2000, '-');
  testkit::WriteFile(path, garbage);
  // A link to nowhere at every name of the next seconds, as the stamp goes.
  std::vector<std::string> planted;
  const std::time_t now = std::time(nullptr);
  // Covers the current second and the four after it, in local time and in the format of the
  // recorder's own names. The recorder has to start within that span to meet a link.
  for (std::time_t t = now; t < now + 5; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string name = path + ".damaged-" + stamp;
    // The target is never created. A check that follows links would therefore take the name for
    // free, and writing through it would create the file elsewhere, which is looked for below.
    std::filesystem::create_symlink(dir / "elsewhere", name);
    planted.push_back(name);
  }
  {
    Recorder r(path, false, nullptr);
    EXPECT_TRUE(r.Record(kNoteExercise));
  }
  for (const std::string& name : planted) {
    EXPECT_TRUE(std::filesystem::is_symlink(name)) << name << " was replaced";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere")) << "written through a planted link";
  int asides = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().string();
    // The status of the link itself is asked for, not that of its target, so the planted names
    // drop out and the file really set aside remains.
    if (name.find(".damaged-") == std::string::npos || std::filesystem::is_symlink(entry.symlink_status())) continue;
    if (name.ends_with("-wal") || name.ends_with("-shm")) continue;
    EXPECT_EQ(testkit::ReadFile(name), garbage) << name;
    ++asides;
  }
  EXPECT_EQ(asides, 1);
}

// Run as another user when the tests run as root, who may write anywhere.
int AsAnOrdinaryUser(const std::function<int()>& body) {
  // The group is changed first, because after setuid the process no longer has the right to do it.
  // The change cannot be undone, so this belongs in a child process. The 90 makes a failed switch
  // show up as a failed test.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 90;
  return body();
}

TEST(BadFiles, AReadOnlyFolderOrFileIsSaidOnce) {
  struct Case {
    const char* name;
    bool existing;        // a history in it already
    bool default_place;   // the folders under a read-only home are to be made
  };
  for (const Case c : {Case{"read-only folder, no history yet", false, false},
                       Case{"read-only folder and file", true, false}, Case{"read-only home", false, true}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string folder = dir / "ro";
    std::filesystem::create_directory(folder);
    const std::string path = folder + (c.default_place ? "/.local/share/tonmera/history.sqlite" : "/h.sqlite");
    if (c.existing) {
      Recorder r(path, false, nullptr);
      ASSERT_TRUE(r.Record(kNoteExercise));
      // The history is made while the folder can still be written to; the permissions are taken
      // away only afterwards.
      chmod(path.c_str(), 0444);
    }
    chmod(folder.c_str(), 0555);
    // Lets the other user pass through the scratch folder, so that the refusal comes from the
    // read-only folder inside it and not from the way there.
    chmod(dir.Path().c_str(), 0755);
    Messages m;
    const pid_t child = historytest::Spawn([&] {
      return AsAnOrdinaryUser([&] {
        Recorder r(path, c.default_place, m.fp);
        const bool a = r.Record(kNoteExercise), b = r.Record(kIntervalExercise);
        std::fflush(m.fp);
        return a || b ? 1 : 0;
      });
    });
    EXPECT_EQ(historytest::Wait(child), 0) << "nothing recorded";
    const auto lines = m.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not recorded"), std::string::npos) << lines[0];
    // Gives write permission back, without which an ordinary user could not remove what is in the
    // folder.
    chmod(folder.c_str(), 0755);
    if (c.existing) {
      EXPECT_EQ(ReadBack(path).size(), 1u) << "what was there stays";
    }
  }
}

// A disk that fills up while recording: a file size limit stands in for it.
TEST(BadFiles, AFullDiskIsSaidOnceAndKeepsTheRecordsBeforeIt) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  {
    Recorder r(path, false, nullptr);
    ASSERT_TRUE(r.Record(kNoteExercise));
  }
  Messages m;
  const pid_t child = historytest::Spawn([&] {
    // By default this signal ends the process at the first write past the limit. When it is
    // ignored the write fails with an error instead, as it does on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 64 KiB. They are set in the child, so the parent's own files
    // are not affected.
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    Recorder r(path, false, m.fp);
    int kept = 0;
    for (int i = 0; i < 5000; ++i) kept += r.Record(kIntervalExercise);
    std::fflush(m.fp);
    // At least one record must fit and at least one must fail; otherwise the limit was never met
    // halfway and the test would show nothing.
    return kept > 0 && kept < 5000 && r.Failed() ? 0 : 1;
  });
  EXPECT_EQ(historytest::Wait(child), 0) << "some records kept, then the disk was full";
  const auto lines = m.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot write"), std::string::npos) << lines[0];
  int skipped = -1;
  const std::vector<Exercise> read = ReadBack(path, &skipped);
  EXPECT_EQ(skipped, 0);
  // The one written before the limit and at least one from the child.
  ASSERT_GE(read.size(), 2u);
  EXPECT_TRUE(Same(read[0], kNoteExercise)) << "what was there stays";
  EXPECT_EQ(SqlInt(path, "SELECT integrity_check = 'ok' FROM pragma_integrity_check"), 1);
  EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM position"), 3 * static_cast<int64_t>(read.size()));
}

// ---- records that are not whole exercises ----------------------------------

TEST(Reading, RecordsThatAreNotWholeExercisesAreLeftOutAndCounted) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  {
    Recorder r(path, false, nullptr);
    r.Record(kNoteExercise);
  }
  struct Row {
    const char* what;
    const char* sql;
  };
  // Each row is an exercise with its positions; the ids from 100 on keep clear of the one recorded
  // above. The first claims 2 positions and has one, the second has positions 1 and 3 but no 2.
  // The others have the right number of positions and a single bad value or combination.
  const Row rows[] = {
      {"a position missing",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (100, 1, 'notes', 2, 400);"
       "INSERT INTO position VALUES (100, 1, 3, NULL, 3, NULL);"},
      {"a gap in the positions",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (101, 1, 'notes', 2, 400);"
       "INSERT INTO position VALUES (101, 1, 3, NULL, 3, NULL), (101, 3, 3, NULL, 3, NULL);"},
      {"a note number 12",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (102, 1, 'notes', 1, 400);"
       "INSERT INTO position VALUES (102, 1, 12, NULL, 3, NULL);"},
      {"a text for an answer",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (103, 1, 'notes', 1, 400);"
       "INSERT INTO position VALUES (103, 1, 2, NULL, 'Ре', NULL);"},
      {"an interval without its second note",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (104, 1, 'intervals', 1, 400);"
       "INSERT INTO position VALUES (104, 1, 2, NULL, 2, 4);"},
      {"an interval going down",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (105, 1, 'intervals', 1, 400);"
       "INSERT INTO position VALUES (105, 1, 7, 2, 7, 2);"},
      {"a length of 0",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (106, 1, 'notes', 1, 0);"
       "INSERT INTO position VALUES (106, 1, 2, NULL, 2, NULL);"},
      {"a time that is text",
       "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (107, 'monday', 'notes', 1, 400);"
       "INSERT INTO position VALUES (107, 1, 2, NULL, 2, NULL);"},
  };
  // The schema's checks keep out some of these; a file written by hand need not have them.
  Sql(path, "PRAGMA ignore_check_constraints = 1; PRAGMA foreign_keys = 0;");
  int expected_skipped = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Sql(path, std::string("PRAGMA ignore_check_constraints = 1;") + r.sql);
    int skipped = 0;
    const std::vector<Exercise> read = ReadBack(path, &skipped);
    // The bad rows stay in the file, so the number grows by one each time: after the third row 3
    // are skipped, after the last 8. The good exercise must come back unchanged every time.
    EXPECT_EQ(skipped, ++expected_skipped);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(Same(read[0], kNoteExercise));
  }
  Messages err;
  history::StatsOptions o;
  o.path = path;
  std::FILE* out = std::tmpfile();
  // Unlike a file that is refused, skipped records do not make the statistics fail: the result is
  // 0, with one line that gives their number. That number is the length of the table above and
  // changes with it.
  EXPECT_EQ(history::RunStats(o, out, err.fp), 0);
  std::fclose(out);
  ASSERT_EQ(err.Lines().size(), 1u);
  EXPECT_NE(err.Lines()[0].find("8 records are not a whole exercise"), std::string::npos) << err.Lines()[0];
}

}   // namespace
