// SPDX-License-Identifier: GPL-2.0-or-later
// The data-file lookup: current folder, the executable's folder, the installed data folder.
#include "platform/data_files.h"

#include "platform/i18n.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::vector<std::string> data_folders() {
  std::vector<std::string> folders = {"."};
  std::error_code ec;
  // The error_code overload reports a missing /proc as an error instead of throwing, which leaves
  // the current folder alone in the list.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return folders;
  const fs::path dir = exe.parent_path();
  folders.push_back(dir.string());
  // The parent is taken from the path's text, without a "..": /opt/t/bin gives
  // /opt/t/share/tonmera.
  folders.push_back((dir.parent_path() / "share" / "tonmera").string());
  return folders;
}

namespace {

// 0 when the file can be opened for reading, else the errno.
int read_error(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer should the path name a pipe by now.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The file to open, and the first one found that could not be read.
struct Lookup {
  std::string path;
  // Empty when a readable file was found or none at all; error belongs to this path.
  std::string unreadable;
  int error = 0;
};

Lookup look(std::string_view name, const std::vector<std::string>& folders) {
  Lookup l;
  const std::string plain(name);
  l.path = plain;
  // A path skips the folders and is returned as given; only the reason for a failure is worked out
  // here.
  if (plain.empty() || plain.find('/') != std::string::npos) {
    std::error_code ec;
    if (fs::is_regular_file(plain, ec) && (l.error = read_error(plain)) != 0) l.unreadable = plain;
    return l;
  }
  for (const std::string& folder : folders) {
    const std::string candidate = (fs::path(folder) / plain).string();
    std::error_code ec;
    // A folder or a pipe of that name, or a path that cannot be examined, is passed over as if
    // absent.
    if (!fs::is_regular_file(candidate, ec)) continue;
    const int error = read_error(candidate);
    // A readable file in a later folder wins over an unreadable one before it, whose record is
    // dropped so that no failure is reported for it.
    if (error == 0) {
      l.path = candidate;
      l.unreadable.clear();
      return l;
    }
    if (l.unreadable.empty()) {
      l.unreadable = candidate;
      l.error = error;
    }
  }
  // The unreadable file is returned, so that opening it fails with its real reason.
  if (!l.unreadable.empty()) l.path = l.unreadable;
  return l;
}

}   // namespace

std::string find_data_file(std::string_view name, const std::vector<std::string>& folders) {
  return look(name, folders).path;
}

std::string find_data_file(std::string_view name) { return find_data_file(name, data_folders()); }

std::string data_file_failure(std::string_view name, const std::vector<std::string>& folders) {
  // Searches afresh, so the message describes the files as they are now, not as they were when the
  // open failed.
  const Lookup l = look(name, folders);
  if (l.unreadable.empty()) return i18n::tr("File not found ") + std::string(name);
  return i18n::tr("Cannot read ") + l.unreadable + ": " + std::strerror(l.error);
}

std::string data_file_failure(std::string_view name) { return data_file_failure(name, data_folders()); }

}   // namespace platform
