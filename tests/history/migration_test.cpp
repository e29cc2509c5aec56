// SPDX-License-Identifier: GPL-2.0-or-later
// The history file of schema 1 brought up to schema 2 (the learning mode's
// column): in place, its records kept; a migration cut off leaves the file as
// it was; read-only it is read as it is; a newer file is still refused.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"
#include "history_kit.h"
#include "sql_kit.h"
#include "migration.h"
#include "support/files.h"

using history::Exercise;
using history::Store;
using historytest::Sql;
using historytest::SqlInt;
using testkit::ScratchFolder;

namespace {

// A file as the first schema's program wrote it: its tables, word for word,
// and three records (notes, intervals, notes without an answer).
constexpr const char* kSchema1 = R"sql(CREATE TABLE exercise (
  id INTEGER PRIMARY KEY,
  checked_at INTEGER NOT NULL,   -- seconds since 1970, UTC
  kind TEXT NOT NULL CHECK (kind IN ('notes', 'intervals')),
  count INTEGER NOT NULL CHECK (count BETWEEN 1 AND 18),
  length_ms INTEGER NOT NULL
);CREATE TABLE position (
  exercise_id INTEGER NOT NULL REFERENCES exercise (id),
  pos INTEGER NOT NULL,          -- 1 .. count
  played INTEGER NOT NULL,       -- note number: 0 = До .. 11 = Си
  played2 INTEGER,               -- intervals: the second, higher note
  answered INTEGER,              -- NULL: no answer
  answered2 INTEGER,
  PRIMARY KEY (exercise_id, pos)
);
INSERT INTO exercise VALUES (1, 1700000000, 'notes', 2, 400), (2, 1700000100, 'intervals', 1, 250),
  (3, 1700000200, 'notes', 1, 300);
INSERT INTO position VALUES (1, 1, 0, NULL, 0, NULL), (1, 2, 4, NULL, 5, NULL), (2, 1, 2, 9, 3, 10),
  (3, 1, 11, NULL, NULL, NULL);)sql";

std::string Schema1() {
  return std::string(kSchema1) + "PRAGMA application_id = " + std::to_string(history::kApplicationId) +
         "; PRAGMA user_version = 1;";
}

std::vector<Exercise> ReadBack(const std::string& path) {
  Store::Opened o = Store::OpenForReading(path);
  EXPECT_EQ(o.status, Store::Status::Ok) << o.message;
  std::vector<Exercise> all;
  if (!o.store) return all;
  int skipped = 0;
  std::string error;
  EXPECT_TRUE(o.store->ReadAll(all, skipped, error)) << error;
  EXPECT_EQ(skipped, 0);
  return all;
}
// The three records of kSchema1 as read, learning or not.
void ExpectTheThreeRecords(const std::vector<Exercise>& read) {
  ASSERT_GE(read.size(), 3u);
  EXPECT_EQ(read[0].checked_at, 1700000000);
  EXPECT_EQ(read[0].count, 2);
  ASSERT_EQ(read[0].positions.size(), 2u);
  EXPECT_EQ(read[0].positions[1].answered, 5);
  EXPECT_EQ(read[1].kind, history::Kind::Intervals);
  ASSERT_EQ(read[1].positions.size(), 1u);
  EXPECT_EQ(read[1].positions[0].played2, 9);
  EXPECT_EQ(read[1].positions[0].answered2, 10);
  EXPECT_EQ(read[2].positions[0].answered, history::kNone);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(read[i].learning) << "record " << i;
}

struct JournalCase {
  const char* mode;
};

TEST(Migration, AFileOfSchemaOneGainsTheColumnAndKeepsEveryRecord) {
  for (const JournalCase c : {JournalCase{"wal"}, JournalCase{"delete"}}) {
    SCOPED_TRACE(c.mode);
    ScratchFolder dir;
    const std::string path = dir / "h.sqlite";
    Sql(path, std::string("PRAGMA journal_mode = ") + c.mode + ";" + Schema1());
    // Read-only, it is read as it is and not changed.
    const std::string before = testkit::ReadFile(path);
    ExpectTheThreeRecords(ReadBack(path));
    EXPECT_EQ(testkit::ReadFile(path), before);
    EXPECT_EQ(SqlInt(path, "PRAGMA user_version"), 1);
    // Written: brought up to date, and the new record knows its mode.
    {
      history::Recorder r(path, false, nullptr);
      Exercise e = historytest::Notes(1700000300, 400, {3}, {3});
      e.learning = true;
      ASSERT_TRUE(r.Record(e));
      EXPECT_FALSE(r.Failed());
    }
    EXPECT_EQ(SqlInt(path, "PRAGMA user_version"), history::kSchemaVersion);
    EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM pragma_table_info('exercise') WHERE name = 'learning'"), 1);
    EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM exercise WHERE learning = 0"), 3);
    const std::vector<Exercise> read = ReadBack(path);
    ASSERT_EQ(read.size(), 4u);
    ExpectTheThreeRecords(read);
    EXPECT_TRUE(read[3].learning);
    // A file made new has the same tables as one brought up to date.
    const std::string fresh = dir / "fresh.sqlite";
    {
      history::Recorder r(fresh, false, nullptr);
      ASSERT_TRUE(r.Record(historytest::Notes(1700000300, 400, {3}, {3})));
    }
    EXPECT_EQ(SqlInt(fresh, "SELECT count(*) FROM sqlite_master"), SqlInt(path, "SELECT count(*) FROM sqlite_master"));
    const std::string same_tables =
        "SELECT count(*) FROM sqlite_master WHERE name = 'exercise' AND sql = '" +
        history::migration::WithLearningColumn(
            "CREATE TABLE exercise (\n  id INTEGER PRIMARY KEY,\n  checked_at INTEGER NOT NULL,   -- seconds since "
            "1970, UTC\n  kind TEXT NOT NULL CHECK (kind IN (''notes'', ''intervals'')),\n  count INTEGER NOT NULL "
            "CHECK (count BETWEEN 1 AND 18),\n  length_ms INTEGER NOT NULL\n)") +
        "'";
    EXPECT_EQ(SqlInt(fresh, same_tables), 1);
    EXPECT_EQ(SqlInt(path, same_tables), 1);
  }
}

int g_midway_code = 0;
[[noreturn]] void DieMidway() { _exit(g_midway_code); }

TEST(Migration, OneCutOffLeavesTheOldFileReadable) {
  for (const JournalCase c : {JournalCase{"wal"}, JournalCase{"delete"}}) {
    SCOPED_TRACE(c.mode);
    ScratchFolder dir;
    const std::string path = dir / "h.sqlite";
    Sql(path, std::string("PRAGMA journal_mode = ") + c.mode + ";" + Schema1());
    // A program that dies between adding the column and committing, as if killed.
    const pid_t child = historytest::Spawn([&path] {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
      std::string message;
      int rc = 0;
      g_midway_code = 42;
      history::migration::MigrateToLearning(db, message, rc, DieMidway);
      return 2;
    });
    ASSERT_EQ(historytest::Wait(child), 42) << "the child reached the middle of the migration";
    EXPECT_EQ(SqlInt(path, "PRAGMA user_version"), 1);
    EXPECT_EQ(SqlInt(path, "SELECT count(*) FROM pragma_table_info('exercise') WHERE name = 'learning'"), 0)
        << "no column without the version";
    ExpectTheThreeRecords(ReadBack(path));
    // The next program to write brings it up to date.
    {
      history::Recorder r(path, false, nullptr);
      ASSERT_TRUE(r.Record(historytest::Notes(1700000300, 400, {3}, {3})));
    }
    EXPECT_EQ(SqlInt(path, "PRAGMA user_version"), history::kSchemaVersion);
    ExpectTheThreeRecords(ReadBack(path));
  }
}

// A file of schema 1 that the user may only read, its last record still in
// the WAL: SQLite cannot read it in place without making its index, so a
// private copy is read, as it is; the file stays as it was.
TEST(Migration, AFileOfSchemaOneTheUserCanOnlyReadIsReadFromACopy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  ScratchFolder dir;
  const std::string folder = dir / "h", path = folder + "/h.sqlite";
  std::filesystem::create_directory(folder);
  Sql(path, "PRAGMA journal_mode = wal;" + Schema1());
  const pid_t writer = historytest::Spawn([&path] {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
    const char* sql =
        "PRAGMA wal_autocheckpoint = 0; BEGIN; "
        "INSERT INTO exercise VALUES (4, 1700000400, 'notes', 1, 400); "
        "INSERT INTO position VALUES (4, 1, 3, NULL, 3, NULL); COMMIT;";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    _exit(0);   // gone without closing: the WAL stays
  });
  ASSERT_EQ(historytest::Wait(writer), 0);
  std::filesystem::remove(path + "-shm");
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  for (const auto& f : std::filesystem::directory_iterator(folder)) chmod(f.path().c_str(), 0444);
  chmod(dir.Path().c_str(), 0755);
  chmod(folder.c_str(), 0555);
  const std::string file_before = testkit::ReadFile(path), wal_before = testkit::ReadFile(path + "-wal");
  // The child's verdict as its exit code: 0 when the four records were read.
  const pid_t reader = historytest::Spawn([&path] {
    unsetenv("TMPDIR");
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 10;
    Store::Opened o = Store::OpenForReading(path);
    if (o.status != Store::Status::Ok) return 11;
    std::vector<Exercise> read;
    int skipped = 0;
    std::string error;
    if (!o.store->ReadAll(read, skipped, error) || skipped != 0) return 12;
    if (read.size() != 4 || read[3].checked_at != 1700000400 || read[1].positions[0].answered2 != 10) return 13;
    for (const Exercise& e : read)
      if (e.learning) return 14;
    return 0;
  });
  EXPECT_EQ(historytest::Wait(reader), 0) << "10 no drop, 11 not opened, 12 not read, 13 wrong records, 14 learning";
  EXPECT_EQ(testkit::ReadFile(path), file_before);
  EXPECT_EQ(testkit::ReadFile(path + "-wal"), wal_before);
  EXPECT_EQ(SqlInt(path, "PRAGMA user_version"), 1);
  chmod(folder.c_str(), 0755);
}

TEST(Migration, AFileNewerThanTheProgramIsStillRefusedWithOneLine) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  Sql(path, Schema1() + "PRAGMA user_version = " + std::to_string(history::kSchemaVersion + 1) + ";");
  const std::string before = testkit::ReadFile(path);
  std::FILE* messages = std::tmpfile();
  ASSERT_NE(messages, nullptr);
  {
    history::Recorder r(path, false, messages);
    EXPECT_FALSE(r.Record(historytest::Notes(1700000300, 400, {3}, {3})));
  }
  std::rewind(messages);
  std::string said;
  for (int ch; (ch = std::fgetc(messages)) != EOF;) said += static_cast<char>(ch);
  std::fclose(messages);
  EXPECT_EQ(historytest::Lines(said).size(), 1u) << said;
  EXPECT_NE(said.find("newer Tonmera (schema " + std::to_string(history::kSchemaVersion + 1)), std::string::npos)
      << said;
  EXPECT_EQ(testkit::ReadFile(path), before);
  EXPECT_EQ(Store::OpenForReading(path).status, Store::Status::Newer);
}

}   // namespace
