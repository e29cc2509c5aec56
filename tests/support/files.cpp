// SPDX-License-Identifier: GPL-2.0-or-later
#include "files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testkit {

// Keeps test files in folders that go with their owner. ScratchFolder makes and removes one;
// TempPath names files in a single shared folder, made on its first call, and TempFile writes
// there. FontConfigWithOwnCache and ReachableLsanOptions put settings for another program into a
// folder the caller owns. ReadFile and WriteFile move raw bytes, zeros included, and a scratch
// folder that cannot be made ends the process.
ScratchFolder::ScratchFolder(const std::string& tag) {
  std::string t = (std::filesystem::temp_directory_path() / ("tonmera-" + tag + "-XXXXXX")).string();
  // mkdtemp writes the unique name over the X's in t itself, so path_ can be set only afterwards.
  if (mkdtemp(t.data()) == nullptr) std::abort();
  path_ = t;
}

// Errors are dropped because a destructor must not throw. The permissions come first: without
// write access to the folder, an ordinary user could not remove its entries.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempPath(const std::string& name) {
  static const ScratchFolder folder;
  return folder / name;
}

std::string TempFile(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath(name);
  WriteFile(path, bytes);
  return path;
}

std::string FontConfigWithOwnCache(const std::filesystem::path& folder) {
  const std::string path = (folder / "fonts.conf").string();
  WriteFile(path,
             "<?xml version=\"1.0\"?>\n"
             "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
             "<fontconfig>\n"
             "  <dir>/usr/share/fonts</dir>\n"
             "  <dir>/usr/local/share/fonts</dir>\n"
             "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
             "  <cachedir>" +
                 (folder / "font-cache").string() +
                 "</cachedir>\n"
                 "</fontconfig>\n");
  return path;
}

std::string ReachableLsanOptions(const std::filesystem::path& folder) {
  const char* options = std::getenv("LSAN_OPTIONS");
  if (options == nullptr) return "";
  std::string out, item;
  bool changed = false;
  std::stringstream in(options);
  while (std::getline(in, item, ':')) {
    if (item.rfind("suppressions=", 0) == 0) {
      const std::filesystem::path copy = folder / "lsan.supp";
      std::error_code error;
      // 13 is the length of "suppressions=". Overwriting lets a second call use the same folder.
      std::filesystem::copy_file(item.substr(13), copy, std::filesystem::copy_options::overwrite_existing, error);
      if (error) return "";
      ::chmod(copy.c_str(), 0644);
      item = "suppressions=" + copy.string();
      changed = true;
    }
    if (!out.empty()) out += ':';
    out += item;
  }
  return changed ? out : "";
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, got);
  std::fclose(f);
  return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes and can fail too; fclose stands first so that the file is
  // closed even after a short write.
  return std::fclose(f) == 0 && whole;
}

}   // namespace testkit
