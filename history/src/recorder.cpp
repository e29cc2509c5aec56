// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/recorder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace history {

// Finds the history file and appends a session's exercises to it. Record opens the store at the
// first exercise through Open, which makes the folders if asked and moves a damaged file aside
// before starting a new one. The first failure goes through Fail and ends recording for this
// Recorder, so later calls return false without another message.
std::string DefaultPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Relative data homes are to be ignored.
  if (data && data[0] == '/') return std::string(data) + "/tonmera/history.sqlite";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  // Empty means that no place was found; Open turns this into a failure.
  if (!home || !*home) return "";
  return std::string(home) + "/.local/share/tonmera/history.sqlite";
}

namespace {

// mkdir -p of the folders above path.
bool MakeFolders(const std::string& path, std::string& error) {
  // The search starts past the leading slash, and the part after the last slash is not made:
  // /a/b/h makes /a, then /a/b.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}   // namespace

Recorder::Recorder(std::string path, bool make_folders, std::FILE* messages)
    : path_(std::move(path)), make_folders_(make_folders), messages_(messages) {}

void Recorder::Note(const std::string& line) {
  if (messages_) {
    std::fprintf(messages_, "tonmera: history %s: %s\n", path_.c_str(), line.c_str());
    std::fflush(messages_);
  }
}

void Recorder::Fail(const std::string& what) {
  store_.reset();
  failed_ = true;
  Note(what + "; this session is not recorded");
}

bool Recorder::Open() {
  if (path_.empty()) {
    // Gives Note something to print in place of the path.
    path_ = "(none)";
    Fail("no home folder to keep it in");
    return false;
  }
  std::string error;
  if (make_folders_ && !MakeFolders(path_, error)) {
    Fail(error);
    return false;
  }
  Store::Opened o = Store::OpenForWriting(path_);
  if (o.status == Store::Status::Corrupt) {
    const std::string aside = Store::SetAside(path_, error);
    if (aside.empty()) {
      Fail("damaged (" + o.message + ") and " + error);
      return false;
    }
    // o is replaced next, and its message with it.
    const std::string reason = o.message;
    o = Store::OpenForWriting(path_);
    if (o.status == Store::Status::Ok) {
      Note("damaged (" + reason + "); kept as " + aside + ", starting a new one");
    } else {
      Fail("damaged (" + reason + "), kept as " + aside + "; a new one: " + o.message);
      return false;
    }
  } else if (o.status != Store::Status::Ok) {
    // A foreign or newer file is not a damaged one, so it is not renamed.
    Fail(o.status == Store::Status::Foreign || o.status == Store::Status::Newer ? o.message + ", left alone"
                                                                                : o.message);
    return false;
  }
  store_ = std::move(o.store);
  return true;
}

bool Recorder::Record(const Exercise& e) {
  if (failed_) return false;
  // The store is opened late: without a checked exercise no file is created.
  if (!store_ && !Open()) return false;
  std::string error;
  if (store_->Append(e, error)) return true;
  Fail("cannot write: " + error);
  return false;
}

}   // namespace history
