// SPDX-License-Identifier: GPL-2.0-or-later
// The data-file lookup: which folder wins when several hold the file, and
// what is opened when none does.
#include <gtest/gtest.h>

#include <filesystem>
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
  const fs::path root_ = scratch_.path();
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

TEST(DataFolders, CurrentFolderThenTheExecutablesThenItsShareFolder) {
  const std::vector<std::string> folders = platform::data_folders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], ".");
  EXPECT_EQ(fs::path(folders[1]), fs::canonical("/proc/self/exe").parent_path());
  EXPECT_EQ(fs::path(folders[2]), fs::path(folders[1]).parent_path() / "share" / "tonmera");
}

}   // namespace
