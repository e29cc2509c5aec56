// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/recorder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/i18n.h"

namespace history {

// Finds the default place of the history and writes exercises there as they come. Write opens the
// store when the first exercise arrives, and again if the file has gone from its path. A busy file
// leaves the recorder usable, so the caller may try again; any other failure sets failed_, after
// which Write returns Lost without touching the file. Record makes a single attempt and turns busy
// into such a failure.
std::string DefaultPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Relative data homes are to be ignored.
  if (data && data[0] == '/') return std::string(data) + "/tonmera/history.sqlite";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) return "";
  return std::string(home) + "/.local/share/tonmera/history.sqlite";
}

bool MakeFolders(const std::string& path, std::string& error) {
  // The search starts past the root slash and makes a folder at each later one: /a/b/h.sqlite
  // gives /a, then /a/b, and the file name itself is left out.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = i18n::format(i18n::tr_utf8("cannot make %s: %s"), folder.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

Recorder::Recorder(std::string path, bool make_folders, std::FILE* messages)
    : path_(std::move(path)), make_folders_(make_folders), messages_(messages) {}

void Recorder::Note(const std::string& line) {
  if (messages_) {
    std::fprintf(messages_, i18n::tr_utf8("tonmera: history %s: %s\n"), path_.c_str(), line.c_str());
    std::fflush(messages_);
  }
}

void Recorder::Fail(const std::string& what) {
  store_.reset();
  failed_ = true;
  Note(i18n::format(i18n::tr_utf8("%s; this session is not recorded"), what.c_str()));
}

Recorder::Outcome Recorder::Open() {
  if (path_.empty()) {
    // Only fills the place of the path in the message; failed_ makes Write return before it could
    // be opened as a file.
    path_ = i18n::tr_utf8("(none)");
    Fail(i18n::tr_utf8("no home folder to keep it in"));
    return Outcome::Lost;
  }
  std::string error;
  if (make_folders_ && !MakeFolders(path_, error)) {
    Fail(error);
    return Outcome::Lost;
  }
  Store::Opened o = Store::OpenForWriting(path_, busy_ms_);
  // Returns without Fail, so failed_ stays false and the next Write opens again.
  if (o.busy) {
    busy_reason_ = o.message;
    return Outcome::Busy;
  }
  // Only damage moves the file away. A foreign or newer one stays where it is, and the session
  // goes unrecorded.
  if (o.status == Store::Status::Corrupt) {
    const std::string aside = Store::SetAside(path_, error);
    if (aside.empty()) {
      Fail(i18n::format(i18n::tr_utf8("damaged (%s) and %s"), o.message.c_str(), error.c_str()));
      return Outcome::Lost;
    }
    // Saved because the next line replaces o, while both messages below still need the first
    // reason.
    const std::string reason = o.message;
    o = Store::OpenForWriting(path_, busy_ms_);
    if (o.status == Store::Status::Ok) {
      Note(i18n::format(i18n::tr_utf8("damaged (%s); kept as %s, starting a new one"), reason.c_str(), aside.c_str()));
    } else {
      Fail(i18n::format(i18n::tr_utf8("damaged (%s), kept as %s; a new one: %s"), reason.c_str(), aside.c_str(),
                        o.message.c_str()));
      return Outcome::Lost;
    }
  } else if (o.status != Store::Status::Ok) {
    Fail(o.status == Store::Status::Foreign || o.status == Store::Status::Newer
             ? i18n::format(i18n::tr_utf8("%s, left alone"), o.message.c_str())
             : o.message);
    return Outcome::Lost;
  }
  store_ = std::move(o.store);
  return Outcome::Written;
}

void Recorder::SetBusyTimeout(int ms) {
  // Kept as well as passed on, since a store opened later takes its timeout from here.
  busy_ms_ = ms;
  if (store_) store_->SetBusyTimeout(ms);
}

Recorder::Outcome Recorder::Write(const Exercise& e) {
  if (failed_) return Outcome::Lost;
  // Removed or moved away while open: what went on into it would be lost
  // with it. A moved file takes what its WAL holds along first.
  if (store_ && !store_->IsAt(path_)) {
    store_->Checkpoint();
    store_.reset();
    if (!replaced_told_) Note(i18n::tr_utf8("removed or moved while in use; the later checks go to a new one there"));
    replaced_told_ = true;
  }
  if (!store_) {
    const Outcome opened = Open();
    if (opened != Outcome::Written) return opened;
  }
  std::string error;
  bool busy = false;
  // A busy Append has rolled back and store_ stays open, so the same exercise can be written again
  // without leaving a duplicate.
  if (store_->Append(e, error, &busy)) return Outcome::Written;
  if (busy) {
    busy_reason_ = error;
    return Outcome::Busy;
  }
  Fail(i18n::format(i18n::tr_utf8("cannot write: %s"), error.c_str()));
  return Outcome::Lost;
}

bool Recorder::Record(const Exercise& e) {
  const Outcome o = Write(e);
  if (o == Outcome::Busy) Fail(i18n::format(i18n::tr_utf8("cannot write: %s"), busy_reason_.c_str()));
  return o == Outcome::Written;
}

}   // namespace history
