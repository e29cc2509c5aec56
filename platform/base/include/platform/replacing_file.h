// SPDX-License-Identifier: GPL-2.0-or-later
// A file written whole or not at all. The bytes go to a temporary file in
// the target's folder, which is renamed over the target only once every
// write, the flush to disk and the close have succeeded. Until then, and
// after any failure, the target is byte for byte as it was (or absent, if it
// was absent): a full disk, a size limit or a read-only folder cost the new
// bytes only. A symbolic link is written through to the file it names.
//
// Only a regular file (or a new name) is replaced. A device, a pipe or a
// socket (a FIFO, /dev/stdout on a pipe, /dev/null) is written to directly,
// as a shell's redirection would: there is nothing to keep, and a failed
// write still says so. A folder is refused.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// Creates a new empty file beside `near` (in its folder, named after it with
// an unguessable ending), with O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600, so
// that nothing already at that name, a planted link above all, is opened or
// followed. The descriptor, or -1 with errno set; the file's name in `name`.
int create_temporary(const std::string& near, std::string& name);
// Opens `name` for writing only if no file, link or anything else is there
// yet (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600). The descriptor, or -1 with errno.
int create_new_file(const std::string& name);

// Why writing `path` failed with errno `number`, as a user reads it: the
// system's text, but for a named pipe that nobody reads (ENXIO) that.
std::string write_failure_reason(const std::string& path, int number);

class ReplacingFile {
 public:
  enum class Mode { Replace, Append };

  // Creates the temporary file; with Append it starts as a copy of the
  // target (empty when there is none; only a regular file is appended to).
  // A failure here shows in ok().
  explicit ReplacingFile(std::string path, Mode mode = Mode::Replace);
  // Not committed: the temporary file is removed and the target left alone.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return error_number_ == 0; }
  // The target is a device, pipe or socket, written to as the bytes come;
  // it cannot be sought in.
  bool direct() const { return direct_; }
  // Appends to the new contents; false (and nothing more is written) once
  // anything has failed.
  // A write into a pipe whose reader has gone fails with "Broken pipe".
  bool write(const void* data, std::size_t size);
  // Sends what is buffered on; false once anything has failed.
  bool flush();
  // Flushes, and makes what is written so far the target at once, the file
  // staying open: later writes go straight into it (a recording that grows
  // in place). The target gets its permissions now.
  bool publish();
  // Flushes, syncs and closes the temporary file and renames it over the
  // target, which keeps its permissions (a new one gets 0666 less the umask).
  // false when anything failed on the way; the target is then untouched.
  bool commit();
  // The open file, for a writer that seeks in it (not when direct()).
  std::FILE* stream() { return file_; }
  // Records a failure of a write made through stream().
  void fail_write(int number) { fail("write", number); }

  // What failed: "cannot write PATH: REASON" ("" while ok), the reason
  // alone, and its errno.
  const std::string& error() const { return error_; }
  const std::string& reason() const { return reason_; }
  int error_number() const { return error_number_; }

 private:
  void fail(const char* what, int number, std::string reason = "");
  void open_direct(bool fifo);
  void copy_target();

  std::string path_;     // as given, for the messages
  std::string target_;   // the file replaced: path_, or the file a link at path_ names
  std::string temp_;
  std::FILE* file_ = nullptr;
  unsigned mode_bits_ = 0;
  bool direct_ = false;
  bool published_ = false;
  std::string error_;
  std::string reason_;
  int error_number_ = 0;
};

}   // namespace platform
