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
inline constexpr int kBusyTimeoutMs = 10'000;       // how long a lock held by another program is waited for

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
    bool busy = false;              // CannotOpen only because another program holds the lock
  };

  // Opens for appending, creating the file and its schema when there is
  // none; only a regular file (or a name not there yet) is opened. Checks
  // every page and index first. A damaged file is not touched here: the
  // caller decides (SetAside). A lock held by another program is waited for
  // busy_ms at most.
  static Opened OpenForWriting(const std::string& path, int busy_ms = kBusyTimeoutMs);
  // Opens an existing regular file read-only; never changes it, nor its
  // -wal and -shm files. Where SQLite cannot read it in place for want of
  // write access (a WAL-mode file in a read-only folder), a private copy of
  // the file and its WAL is read instead.
  static Opened OpenForReading(const std::string& path);

  // Renames a damaged file (and its -wal and -shm companions) to a new name
  // beside it, NAME.damaged-YYYYMMDD-HHMMSS[-N]. The new name, or "" with a
  // message when it cannot be renamed.
  static std::string SetAside(const std::string& path, std::string& error);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Appends one exercise in one transaction; false with a message (nothing
  // of it is stored then). busy, when given, tells whether it failed only
  // because another program held the lock past the busy timeout.
  bool Append(const Exercise& e, std::string& error, bool* busy = nullptr);

  // How long Append waits for a lock held by another program.
  void SetBusyTimeout(int ms);

  // Moves what the WAL holds into the file itself. SQLite does not on
  // closing a file that was moved or removed, and the WAL left under the
  // old name then belongs to no file.
  void Checkpoint();

  // Whether path still names the file this store has open: false once it
  // was removed, moved away or replaced.
  bool IsAt(const std::string& path) const;

  // Every exercise in the order checked. Records that are not a whole
  // checked exercise (see Problem) are left out and counted in skipped.
  bool ReadAll(std::vector<Exercise>& out, int& skipped, std::string& error);

 private:
  explicit Store(sqlite3* db);
  static Opened OpenForWritingOnce(const std::string& path, int busy_ms, int& rc);
  sqlite3* db_;
  bool learning_column_;                        // a file of version 1 read as it is has none
  unsigned long long device_ = 0, inode_ = 0;   // the file opened
  std::string copy_folder_;                     // the private copy read, removed with the store
};

}   // namespace history
