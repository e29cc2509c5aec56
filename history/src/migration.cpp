// SPDX-License-Identifier: GPL-2.0-or-later
#include "migration.h"

#include <sqlite3.h>

namespace history::migration {
namespace {

// Adds the learning column to a version 1 history and raises its user_version in the same SQLite
// transaction. The steps hand SQLite's result code out through rc, so that the caller can tell
// damage from a locked file.
bool Exec(sqlite3* db, const std::string& sql, int& rc) {
  rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK;
}

bool UserVersion(sqlite3* db, int64_t& version, int& rc) {
  sqlite3_stmt* s = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
  if (rc != SQLITE_OK) return false;
  rc = sqlite3_step(s);
  const bool ok = rc == SQLITE_ROW;
  if (ok) {
    version = sqlite3_column_int64(s, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(s);
  return ok;
}

}   // namespace

std::string WithLearningColumn(const std::string& created) {
  // The last parenthesis closes the table, past those of the CHECK clauses. The new text goes
  // right before it, so a definition ending in "NOT NULL", a line break and ")" gets its comma
  // after the line break.
  const std::size_t close = created.rfind(')');
  if (close == std::string::npos) return created;
  return created.substr(0, close) + ", " + kLearningColumn + created.substr(close);
}

bool AddLearningColumn(sqlite3* db, int& rc) {
  return Exec(db, std::string("ALTER TABLE exercise ADD COLUMN ") + kLearningColumn, rc);
}

bool MigrateToLearning(sqlite3* db, std::string& message, int& rc, void (*midway)()) {
  // IMMEDIATE takes the write lock before the version is read, so no other program can add the
  // column between the check and the ALTER TABLE.
  if (!Exec(db, "BEGIN IMMEDIATE", rc)) {
    message = sqlite3_errmsg(db);
    return false;
  }
  int64_t version = 0;
  bool ok = UserVersion(db, version, rc);
  if (ok && version < kLearningVersion) {
    ok = AddLearningColumn(db, rc);
    if (ok && midway) midway();
    ok = ok && Exec(db, "PRAGMA user_version = " + std::to_string(kLearningVersion), rc);
  }
  if (ok && Exec(db, "COMMIT", rc)) return true;
  // Taken before the ROLLBACK, which would replace it; rc keeps the first failure for the same
  // reason.
  message = sqlite3_errmsg(db);
  int ignored;
  Exec(db, "ROLLBACK", ignored);
  return false;
}

bool HasLearningColumn(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('exercise') WHERE name = 'learning'", -1, &s,
                         nullptr) != SQLITE_OK)
    return false;
  const bool has = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) > 0;
  sqlite3_finalize(s);
  return has;
}

}   // namespace history::migration
