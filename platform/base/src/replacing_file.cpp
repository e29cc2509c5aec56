// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-or-nothing file writes: a temporary file beside the target, renamed
// over it at the end; a device or a pipe written to directly.
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <utility>

#include "platform/i18n.h"

namespace platform {
namespace {

// The permissions a new file gets from fopen: 0666 less the umask. Read
// from /proc where it can be, since setting the umask to read it back races
// with other threads creating files.
unsigned new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return 0666u & ~static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// How long a writer waits for a process to open a named pipe for reading.
constexpr auto kPipeReaderWait = std::chrono::seconds(2);

void fill_random(unsigned char* bytes, std::size_t size) {
#ifndef __EMSCRIPTEN__
  if (::getentropy(bytes, size) == 0) return;
#endif
  // Without the system's source a guessable name is still refused by O_EXCL.
  std::random_device device;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(device());
}

// While it lives, a write into a pipe whose reader has gone fails with
// EPIPE instead of ending the process by SIGPIPE, so that the writer can
// say what failed (a recording stops, a session goes on).
class PipeSignalHeld {
 public:
  explicit PipeSignalHeld(bool hold) {
#ifndef __EMSCRIPTEN__
    if (!hold) return;
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    active_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &before_) == 0;
    was_pending_ = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
#else
    (void)hold;
#endif
  }
  ~PipeSignalHeld() {
#ifndef __EMSCRIPTEN__
    if (!active_) return;
    const int saved = errno;
    // The signal our own write raised is taken away; one that was there before stays.
    const timespec now{};
    if (!was_pending_)
      while (::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {}
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    errno = saved;
#endif
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
#ifndef __EMSCRIPTEN__
  sigset_t pipe_{}, before_{};
  bool active_ = false, was_pending_ = false;
#endif
};

}   // namespace

std::string write_failure_reason(const std::string& path, int number) {
  struct stat st {};
  if (number == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
    return i18n::tr_utf8("no process reads from the pipe");
  return std::strerror(number);
}

int create_new_file(const std::string& name) {
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int create_temporary(const std::string& near, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[12];
    fill_random(random, sizeof random);
    name = near + ".";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    const int fd = create_new_file(name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

ReplacingFile::ReplacingFile(std::string path, Mode mode) : path_(std::move(path)) {
  struct stat old {};
  bool exists = ::stat(path_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    fail("write", errno);
    return;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    fail("write", EISDIR);
    return;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    // An endless device or a pipe has no contents to copy.
    if (mode == Mode::Append) {
      fail("append to", EINVAL, i18n::tr_utf8("not a regular file"));
      return;
    }
    open_direct(S_ISFIFO(old.st_mode));
    return;
  }
  // A link is written through: the file it names is the one replaced, and
  // the temporary file lies beside that one, on its file system.
  target_ = path_;
  if (exists) {
    char real[PATH_MAX];
    if (::realpath(path_.c_str(), real) == nullptr) {
      fail("write", errno);
      return;
    }
    target_ = real;
  }
  mode_bits_ = exists ? static_cast<unsigned>(old.st_mode & 07777) : new_file_mode();

  const int fd = create_temporary(target_, temp_);
  if (fd < 0) {
    temp_.clear();
    fail("write", errno);
    return;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int number = errno;
    ::close(fd);
    fail("write", number);
    return;
  }
  if (mode == Mode::Append && exists) copy_target();
}

void ReplacingFile::copy_target() {
  const int in = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) {
    fail("read", errno);
    if (in >= 0) ::close(in);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(in);
    fail("append to", EINVAL, i18n::tr_utf8("not a regular file"));
    return;
  }
  char block[16384];
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read", errno);
    if (got <= 0 || !write(block, static_cast<std::size_t>(got))) break;
  }
  ::close(in);
}

void ReplacingFile::open_direct(bool fifo) {
  direct_ = true;
  // Not blocking: a pipe with no reader would hold the program before it
  // has said anything. A reader starting at the same moment is waited for.
  const auto until = std::chrono::steady_clock::now() + kPipeReaderWait;
  int fd;
  while ((fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno == EINTR) continue;
    if (errno != ENXIO || !fifo) {
      fail("write", errno);
      return;
    }
    if (std::chrono::steady_clock::now() >= until) {
      fail("write", ENXIO);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    // It changed between the look and the open: nothing is written into it.
    const int number = errno;
    ::close(fd);
    fail("write", number != 0 ? number : EAGAIN, i18n::tr_utf8("it changed while it was opened"));
    return;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int number = errno;
    ::close(fd);
    fail("write", number);
  }
}

ReplacingFile::~ReplacingFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::fail(const char* what, int number, std::string reason) {
  if (!ok()) return;   // the first failure is the one to tell
  error_number_ = number != 0 ? number : EIO;
  reason_ = reason.empty() ? write_failure_reason(path_, error_number_) : std::move(reason);
  // One sentence for each verb, for the catalogs.
  error_ = i18n::format(std::strcmp(what, "read") == 0        ? i18n::tr_utf8("cannot read %s: %s")
                        : std::strcmp(what, "append to") == 0 ? i18n::tr_utf8("cannot append to %s: %s")
                                                              : i18n::tr_utf8("cannot write %s: %s"),
                        path_.c_str(), reason_.c_str());
}

bool ReplacingFile::write(const void* data, std::size_t size) {
  if (!ok()) return false;
  const PipeSignalHeld held(direct_);
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) fail("write", errno);
  return ok();
}

bool ReplacingFile::flush() {
  if (!ok()) return false;
  const PipeSignalHeld held(direct_);
  errno = 0;
  if (std::fflush(file_) != 0) fail("write", errno);
  return ok();
}

bool ReplacingFile::publish() {
  if (!ok()) return false;
  const PipeSignalHeld held(direct_);
  errno = 0;
  if (std::fflush(file_) != 0) fail("write", errno);
  if (!ok() || direct_ || published_) return ok();
  if (::fchmod(::fileno(file_), static_cast<mode_t>(mode_bits_)) != 0) fail("write", errno);
  if (ok() && std::rename(temp_.c_str(), target_.c_str()) != 0) fail("write", errno);
  if (!ok()) return false;
  temp_.clear();   // it is the target now
  published_ = true;
  return true;
}

bool ReplacingFile::commit() {
  if (!ok()) return false;
  const PipeSignalHeld held(direct_);
  errno = 0;
  if (std::fflush(file_) != 0) fail("write", errno);
  if (!direct_) {
    if (ok() && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) fail("write", errno);
    if (ok() && !published_ && ::fchmod(::fileno(file_), static_cast<mode_t>(mode_bits_)) != 0) fail("write", errno);
  }
  errno = 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) fail("write", errno);
  if (ok() && !direct_ && !published_ && std::rename(temp_.c_str(), target_.c_str()) != 0) fail("write", errno);
  if (!ok()) return false;
  temp_.clear();   // it is the target now
  return true;
}

}   // namespace platform
