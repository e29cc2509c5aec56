// SPDX-License-Identifier: GPL-2.0-or-later
// The history file: an SQLite database of checked exercises. Every record is
// written in one transaction, so a reader (or a crash) sees whole records
// only; the database is in WAL mode with a busy timeout, so two programs
// writing at once both get their records in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/record.h"

struct sqlite3;

namespace history {

inline constexpr int kSchemaVersion = 2;            // PRAGMA user_version; 1 is brought up to 2 when written
inline constexpr int kApplicationId = 0x546F6E6D;   // PRAGMA application_id, "Tonm"

class Store {
 public:
  enum class Status {
    Ok,
    Missing,      // reading: there is no file (nothing recorded yet)
    CannotOpen,   // the file or its folder cannot be opened or created
    Corrupt,      // not an SQLite database, or a damaged one
    Foreign,      // a database of another program
    Newer,        // ours, of a schema newer than this program knows
  };
  struct Opened {
    Status status = Status::CannotOpen;
    std::unique_ptr<Store> store;   // set when status is Ok
    std::string message;            // what went wrong, for the user
  };

  // Opens for appending, creating the file and its schema when there is
  // none. A damaged file is not touched here: the caller decides (SetAside).
  static Opened OpenForWriting(const std::string& path);
  // Opens an existing file read-only; never changes it.
  static Opened OpenForReading(const std::string& path);

  // Renames a damaged file (and its -wal and -shm companions) to a new name
  // beside it, NAME.damaged-YYYYMMDD-HHMMSS[-N]. The new name, or "" with a
  // message when it cannot be renamed.
  static std::string SetAside(const std::string& path, std::string& error);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Appends one exercise in one transaction; false with a message (nothing
  // of it is stored then).
  bool Append(const Exercise& e, std::string& error);

  // Every exercise in the order checked. Records that are not a whole
  // checked exercise (see Problem) are left out and counted in skipped.
  bool ReadAll(std::vector<Exercise>& out, int& skipped, std::string& error);

 private:
  explicit Store(sqlite3* db);
  static Opened OpenForWritingOnce(const std::string& path, int& rc);
  sqlite3* db_;
  bool learning_column_;   // a file of version 1 read as it is has none
};

}   // namespace history
