// SPDX-License-Identifier: GPL-2.0-or-later
// The history file's schema versions after the first. Version 2 adds one
// column to the exercise table: whether the exercise was checked in the
// learning mode (0 for every record of a file brought up from version 1).
#pragma once

#include <string>

struct sqlite3;

namespace history::migration {

inline constexpr int kLearningVersion = 2;

// The column's definition, as ALTER TABLE adds it.
inline constexpr const char* kLearningColumn = "learning INTEGER NOT NULL DEFAULT 0 CHECK (learning IN (0, 1))";

// The exercise table as SQLite shows it after the column was added to
// `created` (the table's CREATE statement of version 1).
std::string WithLearningColumn(const std::string& created);

// Adds the column inside a transaction the caller holds.
bool AddLearningColumn(sqlite3* db, int& rc);

// Brings a version 1 file up to version 2 in one transaction: the column
// and the version together, or neither (a program killed midway leaves the
// file as it was). Nothing to do when another program did it meanwhile.
// midway, for tests: called after the column is added, before the commit.
bool MigrateToLearning(sqlite3* db, std::string& message, int& rc, void (*midway)() = nullptr);

// Whether the exercise table has the column (a file of version 1 has not).
bool HasLearningColumn(sqlite3* db);

}   // namespace history::migration
