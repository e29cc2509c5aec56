// SPDX-License-Identifier: GPL-2.0-or-later
// Files for tests: scratch folders that go with their owner, whole files read
// and written in one call.
#pragma once

#include <filesystem>
#include <string>

namespace testkit {

// A fresh folder of this process, removed with everything in it (made
// writable again first, for tests that take its permissions away).
class ScratchFolder {
 public:
  // The folder's name starts with tonmera-<tag>-, in the temporary folder.
  explicit ScratchFolder(const std::string& tag = "test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A path in this test run's own scratch folder, which lasts as long as the
// process.
std::string TempPath(const std::string& name);
// Writes bytes to TempPath(name) and gives that path.
std::string TempFile(const std::string& name, const std::string& bytes);

// Writes a fontconfig configuration into the folder: the system's fonts and
// rules, with the folder's own font cache, empty until fontconfig writes it
// (and no other). Run a program with FONTCONFIG_FILE set to the path given.
std::string FontConfigWithOwnCache(const std::filesystem::path& folder);

// Under the sanitizers LSAN_OPTIONS names a suppressions file in the clone,
// which a program run as another user may not reach (a clone in a private
// folder): a copy goes into `folder`, readable by all, and what is given is
// LSAN_OPTIONS naming the copy, for that program. "" when nothing names one.
std::string ReachableLsanOptions(const std::filesystem::path& folder);

// The whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file with the bytes; false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);

}   // namespace testkit
