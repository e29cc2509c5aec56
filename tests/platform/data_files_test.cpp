// SPDX-License-Identifier: GPL-2.0-or-later
// The data-file lookup: which folder wins when several hold the file, and
// what is opened when none does.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data_files.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"cwd", "bin", "share/tonmera"}) fs::create_directories(root_ / d);
    folders_ = {(root_ / "cwd").string(), (root_ / "bin").string(), (root_ / "share/tonmera").string()};
  }
  testkit::ScratchFolder scratch_{"lookup"};
  const fs::path root_ = scratch_.Path();
  std::vector<std::string> folders_;
};

struct LookupCase {
  const char* held_by;   // folders that hold mouse.dat: c(urrent), b(in), s(hare)
  const char* found;     // the one that wins: "cwd", "bin", "share/tonmera", or "" for none
};

TEST_F(DataFiles, TheFirstFolderThatHoldsTheFileWins) {
  const LookupCase cases[] = {
      {"cbs", "cwd"}, {"cb", "cwd"}, {"cs", "cwd"},          {"c", "cwd"},
      {"bs", "bin"},  {"b", "bin"},  {"s", "share/tonmera"}, {"", ""},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(std::string("held by \"") + c.held_by + "\"");
    const std::pair<char, const char*> places[] = {{'c', "cwd"}, {'b', "bin"}, {'s', "share/tonmera"}};
    for (const auto& [letter, dir] : places) {
      fs::remove(root_ / dir / "mouse.dat");
      if (std::string(c.held_by).find(letter) != std::string::npos) std::ofstream(root_ / dir / "mouse.dat") << dir;
    }
    const std::string path = platform::find_data_file("mouse.dat", folders_);
    if (*c.found) {
      EXPECT_EQ(fs::path(path), root_ / c.found / "mouse.dat");
    } else {
      EXPECT_EQ(path, "mouse.dat") << "opening the bare name fails, and the message names it";
    }
  }
}

TEST_F(DataFiles, WhatDoesNotCountAsHoldingIt) {
  // A folder of that name is no data file; a link to one is.
  fs::create_directories(root_ / "cwd" / "icons.dat");
  std::ofstream(root_ / "elsewhere.dat") << "x";
  fs::create_symlink(root_ / "elsewhere.dat", root_ / "bin" / "icons.dat");
  EXPECT_EQ(fs::path(platform::find_data_file("icons.dat", folders_)), root_ / "bin" / "icons.dat");
  // A dangling link neither.
  fs::remove(root_ / "elsewhere.dat");
  std::ofstream(root_ / "share/tonmera" / "icons.dat") << "x";
  EXPECT_EQ(fs::path(platform::find_data_file("icons.dat", folders_)), root_ / "share/tonmera" / "icons.dat");
  // A name with a folder in it is a path, taken as it stands.
  EXPECT_EQ(platform::find_data_file("sub/icons.dat", folders_), "sub/icons.dat");
  EXPECT_EQ(platform::find_data_file("/no/such/icons.dat", folders_), "/no/such/icons.dat");
}

// Runs body as an unprivileged user (root reads a file of mode 000); its
// result, or false when that user cannot be had.
bool Unprivileged(const std::function<bool()>& body) {
  if (geteuid() != 0) return body();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DataFiles, AFileFoundButUnreadableIsPassedOverAndNamedWithItsReason) {
  struct UnreadableCase {
    const char* unreadable;   // folders whose icons.dat is of mode 000: c, b, s
    const char* readable;     // folders whose icons.dat can be read
    const char* found;        // "" for the bare name
    const char* failure;      // data_file_failure's text, the folder for "{}"
  };
  const UnreadableCase cases[] = {
      {"c", "b", "bin", ""},
      {"c", "s", "share/tonmera", ""},
      {"cb", "s", "share/tonmera", ""},
      {"c", "", "cwd", "Cannot read {}: Permission denied"},
      {"bs", "", "bin", "Cannot read {}: Permission denied"},
      {"", "", "", "File not found icons.dat"},
  };
  fs::permissions(root_, fs::perms::all);
  const std::pair<char, const char*> places[] = {{'c', "cwd"}, {'b', "bin"}, {'s', "share/tonmera"}};
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(std::string("unreadable in \"") + c.unreadable + "\", readable in \"" + c.readable + "\"");
    for (const auto& [letter, dir] : places) {
      const fs::path file = root_ / dir / "icons.dat";
      fs::remove(file);
      const bool unreadable = std::string(c.unreadable).find(letter) != std::string::npos;
      if (unreadable || std::string(c.readable).find(letter) != std::string::npos) std::ofstream(file) << dir;
      if (unreadable) chmod(file.c_str(), 0);
    }
    const std::string want = *c.found ? (root_ / c.found / "icons.dat").string() : "icons.dat";
    std::string failure = c.failure;
    if (const auto at = failure.find("{}"); at != std::string::npos) failure.replace(at, 2, want);
    const std::vector<std::string> folders = folders_;
    EXPECT_TRUE(Unprivileged([&] {
      const std::string path = platform::find_data_file("icons.dat", folders);
      const std::string said = platform::data_file_failure("icons.dat", folders);
      if (path != want) std::fprintf(stderr, "found %s\n", path.c_str());
      if (*c.failure && said != failure) std::fprintf(stderr, "said %s\n", said.c_str());
      return path == want && (!*c.failure || said == failure);
    }));
  }
}

TEST(DataFolders, CurrentFolderThenTheExecutablesThenItsShareFolder) {
  const std::vector<std::string> folders = platform::data_folders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], ".");
  EXPECT_EQ(fs::path(folders[1]), fs::canonical("/proc/self/exe").parent_path());
  EXPECT_EQ(fs::path(folders[2]), fs::path(folders[1]).parent_path() / "share" / "tonmera");
}

}   // namespace
