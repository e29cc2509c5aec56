// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-or-nothing file writes: a temporary file beside the target, renamed
// over it at the end.
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// The permissions a new file gets from fopen: 0666 less the umask.
unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

}   // namespace

ReplacingFile::ReplacingFile(std::string path, Mode mode) : path_(std::move(path)) {
  struct stat old {};
  const bool exists = ::stat(path_.c_str(), &old) == 0;
  // A link is written through: the file it names is the one replaced, and
  // the temporary file lies beside that one, on its file system.
  target_ = path_;
  std::error_code ignored;
  if (exists && std::filesystem::is_symlink(path_, ignored)) {
    const std::filesystem::path real = std::filesystem::canonical(path_, ignored);
    if (!ignored) target_ = real.string();
  }
  mode_bits_ = exists ? static_cast<unsigned>(old.st_mode & 07777) : NewFileMode();

  temp_ = target_ + ".XXXXXX";
  const int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    temp_.clear();
    Fail("write", errno);
    return;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int number = errno;
    ::close(fd);
    Fail("write", number);
    return;
  }
  if (mode == Mode::Append && exists) {
    std::FILE* in = std::fopen(target_.c_str(), "rb");
    if (in == nullptr) {
      Fail("read", errno);
      return;
    }
    char block[16384];
    std::size_t got;
    while (ok() && (got = std::fread(block, 1, sizeof block, in)) > 0) write(block, got);
    if (ok() && std::ferror(in)) Fail("read", errno != 0 ? errno : EIO);
    std::fclose(in);
  }
}

ReplacingFile::~ReplacingFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::Fail(const char* what, int number) {
  if (!ok()) return;   // the first failure is the one to tell
  error_number_ = number != 0 ? number : EIO;
  error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(error_number_);
}

bool ReplacingFile::write(const void* data, std::size_t size) {
  if (!ok()) return false;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) Fail("write", errno);
  return ok();
}

bool ReplacingFile::commit() {
  if (!ok()) return false;
  errno = 0;
  if (std::fflush(file_) != 0) Fail("write", errno);
  if (ok() && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) Fail("write", errno);
  if (ok() && ::fchmod(::fileno(file_), static_cast<mode_t>(mode_bits_)) != 0) Fail("write", errno);
  errno = 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) Fail("write", errno);
  if (ok() && std::rename(temp_.c_str(), target_.c_str()) != 0) Fail("write", errno);
  if (!ok()) return false;
  temp_.clear();   // it is the target now
  return true;
}

}   // namespace platform
