// SPDX-License-Identifier: GPL-2.0-or-later
// One history merged into another: each exercise once, a file that is not
// a history refused with the target as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/merge.h"
#include "history/store.h"
#include "history_kit.h"

using testkit::ScratchFolder;

namespace {

// Merges small history files in scratch folders and checks the counts reported and what the target
// holds afterwards. Write and Read go through the store itself, so the files are real histories;
// the refusal tests put something else in the source's place. The accepted cases run each merge
// twice, since a repeat must add nothing.
constexpr int64_t kNow = 1'750'000'000;

// With an empty list the store is still opened, which is how the empty history case gets its
// source file. A failed ASSERT leaves only this function, not the test that called it.
void Write(const std::string& path, const std::vector<history::Exercise>& exercises) {
  history::Store::Opened o = history::Store::OpenForWriting(path);
  ASSERT_EQ(o.status, history::Store::Status::Ok) << o.message;
  for (const history::Exercise& e : exercises) {
    std::string error;
    ASSERT_TRUE(o.store->Append(e, error)) << error;
  }
}

std::vector<history::Exercise> Read(const std::string& path) {
  std::vector<history::Exercise> out;
  history::Store::Opened o = history::Store::OpenForReading(path);
  // A file that cannot be opened reads as no exercises, so callers see it as a wrong size.
  if (o.status != history::Store::Status::Ok) return out;
  int skipped = 0;
  std::string error;
  EXPECT_TRUE(o.store->ReadAll(out, skipped, error)) << error;
  return out;
}

const history::Exercise kA = historytest::Notes(kNow, 400, {0, 1}, {0, 3});
const history::Exercise kB = historytest::Notes(kNow + 60, 400, {4}, {4});
const history::Exercise kC = historytest::Intervals(kNow + 120, 600, {{0, 4, 0, 4}});
// Differs from kA only in one answer: another exercise.
const history::Exercise kA2 = historytest::Notes(kNow, 400, {0, 1}, {0, 1});

TEST(Merge, EachExerciseOnce) {
  struct Case {
    const char* name;
    std::vector<history::Exercise> into, from;
    int added, already;
    size_t total;
  } cases[] = {
      {"into a history not there yet", {}, {kA, kB}, 2, 0, 2},
      {"the same history again", {kA, kB}, {kA, kB}, 0, 2, 2},
      {"overlapping", {kA, kB}, {kB, kC}, 1, 1, 3},
      {"same time, another answer", {kA}, {kA2}, 1, 0, 2},
      {"an empty history", {kA}, {}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string into = dir / "into.sqlite", from = dir / "from.sqlite";
    // An empty target is not written at all, so Merge has to create the file.
    if (!c.into.empty()) Write(into, c.into);
    Write(from, c.from);
    history::Merged merged;
    std::string error;
    ASSERT_TRUE(history::Merge(from, into, merged, error)) << error;
    EXPECT_EQ(merged.added, c.added);
    EXPECT_EQ(merged.already, c.already);
    EXPECT_EQ(Read(into).size(), c.total);
    // Merged again, nothing more comes in.
    ASSERT_TRUE(history::Merge(from, into, merged, error)) << error;
    // The same Merged is passed again, still holding the first run's counts, so Merge must set
    // them anew: in the first case added goes from 2 to 0.
    EXPECT_EQ(merged.added, 0);
    EXPECT_EQ(Read(into).size(), c.total);
  }
}

TEST(Merge, NotAHistoryIsRefusedInOneLineAndNothingChanges) {
  struct Case {
    const char* name;
    std::string content;   // "" = no file
  } cases[] = {
      {"text", std::string(4096, 'x')},
      {"no file", ""},
      {"a truncated database", std::string("SQLite format 3\0", 16) + std::string(84, '\1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string into = dir / "into.sqlite", from = dir / "from";
    Write(into, {kA});
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before Merge opens it. The truncated case is 16 + 84 = 100 bytes, the length of an SQLite
    // header and nothing after it.
    if (!c.content.empty()) std::ofstream(from, std::ios::binary) << c.content;
    const std::string before = testkit::ReadFile(into);
    history::Merged merged;
    std::string error;
    EXPECT_FALSE(history::Merge(from, into, merged, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Compared byte by byte, so even a change that kept the same exercises would show.
    EXPECT_EQ(testkit::ReadFile(into), before);
    EXPECT_EQ(merged.added, 0);
  }
}

TEST(Merge, AnotherProgramsDatabaseIsRefused) {
  ScratchFolder dir;
  const std::string into = dir / "into.sqlite", from = dir / "other.sqlite";
  Write(into, {kA});
  // Needs the sqlite3 command-line tool. The result is a valid database with a foreign table, so
  // unlike the cases above it cannot be refused for being unreadable.
  ASSERT_EQ(std::system(("sqlite3 '" + from + "' 'CREATE TABLE t(x); INSERT INTO t VALUES (1);'").c_str()), 0);
  history::Merged merged;
  std::string error;
  EXPECT_FALSE(history::Merge(from, into, merged, error));
  EXPECT_EQ(Read(into).size(), 1u);
}

}   // namespace
