// SPDX-License-Identifier: GPL-2.0-or-later
// Keeps a session's checked exercises in the history file. Never in the
// way: when the file cannot be opened or written, one line goes to the
// message stream and the session goes on unrecorded; a damaged file is set
// aside under a new name and a fresh one started (saying so); a foreign file
// or one of a newer schema is left alone.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "history/record.h"
#include "history/store.h"

namespace history {

// $XDG_DATA_HOME/tonmera/history.sqlite, else ~/.local/share/tonmera/history.sqlite;
// "" when neither a data home nor a home folder is known.
std::string DefaultPath();
// mkdir -p of the folders above path (mode 0700); false with a message.
bool MakeFolders(const std::string& path, std::string& error);

class Recorder {
 public:
  // path: the history file; make_folders: create its missing folders (for
  // the default place). Nothing is opened before the first record.
  Recorder(std::string path, bool make_folders, std::FILE* messages = stderr);

  // Appends one exercise, waiting for another program's lock up to the
  // busy timeout. false when it was not kept (the user was told, once per
  // session).
  bool Record(const Exercise& e);

  enum class Outcome {
    Written,
    Busy,   // another program held the lock past the busy timeout: not written, try again
    Lost,   // not written, nor anything after it this session (the user was told)
  };
  // Record, except that a lock held past the busy timeout leaves the
  // session going for a later try.
  Outcome Write(const Exercise& e);
  // How long Write waits for a lock; kBusyTimeoutMs unless set.
  void SetBusyTimeout(int ms);

  // One line of the history's on the message stream.
  void Note(const std::string& line);

  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }
  // Why the last Write was Busy.
  const std::string& BusyReason() const { return busy_reason_; }

 private:
  Outcome Open();
  void Fail(const std::string& what);

  std::string path_;
  bool make_folders_;
  std::FILE* messages_;
  std::unique_ptr<Store> store_;
  bool failed_ = false;
  bool replaced_told_ = false;
  int busy_ms_ = kBusyTimeoutMs;
  std::string busy_reason_;
};

}   // namespace history
