// SPDX-License-Identifier: GPL-2.0-or-later
// The built tools started from anywhere find the program's data files: from
// an empty folder (beside the executable), from a moved installed tree
// (<prefix>/share/tonmera), a file of one's own in the current folder first,
// and the original's message when no folder has one. The screenshot tool
// runs the program itself up to its main screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Drops root's privileges for one program (util-linux).
constexpr const char* kSetpriv = "/usr/bin/setpriv";

class StartAnywhere : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = fs::path(SCREENSHOT_PATH).parent_path();
    ASSERT_TRUE(fs::exists(build_ / "icons.dat") && fs::exists(build_ / "mouse.dat"));
    home_ = fs::current_path();
    fs::create_directories(root_ / "cwd");
  }
  void TearDown() override { fs::current_path(home_); }
  struct Shot {
    int status;
    std::string err;
    std::string png;
  };
  // Runs the screenshot tool at `tool` from `cwd`, writing into the scratch
  // root; as an unprivileged user when asked and running as root.
  Shot Run(const fs::path& tool, const fs::path& cwd, bool unprivileged = false) {
    fs::current_path(cwd);
    const fs::path out = root_ / "shot.png";
    fs::remove(out);
    std::vector<std::string> argv = {tool.string(), out.string()};
    std::vector<std::string> env;
    if (unprivileged && geteuid() == 0) {
      argv.insert(argv.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
      if (const std::string lsan = testkit::ReachableLsanOptions(root_); !lsan.empty())
        env.push_back("LSAN_OPTIONS=" + lsan);
    }
    livetest::Child child(argv, env);
    const auto status = child.Wait(60s);
    fs::current_path(home_);
    return {status.value_or(-1), child.Err(), fs::exists(out) ? testkit::ReadFile(out.string()) : ""};
  }
  // A copy of the tool in <prefix>/bin, and the data files given in <prefix>/share/tonmera.
  fs::path Install(const std::string& prefix, const std::vector<std::string>& data) {
    fs::create_directories(root_ / prefix / "bin");
    fs::create_directories(root_ / prefix / "share/tonmera");
    const fs::path tool = root_ / prefix / "bin/tonmera-screenshot";
    fs::copy_file(SCREENSHOT_PATH, tool);
    for (const std::string& name : data) fs::copy_file(build_ / name, root_ / prefix / "share/tonmera" / name);
    return tool;
  }
  testkit::ScratchFolder scratch_{"anywhere"};
  const fs::path root_ = scratch_.Path();
  fs::path build_, home_;
};

TEST_F(StartAnywhere, TheMainScreenFromAnyFolderAndAMovedInstall) {
  const Shot reference = Run(SCREENSHOT_PATH, build_);
  ASSERT_EQ(reference.status, 0) << reference.err;
  ASSERT_EQ(reference.png.rfind("\x89PNG", 0), 0u);

  const Shot from_empty = Run(SCREENSHOT_PATH, root_ / "cwd");
  EXPECT_EQ(from_empty.status, 0) << from_empty.err;
  EXPECT_TRUE(from_empty.png == reference.png) << "the same main screen from an empty folder";

  const fs::path installed = Install("usr", {"icons.dat", "mouse.dat"});
  const Shot moved = Run(installed, root_ / "cwd");
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_TRUE(moved.png == reference.png) << "the same main screen from <prefix>/share/tonmera";

  // An icons.dat of one's own, every icon in yellow, wins over the installed one.
  std::string own = testkit::ReadFile((build_ / "icons.dat").string());
  for (std::size_t at = 0; at + 4 <= own.size();) {
    const auto u8 = [&](std::size_t i) { return std::size_t(uint8_t(own[i])); };
    const std::size_t pixels = (u8(at) | u8(at + 1) << 8) * (u8(at + 2) | u8(at + 3) << 8);
    ASSERT_LE(at + 4 + pixels, own.size());
    std::fill_n(own.begin() + std::ptrdiff_t(at + 4), pixels, char(14));
    at += 4 + pixels;
  }
  std::ofstream(root_ / "cwd/icons.dat", std::ios::binary) << own;
  const Shot mine = Run(installed, root_ / "cwd");
  EXPECT_EQ(mine.status, 0) << mine.err;
  EXPECT_FALSE(mine.png.empty());
  EXPECT_FALSE(mine.png == reference.png) << "drawn from the current folder's icons.dat";
}

TEST_F(StartAnywhere, NoFolderHoldingTheFileGivesTheOriginalsMessage) {
  struct MissingCase {
    const char* what;
    std::vector<std::string> installed;
    const char* message;
  };
  const MissingCase cases[] = {
      {"no data files at all", {}, "File not found mouse.dat"},
      {"only mouse.dat", {"mouse.dat"}, "File not found icons.dat"},
  };
  int n = 0;
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path tool = Install("bare" + std::to_string(n++), c.installed);
    const Shot shot = Run(tool, root_ / "cwd");
    EXPECT_EQ(shot.status, 1);
    EXPECT_NE(shot.err.find(c.message), std::string::npos) << shot.err;
    EXPECT_TRUE(shot.png.empty());
  }
}

TEST_F(StartAnywhere, AnUnreadableDataFileIsPassedOverOrNamedWithItsReason) {
  if (geteuid() == 0 && !fs::exists(kSetpriv)) GTEST_SKIP() << "root reads a file of mode 000, and no " << kSetpriv;
  const Shot reference = Run(SCREENSHOT_PATH, build_);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const fs::path installed = Install("usr", {"icons.dat", "mouse.dat"});
  const fs::path bare = Install("bare", {"mouse.dat"});
  // Reachable by the unprivileged user, who writes the picture into the root.
  for (const fs::path& p : {root_, root_ / "cwd"}) fs::permissions(p, fs::perms::all);
  fs::copy_file(build_ / "icons.dat", root_ / "cwd/icons.dat");
  fs::permissions(root_ / "cwd/icons.dat", fs::perms::none);

  const Shot passed_over = Run(installed, root_ / "cwd", true);
  EXPECT_EQ(passed_over.status, 0) << passed_over.err;
  EXPECT_TRUE(passed_over.png == reference.png) << "drawn from the installed icons.dat";

  const Shot none = Run(bare, root_ / "cwd", true);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Cannot read ./icons.dat: Permission denied"), std::string::npos) << none.err;
  EXPECT_EQ(none.err.find("File not found"), std::string::npos) << none.err;
  EXPECT_TRUE(none.png.empty());
}

}   // namespace
