// SPDX-License-Identifier: GPL-2.0-or-later
// The program as a user gets it: `cmake --install` into a scratch prefix
// gives the installed layout, and the program started from an empty folder,
// as the build leaves it and as installed, reaches its main screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/x_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kBlue = 0x0000AA, kDarkGrey = 0x555555, kLightGrey = 0xAAAAAA, kBlack = 0x000000;

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("tonmera-install-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    const std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '" +
                                (root_ / "prefix").string() + "' >'" + (root_ / "install.log").string() + "' 2>&1";
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed; see " << (root_ / "install.log"); }

  static fs::path prefix() { return root_ / "prefix"; }
  static fs::path home() { return root_ / "home"; }

  static inline fs::path root_;
  static inline bool installed_ = false;
};

TEST_F(Installed, EveryFileInItsPlace) {
  const std::string id = "org.tonmera.Tonmera";
  std::vector<std::string> programs = {"bin/tonmera"};
  if (TOOLS_INSTALLED)
    programs.insert(programs.end(), {"bin/tonmera-bmp2icon", "bin/tonmera-gallery", "bin/tonmera-screenshot"});
  for (const std::string& p : programs) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(fs::is_regular_file(prefix() / p));
    EXPECT_EQ(access((prefix() / p).c_str(), X_OK), 0) << "not executable";
  }
  std::vector<std::string> files = {
      "share/tonmera/icons.dat",
      "share/tonmera/mouse.dat",
      "share/applications/" + id + ".desktop",
      "share/metainfo/" + id + ".metainfo.xml",
      "share/icons/hicolor/16x16/apps/" + id + ".png",
      "share/icons/hicolor/32x32/apps/" + id + ".png",
      "share/icons/hicolor/48x48/apps/" + id + ".png",
      "share/icons/hicolor/64x64/apps/" + id + ".png",
      "share/icons/hicolor/128x128/apps/" + id + ".png",
      "share/icons/hicolor/256x256/apps/" + id + ".png",
      "share/icons/hicolor/scalable/apps/" + id + ".svg",
      "share/man/man6/tonmera.6.gz",
      "share/locale/en/LC_MESSAGES/tonmera.mo",
      "share/doc/tonmera/copyright",
      "share/doc/tonmera/changelog.gz",
  };
  if (TOOLS_INSTALLED)
    files.insert(files.end(), {"share/man/man1/tonmera-bmp2icon.1.gz", "share/man/man1/tonmera-gallery.1.gz",
                               "share/man/man1/tonmera-screenshot.1.gz"});
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(fs::is_regular_file(prefix() / f));
    EXPECT_GT(fs::is_regular_file(prefix() / f) ? fs::file_size(prefix() / f) : 0, 0u);
  }
  EXPECT_FALSE(fs::exists(prefix() / "bin/icons.dat")) << "data files belong in share/tonmera";
  EXPECT_FALSE(fs::exists(prefix() / "bin/mouse.dat")) << "data files belong in share/tonmera";
}

// Started with an empty folder as its working directory and as $HOME: the
// data files come from beside the executable or from ../share/tonmera.
TEST_F(Installed, StartedFromAnEmptyFolderReachesTheMainScreen) {
  struct Case {
    const char* name;
    fs::path program;
    const char* locale;   // LC_ALL
    bool english;
  };
  const Case cases[] = {
      {"the build folder's program", fs::path(BUILD_DIR) / "tonmera", "C.UTF-8", false},
      {"the installed program", prefix() / "bin/tonmera", "C.UTF-8", false},
      // A locale the machine need not have generated: the catalog is found all the same.
      {"the installed program in English", prefix() / "bin/tonmera", "en_GB.UTF-8", true},
      {"the build folder's program in English", fs::path(BUILD_DIR) / "tonmera", "en_GB.UTF-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    livetest::Xvfb x(1024, 768);
    ASSERT_TRUE(x.running()) << x.error();
    const fs::path was = fs::current_path();
    fs::current_path(home());
    livetest::Child program(
        {c.program.string(), "--scale", "1"},
        {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy", "HOME=" + home().string(),
         "XDG_DATA_HOME=" + (home() / ".local/share").string(), std::string("LC_ALL=") + c.locale, "LANGUAGE="});
    fs::current_path(was);
    ASSERT_TRUE(program.started());
    const auto window = livetest::find_silent_window(x.name(), "Tonmera");
    ASSERT_TRUE(window) << program.err();
    std::system(("DISPLAY=" + x.name() + " xdotool key --window " + std::to_string(*window) + " Return").c_str());
    std::optional<livetest::Picture> screen;
    // Not captured once it has ended: import waits for ever on a window gone.
    for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(100ms);
      if (!program.running()) break;
      screen = livetest::capture_window(x.name(), *window);
      if (screen && screen->width == 640 && screen->at(500, 20) == kBlue) break;
    }
    ASSERT_TRUE(program.running()) << "ended before its main screen: " << program.out() << program.err();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width, 640);
    EXPECT_EQ(screen->at(500, 20), kBlue) << "title bar of the note window";
    EXPECT_EQ(screen->at(544, 78), kDarkGrey) << "keyboard 2 is grey";
    EXPECT_EQ(screen->at(23, 413), kLightGrey) << "the face of the first button";
    // The first letters of "Прослушать" and of "Listen", on the button's face.
    EXPECT_EQ(screen->at(40, 418), c.english ? kLightGrey : kBlack) << "\"П\"";
    EXPECT_EQ(screen->at(55, 418), c.english ? kBlack : kLightGrey) << "\"L\"";
    std::string error;
    ASSERT_TRUE(livetest::request_close(x.display(), *window, error)) << error;
    EXPECT_EQ(program.wait(30s), 0) << program.err();
  }
}

}   // namespace
