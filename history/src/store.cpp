// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cassert>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "migration.h"

namespace history {
namespace {

constexpr int kBusyTimeoutMs = 10'000;

// The tables as created; a file of ours holds exactly these.
constexpr const char* kExerciseTable = R"sql(CREATE TABLE exercise (
  id INTEGER PRIMARY KEY,
  checked_at INTEGER NOT NULL,   -- seconds since 1970, UTC
  kind TEXT NOT NULL CHECK (kind IN ('notes', 'intervals')),
  count INTEGER NOT NULL CHECK (count BETWEEN 1 AND 18),
  length_ms INTEGER NOT NULL
))sql";
constexpr const char* kPositionTable = R"sql(CREATE TABLE position (
  exercise_id INTEGER NOT NULL REFERENCES exercise (id),
  pos INTEGER NOT NULL,          -- 1 .. count
  played INTEGER NOT NULL,       -- note number: 0 = До .. 11 = Си
  played2 INTEGER,               -- intervals: the second, higher note
  answered INTEGER,              -- NULL: no answer
  answered2 INTEGER,
  PRIMARY KEY (exercise_id, pos)
))sql";

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  int rc() const { return rc_; }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

bool IsDamage(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string Why(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// One integer from a one-row query; false with rc set on failure.
bool QueryInt(sqlite3* db, const char* sql, int64_t& value, int& rc) {
  Statement s(db, sql);
  if (!s.ok()) {
    rc = s.rc();
    return false;
  }
  rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return false;
  value = sqlite3_column_int64(s.get(), 0);
  rc = SQLITE_OK;
  return true;
}

// What the file holds, looked at without changing it.
struct Look {
  int rc = SQLITE_OK;
  int64_t application_id = 0, user_version = 0, objects = 0;
};
Look LookAt(sqlite3* db) {
  // One statement, so one snapshot: another program may be creating the file.
  Look l;
  Statement s(db,
              "SELECT (SELECT application_id FROM pragma_application_id), "
              "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)");
  l.rc = s.ok() ? sqlite3_step(s.get()) : s.rc();
  if (l.rc != SQLITE_ROW) return l;
  l.rc = SQLITE_OK;
  l.application_id = sqlite3_column_int64(s.get(), 0);
  l.user_version = sqlite3_column_int64(s.get(), 1);
  l.objects = sqlite3_column_int64(s.get(), 2);
  return l;
}

// Our two tables as we made them (and their primary key's index), nothing else.
bool OurTables(sqlite3* db, std::string& message) {
  Statement s(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
  int rc = s.ok() ? SQLITE_ROW : s.rc();
  int tables = 0, others = 0;
  while (rc == SQLITE_ROW && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
    const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
    const std::string t = type ? type : "", n = name ? name : "", q = sql ? sql : "";
    if (t == "table" &&
        ((n == "exercise" && (q == kExerciseTable || q == migration::WithLearningColumn(kExerciseTable))) ||
         (n == "position" && q == kPositionTable)))
      ++tables;
    else if (!(t == "index" && n == "sqlite_autoindex_position_1" && q.empty()))
      ++others;
  }
  if (rc != SQLITE_DONE) {
    message = Why(db);
    return false;
  }
  if (tables != 2 || others != 0) {
    message = "its tables are not those of a Tonmera history";
    return false;
  }
  return true;
}

// The checks shared by reading and writing: damage, a foreign or newer file.
// Ok also for an empty database (objects == 0), which writing fills.
Store::Status Judge(sqlite3* db, const Look& l, bool check_pages, std::string& message, int& rc) {
  rc = l.rc;
  if (l.rc != SQLITE_OK) {
    message = Why(db);
    return IsDamage(l.rc) ? Store::Status::Corrupt : Store::Status::CannotOpen;
  }
  if (l.application_id == 0 && l.objects == 0 && l.user_version == 0) return Store::Status::Ok;
  if (l.application_id != kApplicationId) {
    message = "a database of another program";
    return Store::Status::Foreign;
  }
  if (l.user_version > kSchemaVersion) {
    message = "written by a newer Tonmera (schema " + std::to_string(l.user_version) + ", this one knows " +
              std::to_string(kSchemaVersion) + ")";
    return Store::Status::Newer;
  }
  if (l.user_version < 1) {
    message = "a Tonmera database without a schema version";
    return Store::Status::Foreign;
  }
  if (!OurTables(db, message)) return Store::Status::Corrupt;
  if (check_pages) {
    Statement s(db, "PRAGMA quick_check");
    rc = s.ok() ? sqlite3_step(s.get()) : s.rc();
    if (rc != SQLITE_ROW) {
      message = Why(db);
      return IsDamage(rc) ? Store::Status::Corrupt : Store::Status::CannotOpen;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    if (text == nullptr || std::strcmp(text, "ok") != 0) {
      // The check's own report runs over many lines; one says enough.
      message = "its pages fail the integrity check";
      rc = SQLITE_CORRUPT;
      return Store::Status::Corrupt;
    }
  }
  return Store::Status::Ok;
}

struct Handle {
  sqlite3* db = nullptr;
  ~Handle() { sqlite3_close_v2(db); }
  sqlite3* release() {
    sqlite3* d = db;
    db = nullptr;
    return d;
  }
};

bool Exec(sqlite3* db, const char* sql, int& rc) {
  rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK;
}

// Creates the schema unless another program did so meanwhile.
bool CreateSchema(sqlite3* db, std::string& message, int& rc) {
  if (!Exec(db, "BEGIN IMMEDIATE", rc)) {
    message = Why(db);
    return false;
  }
  int64_t objects = 0;
  bool ok = QueryInt(db, "SELECT count(*) FROM sqlite_master", objects, rc);
  if (ok && objects == 0) {
    const std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    // Made as a file of the first version brought up to date, so that both show the same tables.
    ok = Exec(db, kExerciseTable, rc) && Exec(db, kPositionTable, rc) && migration::AddLearningColumn(db, rc) &&
         Exec(db, pragmas.c_str(), rc);
  }
  if (ok && Exec(db, "COMMIT", rc)) return true;
  message = Why(db);
  int ignored;
  Exec(db, "ROLLBACK", ignored);
  return false;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// SQLite says only "disk I/O error" or "unable to open" of a folder.
bool IsFolder(const std::string& path, std::string& message) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  message = "a folder, not a history file";
  return true;
}

}   // namespace

Store::Store(sqlite3* db) : db_(db), learning_column_(migration::HasLearningColumn(db)) {}

Store::~Store() { sqlite3_close_v2(db_); }

namespace {
bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }
}   // namespace

Store::Opened Store::OpenForWriting(const std::string& path) {
  // Two programs starting on a new file at once: one may find it locked
  // where SQLite does not wait (changing the journal mode); it tries again.
  constexpr int kPauseMs = 20;
  Opened o;
  for (int waited = 0;; waited += kPauseMs) {
    int rc = SQLITE_OK;
    o = OpenForWritingOnce(path, rc);
    if (o.status != Status::CannotOpen || !IsBusy(rc) || waited >= kBusyTimeoutMs) return o;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
  }
}

Store::Opened Store::OpenForWritingOnce(const std::string& path, int& rc) {
  Opened o;
  if (IsFolder(path, o.message)) return o;
  Handle h;
  rc = sqlite3_open_v2(path.c_str(), &h.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    o.message = Why(h.db);
    return o;
  }
  sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(h.db, 1);
  o.status = Judge(h.db, LookAt(h.db), true, o.message, rc);
  if (o.status != Status::Ok) return o;
  // WAL: readers never wait for the writer, and a killed writer leaves its
  // last transaction out instead of half in.
  {
    Statement s(h.db, "PRAGMA journal_mode = WAL");
    rc = s.ok() ? sqlite3_step(s.get()) : s.rc();
    if (rc != SQLITE_ROW) {
      o.message = Why(h.db);
      o.status = IsDamage(rc) ? Status::Corrupt : Status::CannotOpen;
      return o;
    }
  }
  int64_t objects = 0;
  if (!QueryInt(h.db, "SELECT count(*) FROM sqlite_master", objects, rc) ||
      (objects == 0 && !CreateSchema(h.db, o.message, rc))) {
    if (o.message.empty()) o.message = Why(h.db);
    o.status = IsDamage(rc) ? Status::Corrupt : Status::CannotOpen;
    return o;
  }
  // Another program may have made it something else meanwhile.
  const Look now = LookAt(h.db);
  o.status = Judge(h.db, now, false, o.message, rc);
  if (o.status != Status::Ok) return o;
  if (now.user_version < kSchemaVersion && !migration::MigrateToLearning(h.db, o.message, rc)) {
    o.status = IsDamage(rc) ? Status::Corrupt : Status::CannotOpen;
    return o;
  }
  o.store.reset(new Store(h.release()));
  return o;
}

Store::Opened Store::OpenForReading(const std::string& path) {
  Opened o;
  if (!Exists(path)) {
    o.status = Status::Missing;
    o.message = "no history yet";
    return o;
  }
  if (IsFolder(path, o.message)) return o;
  Handle h;
  int rc = sqlite3_open_v2(path.c_str(), &h.db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    o.message = Why(h.db);
    return o;
  }
  sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(h.db, 1);
  const Look l = LookAt(h.db);
  o.status = Judge(h.db, l, false, o.message, rc);
  if (o.status != Status::Ok) return o;
  if (l.objects == 0) {
    o.status = Status::Missing;
    o.message = "an empty database";
    return o;
  }
  o.store.reset(new Store(h.release()));
  return o;
}

std::string Store::SetAside(const std::string& path, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string target = path + ".damaged-" + stamp;
  for (int n = 2; Exists(target) || Exists(target + "-wal"); ++n)
    target = path + ".damaged-" + stamp + "-" + std::to_string(n);
  // The file last: while its journal is still beside it, nothing new starts
  // from a stale journal.
  for (const char* companion : {"-wal", "-shm"}) {
    const std::string from = path + companion;
    if (Exists(from) && std::rename(from.c_str(), (target + companion).c_str()) != 0) {
      error = "cannot rename " + from + ": " + std::strerror(errno);
      return "";
    }
  }
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    error = "cannot rename it: " + std::string(std::strerror(errno));
    return "";
  }
  return target;
}

bool Store::Append(const Exercise& e, std::string& error) {
  assert(Problem(e).empty());
  int rc = SQLITE_OK;
  if (!Exec(db_, "BEGIN IMMEDIATE", rc)) {
    error = Why(db_);
    return false;
  }
  bool ok = false;
  {
    Statement ex(db_, learning_column_
                          ? "INSERT INTO exercise (checked_at, kind, count, length_ms, learning) VALUES (?, ?, ?, ?, ?)"
                          : "INSERT INTO exercise (checked_at, kind, count, length_ms) VALUES (?, ?, ?, ?)");
    Statement pos(db_,
                  "INSERT INTO position (exercise_id, pos, played, played2, answered, answered2) "
                  "VALUES (?, ?, ?, ?, ?, ?)");
    if (ex.ok() && pos.ok()) {
      sqlite3_bind_int64(ex.get(), 1, e.checked_at);
      sqlite3_bind_text(ex.get(), 2, KindName(e.kind), -1, SQLITE_STATIC);
      sqlite3_bind_int(ex.get(), 3, e.count);
      sqlite3_bind_int(ex.get(), 4, e.length_ms);
      if (learning_column_) sqlite3_bind_int(ex.get(), 5, e.learning ? 1 : 0);
      ok = sqlite3_step(ex.get()) == SQLITE_DONE;
      const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
      // Positions left over from a record of this id removed by hand would
      // spoil the new record.
      Statement stale(db_, "DELETE FROM position WHERE exercise_id = ?");
      if (ok && stale.ok()) {
        sqlite3_bind_int64(stale.get(), 1, id);
        ok = sqlite3_step(stale.get()) == SQLITE_DONE;
      }
      int n = 1;
      for (const Position& p : e.positions) {
        if (!ok) break;
        sqlite3_reset(pos.get());
        sqlite3_bind_int64(pos.get(), 1, id);
        sqlite3_bind_int(pos.get(), 2, n++);
        sqlite3_bind_int(pos.get(), 3, p.played);
        const int8_t optional[] = {p.played2, p.answered, p.answered2};
        for (int k = 0; k < 3; ++k) {
          if (optional[k] == kNone)
            sqlite3_bind_null(pos.get(), 4 + k);
          else
            sqlite3_bind_int(pos.get(), 4 + k, optional[k]);
        }
        ok = sqlite3_step(pos.get()) == SQLITE_DONE;
      }
    }
  }
  if (ok && Exec(db_, "COMMIT", rc)) return true;
  error = Why(db_);
  Exec(db_, "ROLLBACK", rc);
  return false;
}

namespace {

// A column that must be an integer in [lo, hi], or NULL where allowed (kNone).
bool Column(sqlite3_stmt* s, int i, int64_t lo, int64_t hi, bool nullable, int64_t& value) {
  const int type = sqlite3_column_type(s, i);
  if (type == SQLITE_NULL) {
    value = kNone;
    return nullable;
  }
  if (type != SQLITE_INTEGER) return false;
  value = sqlite3_column_int64(s, i);
  return value >= lo && value <= hi;
}

}   // namespace

bool Store::ReadAll(std::vector<Exercise>& out, int& skipped, std::string& error) {
  out.clear();
  skipped = 0;
  int rc = SQLITE_OK;
  // One read transaction: the two queries see the same records.
  if (!Exec(db_, "BEGIN", rc)) {
    error = Why(db_);
    return false;
  }
  struct Guard {
    sqlite3* db;
    ~Guard() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
  } guard{db_};

  std::vector<Exercise> all;
  std::vector<bool> bad;
  std::unordered_map<int64_t, std::size_t> index;
  {
    Statement s(db_,
                learning_column_
                    ? "SELECT id, checked_at, kind, count, length_ms, learning FROM exercise ORDER BY checked_at, id"
                    : "SELECT id, checked_at, kind, count, length_ms, 0 FROM exercise ORDER BY checked_at, id");
    if (!s.ok()) {
      error = Why(db_);
      return false;
    }
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      Exercise e;
      int64_t count = 0, length = 0;
      const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
      const bool known_kind = kind && (std::strcmp(kind, "notes") == 0 || std::strcmp(kind, "intervals") == 0);
      bool ok = sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER &&
                sqlite3_column_type(s.get(), 1) == SQLITE_INTEGER && known_kind &&
                Column(s.get(), 3, 1, kMaxCount, false, count) && Column(s.get(), 4, 1, INT32_MAX, false, length);
      e.checked_at = sqlite3_column_int64(s.get(), 1);
      e.kind = known_kind && std::strcmp(kind, "intervals") == 0 ? Kind::Intervals : Kind::Notes;
      e.count = static_cast<int>(count);
      e.length_ms = static_cast<int>(length);
      e.learning = sqlite3_column_int64(s.get(), 5) == 1;
      if (!ok) {
        ++skipped;
        continue;
      }
      if (!index.emplace(sqlite3_column_int64(s.get(), 0), all.size()).second) {
        ++skipped;
        continue;
      }
      all.push_back(std::move(e));
      bad.push_back(false);
    }
    if (rc != SQLITE_DONE) {
      error = Why(db_);
      return false;
    }
  }
  {
    Statement s(db_,
                "SELECT exercise_id, pos, played, played2, answered, answered2 FROM position "
                "ORDER BY exercise_id, pos");
    if (!s.ok()) {
      error = Why(db_);
      return false;
    }
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      if (sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER) continue;
      const auto it = index.find(sqlite3_column_int64(s.get(), 0));
      if (it == index.end()) continue;   // a position of no exercise
      Exercise& e = all[it->second];
      int64_t pos = 0, played = 0, played2 = 0, answered = 0, answered2 = 0;
      const bool ok =
          Column(s.get(), 1, 1, kMaxCount, false, pos) && Column(s.get(), 2, 0, kNotes - 1, false, played) &&
          Column(s.get(), 3, 0, kNotes - 1, true, played2) && Column(s.get(), 4, 0, kNotes - 1, true, answered) &&
          Column(s.get(), 5, 0, kNotes - 1, true, answered2);
      // Positions come in order 1, 2, ...: anything else (a gap, a repeat) spoils the record.
      if (!ok || pos != static_cast<int64_t>(e.positions.size()) + 1 || e.positions.size() >= kMaxCount) {
        bad[it->second] = true;
        continue;
      }
      e.positions.push_back(Position{static_cast<int8_t>(played), static_cast<int8_t>(played2),
                                     static_cast<int8_t>(answered), static_cast<int8_t>(answered2)});
    }
    if (rc != SQLITE_DONE) {
      error = Why(db_);
      return false;
    }
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (bad[i] || !Problem(all[i]).empty()) {
      ++skipped;
      continue;
    }
    out.push_back(std::move(all[i]));
  }
  return true;
}

}   // namespace history
