// SPDX-License-Identifier: GPL-2.0-or-later
// The data-file lookup: current folder, the executable's folder, the installed data folder.
#include "platform/data_files.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

// The order is the search order. For /usr/bin/game it gives ".", "/usr/bin" and
// "/usr/share/tonmera"; if the link cannot be read, only "." is left.
std::vector<std::string> data_folders() {
  std::vector<std::string> folders = {"."};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return folders;
  const fs::path dir = exe.parent_path();
  folders.push_back(dir.string());
  folders.push_back((dir.parent_path() / "share" / "tonmera").string());
  return folders;
}

std::string find_data_file(std::string_view name, const std::vector<std::string>& folders) {
  const std::string plain(name);
  // A name with a slash is already a path and is not searched for.
  if (plain.empty() || plain.find('/') != std::string::npos) return plain;
  for (const std::string& folder : folders) {
    const fs::path candidate = fs::path(folder) / plain;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  // Not found returns the bare name, the same as for a path, so the result alone does not tell
  // whether a file exists.
  return plain;
}

std::string find_data_file(std::string_view name) { return find_data_file(name, data_folders()); }

}   // namespace platform
