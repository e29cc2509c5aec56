// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <unordered_map>

#include "migration.h"
#include "platform/i18n.h"

namespace history {
namespace {

// The tables as created; a file of ours holds exactly these.
constexpr const char* kExerciseTable = R"sql(CREATE TABLE exercise (
  id INTEGER PRIMARY KEY,
  checked_at INTEGER NOT NULL,   -- seconds since 1970, UTC
  kind TEXT NOT NULL CHECK (kind IN ('notes', 'intervals')),
  count INTEGER NOT NULL CHECK (count BETWEEN 1 AND 18),
  length_ms INTEGER NOT NULL
))sql";
// OurTables compares both texts exactly with what the file stores. Even a changed blank or SQL
// comment would make existing histories count as corrupt.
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
  bool Ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  int Rc() const { return rc_; }
  sqlite3_stmt* Get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

bool IsDamage(int rc) {
  // Extended codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) becomes 11
  // (SQLITE_CORRUPT).
  rc &= 0xFF;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// SQLite says "disk I/O error" of a full disk or a file it may not read;
// the system's own reason says what happened.
std::string Why(sqlite3* db) {
  if (db == nullptr) return i18n::tr_utf8("out of memory");
  const int rc = sqlite3_extended_errcode(db) & 0xFF;
  const int sys = sqlite3_system_errno(db);
  if (sys != 0 && (rc == SQLITE_IOERR || rc == SQLITE_FULL)) return std::strerror(sys);
  if (sys != 0 && rc == SQLITE_CANTOPEN)
    return i18n::format(i18n::tr_utf8("unable to open it: %s"), std::strerror(sys));
  return sqlite3_errmsg(db);
}

// One integer from a one-row query; false with rc set on failure.
bool QueryInt(sqlite3* db, const char* sql, int64_t& value, int& rc) {
  Statement s(db, sql);
  if (!s.Ok()) {
    rc = s.Rc();
    return false;
  }
  rc = sqlite3_step(s.Get());
  if (rc != SQLITE_ROW) return false;
  value = sqlite3_column_int64(s.Get(), 0);
  rc = SQLITE_OK;
  return true;
}

// What the file holds, looked at without changing it.
struct Look {
  // The other fields are meaningful only while rc is SQLITE_OK; after a failure they stay 0.
  int rc = SQLITE_OK;
  int64_t application_id = 0, user_version = 0, objects = 0;
};
Look LookAt(sqlite3* db) {
  // One statement, so one snapshot: another program may be creating the file.
  Look l;
  Statement s(db,
              "SELECT (SELECT application_id FROM pragma_application_id), "
              "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)");
  l.rc = s.Ok() ? sqlite3_step(s.Get()) : s.Rc();
  if (l.rc != SQLITE_ROW) return l;
  l.rc = SQLITE_OK;
  l.application_id = sqlite3_column_int64(s.Get(), 0);
  l.user_version = sqlite3_column_int64(s.Get(), 1);
  l.objects = sqlite3_column_int64(s.Get(), 2);
  return l;
}

// Our two tables as we made them (and their primary key's index), nothing else.
bool OurTables(sqlite3* db, std::string& message) {
  Statement s(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
  int rc = s.Ok() ? SQLITE_ROW : s.Rc();
  int tables = 0, others = 0;
  while (rc == SQLITE_ROW && (rc = sqlite3_step(s.Get())) == SQLITE_ROW) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 1));
    const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 2));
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
    message = i18n::tr_utf8("its tables are not those of a Tonmera history");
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
    message = i18n::tr_utf8("a database of another program");
    return Store::Status::Foreign;
  }
  if (l.user_version > kSchemaVersion) {
    message = i18n::format(i18n::tr_utf8("written by a newer Tonmera (schema %lld, this one knows %d)"),
                           static_cast<long long>(l.user_version), kSchemaVersion);
    return Store::Status::Newer;
  }
  if (l.user_version < 1) {
    message = i18n::tr_utf8("a Tonmera database without a schema version");
    return Store::Status::Foreign;
  }
  if (!OurTables(db, message)) return Store::Status::Corrupt;
  if (check_pages) {
    // Not quick_check: it passes an index that lost or garbled a row, which
    // the writer's uniqueness checks then trust.
    Statement s(db, "PRAGMA integrity_check(1)");
    rc = s.Ok() ? sqlite3_step(s.Get()) : s.Rc();
    if (rc != SQLITE_ROW) {
      message = Why(db);
      return IsDamage(rc) ? Store::Status::Corrupt : Store::Status::CannotOpen;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
    if (text == nullptr || std::strcmp(text, "ok") != 0) {
      // The check's own report runs over many lines; one says enough.
      message = i18n::tr_utf8("its pages fail the integrity check");
      rc = SQLITE_CORRUPT;
      return Store::Status::Corrupt;
    }
  }
  return Store::Status::Ok;
}

struct Handle {
  sqlite3* db = nullptr;
  ~Handle() { sqlite3_close_v2(db); }
  sqlite3* Release() {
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
  return ::lstat(path.c_str(), &st) == 0;
}

// A rename that never replaces what is at `to` (a link planted there is
// neither followed nor clobbered); where the file system cannot say so
// atomically, the name is looked at first. 0, or -1 with errno set.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifndef __EMSCRIPTEN__   // the page's file system is its own, and has no renameat2
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  if (Exists(to)) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

// Whole sentences, for the catalogs.
const char* NotAHistory(mode_t mode) {
  if (S_ISDIR(mode)) return i18n::tr_utf8("a folder, not a history file");
  if (S_ISFIFO(mode)) return i18n::tr_utf8("a FIFO, not a history file");
  if (S_ISSOCK(mode)) return i18n::tr_utf8("a socket, not a history file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return i18n::tr_utf8("a device, not a history file");
  return i18n::tr_utf8("not a regular file, not a history file");
}

// SQLite opens whatever the name leads to, and waits forever on a FIFO:
// only a regular file is opened, or a name with nothing there yet. True
// when the file may be opened (exists tells which); else a message.
bool RegularOrNothing(const std::string& path, bool& exists, std::string& message) {
  struct stat st;
  exists = false;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    message = i18n::format(i18n::tr_utf8("unable to open it: %s"), std::strerror(errno));
    return false;
  }
  exists = true;
  if (S_ISREG(st.st_mode)) return true;
  message = NotAHistory(st.st_mode);
  return false;
}

// The same for the file and the journals SQLite opens beside it (beside the
// file a link leads to, as SQLite names them).
bool FilesOpenable(const std::string& path, bool& exists, std::string& message, std::string& base) {
  if (!RegularOrNothing(path, exists, message)) return false;
  base = path;
  if (exists) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) base = real;
    std::free(real);
  }
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    bool there = false;
    if (!RegularOrNothing(base + companion, there, message)) {
      message = i18n::format(i18n::tr_utf8("its %s file: %s"), companion + 1, message.c_str());
      return false;
    }
  }
  return true;
}

bool Identity(const std::string& path, unsigned long long& device, unsigned long long& inode) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

// Where reading in place needs write access that the user lacks (the -shm
// file of a WAL-mode history, in a folder or beside a file of someone
// else), or room on a full disk to grow it.
bool WantsWriteAccess(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_IOERR || rc == SQLITE_FULL;
}

// Copies a regular file whole; absent (and true) when there is none.
bool CopyFile(const std::string& from, const std::string& to, bool& absent, std::string& message) {
  constexpr off_t kLargest = off_t{1} << 30;   // far above any history; a copy must not fill the disk
  absent = false;
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (in < 0) {
    absent = errno == ENOENT;
    if (!absent) message = i18n::format(i18n::tr_utf8("cannot read %s: %s"), from.c_str(), std::strerror(errno));
    return absent;
  }
  struct stat st;
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargest;
  if (!ok) message = i18n::format(i18n::tr_utf8("%s: not a regular file of a history's size"), from.c_str());
  const int out = ok ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
  if (ok && out < 0) {
    message = i18n::format(i18n::tr_utf8("cannot copy it to read it: %s"), std::strerror(errno));
    ok = false;
  }
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      message = i18n::format(i18n::tr_utf8("cannot read %s: %s"), from.c_str(), std::strerror(errno));
      ok = false;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        message = i18n::format(i18n::tr_utf8("cannot copy it to read it: %s"), std::strerror(w < 0 ? errno : ENOSPC));
        ok = false;
      } else {
        done += w;
      }
    }
  }
  if (out >= 0 && ::close(out) != 0 && ok) {
    message = i18n::format(i18n::tr_utf8("cannot copy it to read it: %s"), std::strerror(errno));
    ok = false;
  }
  ::close(in);
  return ok;
}

void RemoveCopy(const std::string& folder) {
  if (folder.empty()) return;
  for (const char* name : {"/h.sqlite", "/h.sqlite-wal", "/h.sqlite-shm", "/h.sqlite-journal"})
    ::unlink((folder + name).c_str());
  ::rmdir(folder.c_str());
}

// The history and its journals copied into a new private folder; "" with a
// message when they cannot be.
std::string CopyToRead(const std::string& path, std::string& message) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tonmera-read-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    message = i18n::format(i18n::tr_utf8("cannot copy it to read it: %s"), std::strerror(errno));
    return "";
  }
  bool absent = false;
  bool ok = CopyFile(path, folder + "/h.sqlite", absent, message);
  if (ok && absent) {
    message = i18n::format(i18n::tr_utf8("unable to open it: %s"), std::strerror(ENOENT));
    ok = false;
  }
  for (const char* companion : {"-wal", "-journal"})
    ok = ok && CopyFile(path + companion, folder + "/h.sqlite" + companion, absent, message);
  if (!ok) {
    RemoveCopy(folder);
    return "";
  }
  return folder;
}

}   // namespace

Store::Store(sqlite3* db) : db_(db), learning_column_(migration::HasLearningColumn(db)) {}

Store::~Store() {
  sqlite3_close_v2(db_);
  RemoveCopy(copy_folder_);
}

void Store::SetBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

void Store::Checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr); }

bool Store::IsAt(const std::string& path) const {
  unsigned long long device = 0, inode = 0;
  return Identity(path, device, inode) && device == device_ && inode == inode_;
}

namespace {
// The low byte is compared because extended result codes are switched on.
bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }
}   // namespace

Store::Opened Store::OpenForWriting(const std::string& path, int busy_ms) {
  // Two programs starting on a new file at once: one may find it locked
  // where SQLite does not wait (changing the journal mode); it tries again.
  constexpr int kPauseMs = 20;
  Opened o;
  for (int waited = 0;; waited += kPauseMs) {
    int rc = SQLITE_OK;
    o = OpenForWritingOnce(path, busy_ms, rc);
    o.busy = o.status == Status::CannotOpen && IsBusy(rc);
    if (!o.busy || waited >= busy_ms) return o;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
  }
}

Store::Opened Store::OpenForWritingOnce(const std::string& path, int busy_ms, int& rc) {
  Opened o;
  bool exists = false;
  std::string base;
  if (!FilesOpenable(path, exists, o.message, base)) return o;
  // A failed opening (a full disk) may leave a new empty WAL and a stub of
  // its index, which readers then trip over: those it made go again. Had
  // another program the file open, they would have been there before.
  struct Tidy {
    std::string wal, shm;
    bool had_wal, had_shm, keep = false;
    ~Tidy() {
      struct stat st;
      if (keep || had_wal || had_shm || (::stat(wal.c_str(), &st) == 0 && st.st_size > 0)) return;
      ::unlink(wal.c_str());
      ::unlink(shm.c_str());
    }
  } tidy{base + "-wal", base + "-shm", Exists(base + "-wal"), Exists(base + "-shm")};
  Handle h;
  rc = sqlite3_open_v2(path.c_str(), &h.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    o.message = Why(h.db);
    return o;
  }
  unsigned long long device = 0, inode = 0;
  Identity(path, device, inode);
  sqlite3_busy_timeout(h.db, busy_ms);
  sqlite3_extended_result_codes(h.db, 1);
  o.status = Judge(h.db, LookAt(h.db), true, o.message, rc);
  if (o.status != Status::Ok) return o;
  // WAL: readers never wait for the writer, and a killed writer leaves its
  // last transaction out instead of half in.
  {
    Statement s(h.db, "PRAGMA journal_mode = WAL");
    rc = s.Ok() ? sqlite3_step(s.Get()) : s.Rc();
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
  o.store.reset(new Store(h.Release()));
  tidy.keep = true;
  o.store->device_ = device;
  o.store->inode_ = inode;
  return o;
}

Store::Opened Store::OpenForReading(const std::string& path) {
  Opened o;
  bool exists = false;
  std::string base;
  if (!FilesOpenable(path, exists, o.message, base)) return o;
  if (!exists) {
    o.status = Status::Missing;
    o.message = i18n::tr_utf8("no history yet");
    return o;
  }
  std::string copy;
  Handle h;
  Look l;
  for (bool in_place : {true, false}) {
    if (!in_place) {
      sqlite3_close_v2(h.Release());
      copy = CopyToRead(path, o.message);
      if (copy.empty()) return o;
    }
    const std::string file = in_place ? path : copy + "/h.sqlite";
    // The copy is ours to write: SQLite replays its WAL there.
    const int flags = in_place ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(file.c_str(), &h.db, flags, nullptr);
    if (rc != SQLITE_OK) {
      o.message = Why(h.db);
      RemoveCopy(copy);
      return o;
    }
    sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(h.db, 1);
    l = LookAt(h.db);
    if (!in_place || !WantsWriteAccess(l.rc)) break;
  }
  int rc = SQLITE_OK;
  o.status = Judge(h.db, l, false, o.message, rc);
  if (o.status == Status::Ok && l.objects == 0) {
    o.status = Status::Missing;
    o.message = i18n::tr_utf8("an empty database");
  }
  if (o.status != Status::Ok) {
    sqlite3_close_v2(h.Release());
    RemoveCopy(copy);
    return o;
  }
  o.store.reset(new Store(h.Release()));
  o.store->copy_folder_ = copy;
  return o;
}

std::string Store::SetAside(const std::string& path, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string target = path + ".damaged-" + stamp;
  for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
    target = path + ".damaged-" + stamp + "-" + std::to_string(n);
  // The file last: while its journal is still beside it, nothing new starts
  // from a stale journal.
  for (const char* companion : {"-wal", "-shm"}) {
    const std::string from = path + companion;
    if (Exists(from) && RenameNoReplace(from, target + companion) != 0) {
      error = i18n::format(i18n::tr_utf8("cannot rename %s: %s"), from.c_str(), std::strerror(errno));
      return "";
    }
  }
  if (RenameNoReplace(path, target) != 0) {
    error = i18n::format(i18n::tr_utf8("cannot rename it: %s"), std::strerror(errno));
    return "";
  }
  return target;
}

bool Store::Append(const Exercise& e, std::string& error, bool* busy) {
  assert(Problem(e).empty());
  int rc = SQLITE_OK;
  if (busy) *busy = false;
  if (!Exec(db_, "BEGIN IMMEDIATE", rc)) {
    error = Why(db_);
    if (busy) *busy = IsBusy(rc);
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
    if (ex.Ok() && pos.Ok()) {
      sqlite3_bind_int64(ex.Get(), 1, e.checked_at);
      sqlite3_bind_text(ex.Get(), 2, KindName(e.kind), -1, SQLITE_STATIC);
      sqlite3_bind_int(ex.Get(), 3, e.count);
      sqlite3_bind_int(ex.Get(), 4, e.length_ms);
      if (learning_column_) sqlite3_bind_int(ex.Get(), 5, e.learning ? 1 : 0);
      ok = sqlite3_step(ex.Get()) == SQLITE_DONE;
      const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
      // Positions left over from a record of this id removed by hand would
      // spoil the new record.
      Statement stale(db_, "DELETE FROM position WHERE exercise_id = ?");
      if (ok && stale.Ok()) {
        sqlite3_bind_int64(stale.Get(), 1, id);
        ok = sqlite3_step(stale.Get()) == SQLITE_DONE;
      }
      int n = 1;
      for (const Position& p : e.positions) {
        if (!ok) break;
        sqlite3_reset(pos.Get());
        sqlite3_bind_int64(pos.Get(), 1, id);
        sqlite3_bind_int(pos.Get(), 2, n++);
        sqlite3_bind_int(pos.Get(), 3, p.played);
        const int8_t optional[] = {p.played2, p.answered, p.answered2};
        for (int k = 0; k < 3; ++k) {
          if (optional[k] == kNone)
            sqlite3_bind_null(pos.Get(), 4 + k);
          else
            sqlite3_bind_int(pos.Get(), 4 + k, optional[k]);
        }
        ok = sqlite3_step(pos.Get()) == SQLITE_DONE;
      }
    }
  }
  if (ok && Exec(db_, "COMMIT", rc)) return true;
  error = Why(db_);
  if (busy) *busy = IsBusy(sqlite3_extended_errcode(db_));
  Exec(db_, "ROLLBACK", rc);
  return false;
}

namespace {

// A column that must be an integer in [lo, hi], or NULL where allowed (kNone).
bool Column(sqlite3_stmt* s, int i, int64_t lo, int64_t hi, bool nullable, int64_t& value) {
  // The declared type does not bind SQLite: an INTEGER column can hold text, so the stored type is
  // checked before the value.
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
    if (!s.Ok()) {
      error = Why(db_);
      return false;
    }
    while ((rc = sqlite3_step(s.Get())) == SQLITE_ROW) {
      Exercise e;
      int64_t count = 0, length = 0;
      const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 2));
      const bool known_kind = kind && (std::strcmp(kind, "notes") == 0 || std::strcmp(kind, "intervals") == 0);
      bool ok = sqlite3_column_type(s.Get(), 0) == SQLITE_INTEGER &&
                sqlite3_column_type(s.Get(), 1) == SQLITE_INTEGER && known_kind &&
                Column(s.Get(), 3, 1, kMaxCount, false, count) && Column(s.Get(), 4, 1, INT32_MAX, false, length);
      e.checked_at = sqlite3_column_int64(s.Get(), 1);
      e.kind = known_kind && std::strcmp(kind, "intervals") == 0 ? Kind::Intervals : Kind::Notes;
      e.count = static_cast<int>(count);
      e.length_ms = static_cast<int>(length);
      e.learning = sqlite3_column_int64(s.Get(), 5) == 1;
      if (!ok) {
        ++skipped;
        continue;
      }
      if (!index.emplace(sqlite3_column_int64(s.Get(), 0), all.size()).second) {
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
    // The table itself, sorted here: an index that lost a row would lose
    // its position, and the record with it.
    Statement s(db_,
                "SELECT exercise_id, pos, played, played2, answered, answered2 FROM position NOT INDEXED "
                "ORDER BY exercise_id, pos");
    if (!s.Ok()) {
      error = Why(db_);
      return false;
    }
    while ((rc = sqlite3_step(s.Get())) == SQLITE_ROW) {
      if (sqlite3_column_type(s.Get(), 0) != SQLITE_INTEGER) continue;
      const auto it = index.find(sqlite3_column_int64(s.Get(), 0));
      if (it == index.end()) continue;   // a position of no exercise
      Exercise& e = all[it->second];
      int64_t pos = 0, played = 0, played2 = 0, answered = 0, answered2 = 0;
      const bool ok =
          Column(s.Get(), 1, 1, kMaxCount, false, pos) && Column(s.Get(), 2, 0, kNotes - 1, false, played) &&
          Column(s.Get(), 3, 0, kNotes - 1, true, played2) && Column(s.Get(), 4, 0, kNotes - 1, true, answered) &&
          Column(s.Get(), 5, 0, kNotes - 1, true, answered2);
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
