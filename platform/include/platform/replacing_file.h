// SPDX-License-Identifier: GPL-2.0-or-later
// A file written whole or not at all. The bytes go to a temporary file in
// the target's folder, which is renamed over the target only once every
// write, the flush to disk and the close have succeeded. Until then, and
// after any failure, the target is byte for byte as it was (or absent, if it
// was absent): a full disk, a size limit or a read-only folder cost the new
// bytes only. A symbolic link is written through to the file it names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class ReplacingFile {
 public:
  enum class Mode { Replace, Append };

  // Creates the temporary file; with Append it starts as a copy of the
  // target (empty when there is none). A failure here shows in ok().
  explicit ReplacingFile(std::string path, Mode mode = Mode::Replace);
  // Not committed: the temporary file is removed and the target left alone.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return error_number_ == 0; }
  // Appends to the new contents; false (and nothing more is written) once
  // anything has failed.
  bool write(const void* data, std::size_t size);
  // Flushes, syncs and closes the temporary file and renames it over the
  // target, which keeps its permissions (a new one gets 0666 less the umask).
  // false when anything failed on the way; the target is then untouched.
  bool commit();

  // What failed: "cannot write PATH: REASON" ("" while ok), and its errno.
  const std::string& error() const { return error_; }
  int error_number() const { return error_number_; }

 private:
  void Fail(const char* what, int number);

  std::string path_;     // as given, for the messages
  std::string target_;   // the file replaced: path_, or the file a link at path_ names
  std::string temp_;
  std::FILE* file_ = nullptr;
  unsigned mode_bits_ = 0;
  std::string error_;
  int error_number_ = 0;
};

}   // namespace platform
