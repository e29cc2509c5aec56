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

// The constants are exact 0xRRGGBB pixel values that the launch test compares with captured window
// pictures. One install runs before the first test of the fixture, and its result and scratch
// folder live in static members that both tests read. The layout test only looks at files under
// the prefix. The launch test goes further: for each program and locale it starts a fresh X
// server, waits for the main screen, judges a few pixels, and then closes the window and checks
// the exit code.
constexpr uint32_t kBlue = 0x0000AA, kDarkGrey = 0x555555, kLightGrey = 0xAAAAAA, kBlack = 0x000000;

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's folders.
    // Ids get reused, so whatever an earlier killed run left under the same name is removed first.
    root_ = fs::temp_directory_path() / ("tonmera-install-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    // The single quotes keep paths with spaces as one shell argument. Both output streams go to
    // the log.
    const std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '" +
                                (root_ / "prefix").string() + "' >'" + (root_ / "install.log").string() + "' 2>&1";
    // The result is stored, not asserted, so that SetUp can report it for each test.
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // A fatal failure in SetUp keeps the test body from running, so no test examines a half-filled
  // prefix.
  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed; see " << (root_ / "install.log"); }

  static fs::path Prefix() { return root_ / "prefix"; }
  static fs::path Home() { return root_ / "home"; }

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
    EXPECT_TRUE(fs::is_regular_file(Prefix() / p));
    EXPECT_EQ(access((Prefix() / p).c_str(), X_OK), 0) << "not executable";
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
    EXPECT_TRUE(fs::is_regular_file(Prefix() / f));
    // file_size throws for a missing file. Counting such a file as size 0 makes this an ordinary
    // failure, and the loop goes on to the remaining files.
    EXPECT_GT(fs::is_regular_file(Prefix() / f) ? fs::file_size(Prefix() / f) : 0, 0u);
  }
  EXPECT_FALSE(fs::exists(Prefix() / "bin/icons.dat")) << "data files belong in share/tonmera";
  EXPECT_FALSE(fs::exists(Prefix() / "bin/mouse.dat")) << "data files belong in share/tonmera";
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
      {"the installed program", Prefix() / "bin/tonmera", "C.UTF-8", false},
      // A locale the machine need not have generated: the catalog is found all the same.
      {"the installed program in English", Prefix() / "bin/tonmera", "en_GB.UTF-8", true},
      {"the build folder's program in English", fs::path(BUILD_DIR) / "tonmera", "en_GB.UTF-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the child, so it is destroyed after it: the display outlives the program
    // using it.
    livetest::Xvfb x(1024, 768);
    ASSERT_TRUE(x.Running()) << x.Error();
    // The working directory belongs to the whole process. The child inherits the empty folder when
    // it starts, then the test returns to its own.
    const fs::path was = fs::current_path();
    fs::current_path(Home());
    // Scale 1 makes window pixels match the coordinates checked below. LANGUAGE is set here
    // because gettext prefers it to LC_ALL, and the tester's own value would otherwise choose the
    // language.
    livetest::Child program(
        {c.program.string(), "--scale", "1"},
        {"DISPLAY=" + x.Name(), "SDL_AUDIODRIVER=dummy", "HOME=" + Home().string(),
         "XDG_DATA_HOME=" + (Home() / ".local/share").string(), std::string("LC_ALL=") + c.locale, "LANGUAGE="});
    fs::current_path(was);
    ASSERT_TRUE(program.Started());
    const auto window = livetest::FindSilentWindow(x.Name(), "Tonmera");
    ASSERT_TRUE(window) << program.Err();
    std::system(("DISPLAY=" + x.Name() + " xdotool key --window " + std::to_string(*window) + " Return").c_str());
    std::optional<livetest::Picture> screen;
    // Not captured once it has ended: import waits for ever on a window gone.
    for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(100ms);
      if (!program.Running()) break;
      screen = livetest::CaptureWindow(x.Name(), *window);
      if (screen && screen->width == 640 && screen->At(500, 20) == kBlue) break;
    }
    ASSERT_TRUE(program.Running()) << "ended before its main screen: " << program.Out() << program.Err();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width, 640);
    EXPECT_EQ(screen->At(500, 20), kBlue) << "title bar of the note window";
    EXPECT_EQ(screen->At(544, 78), kDarkGrey) << "keyboard 2 is grey";
    EXPECT_EQ(screen->At(23, 413), kLightGrey) << "the face of the first button";
    // The first letters of "Прослушать" and of "Listen", on the button's face.
    EXPECT_EQ(screen->At(40, 418), c.english ? kLightGrey : kBlack) << "\"П\"";
    // The two letter pixels swap colours with the language. Russian gives black at x 40 and light
    // grey at x 55, English the reverse, so a button with no text fails in either language.
    EXPECT_EQ(screen->At(55, 418), c.english ? kBlack : kLightGrey) << "\"L\"";
    std::string error;
    ASSERT_TRUE(livetest::RequestClose(x.Display(), *window, error)) << error;
    // If the wait times out there is no exit code, which does not equal 0 and so fails as well.
    EXPECT_EQ(program.Wait(30s), 0) << program.Err();
  }
}

}   // namespace
