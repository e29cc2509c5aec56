// SPDX-License-Identifier: GPL-2.0-or-later
// The real program in a real window: build/tonmera on a private Xvfb display,
// driven with xdotool and looked at with ImageMagick's import, for a short
// session: the main screen, a note exercise with its window, its check and
// the history it leaves, "Выход".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/x_server.h"

namespace fs = std::filesystem;

namespace {

using Rgb = std::array<int, 3>;
constexpr Rgb kBlue{0, 0, 170}, kDarkGrey{85, 85, 85}, kLightGrey{170, 170, 170}, kBlack{0, 0, 0};

void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& out_path = "/dev/null", const fs::path& cwd = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (FILE* f = std::fopen(out_path.c_str(), "w")) {
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Waits up to `seconds` for the child; its exit status, or -1 if still running.
int WaitFor(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Sleep(0.05);
  }
  return -1;
}

// The window's pixels as the X server holds them; empty when they cannot be read.
livetest::Picture Grab(const std::string& window) {
  return livetest::capture_window(std::getenv("DISPLAY"), std::stoul(window)).value_or(livetest::Picture{});
}

// One pixel as red, green, blue; -1s outside the picture.
Rgb At(const livetest::Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return {-1, -1, -1};
  const uint32_t c = p.at(x, y);
  return {int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)};
}

// How long a test waits for what must come; it stops waiting as soon as it
// comes, so a loaded machine only makes it slower.
constexpr double kPatience = 30;

// Grabs the window until its picture satisfies `ready` (the program draws in
// its own time), at most kPatience seconds; the last picture grabbed.
livetest::Picture WaitForPicture(const std::string& window, const std::function<bool(const livetest::Picture&)>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  livetest::Picture p;
  do {
    p = Grab(window);
    if (ready(p)) return p;
    Sleep(0.05);
  } while (std::chrono::steady_clock::now() < end);
  return p;
}

// The title screen is drawn, its blue top line and its last line ("Press
// any to continue", on the 20th text row): the program waits for its key.
bool OnTitleScreen(const livetest::Picture& p) {
  if (At(p, 5, 45) != kBlue) return false;
  for (int y = 344; y < 360; ++y)
    for (int x = 224; x < 392; ++x)
      if (At(p, x, y) != kBlack && At(p, x, y)[0] >= 0) return true;
  return false;
}

class Xvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(fs::exists("tonmera")) << "run from the build folder";
    ASSERT_NO_FATAL_FAILURE(StartServer());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The history of the exercises checked here goes into the scratch folder, never the user's own.
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    EndProgram();
    StopServer();
  }

  // A display of our own, numbered by the server, so that tests side by side never share one.
  void StartServer() {
    xvfb_ = std::make_unique<livetest::Xvfb>(1024, 768);
    ASSERT_TRUE(xvfb_->running()) << xvfb_->error();
    setenv("DISPLAY", xvfb_->name().c_str(), 1);
  }
  void StopServer() { xvfb_.reset(); }
  void EndProgram() {
    if (program_ > 0 && WaitFor(program_, 0) < 0) {
      kill(program_, SIGKILL);
      WaitFor(program_, 5);
    }
    program_ = -1;
  }

  // Starts the program and finds its window.
  void StartProgram(const std::vector<std::string>& argv, const fs::path& out, const fs::path& cwd = {}) {
    program_ = Spawn(argv, out.string(), cwd);
    window_ = Output("timeout 30 xdotool search --sync --onlyvisible --name '^Tonmera - no sound$' | head -1");
    ASSERT_FALSE(window_.empty()) << "no window";
  }
  // Enter past the title screen; `main` gets the main screen, which shows the
  // note exercise's window, keyboard 2 grey and "Прослушать" ready.
  void ToMainScreen(livetest::Picture& main) {
    std::system(("xdotool key --window " + window_ + " Return").c_str());
    main = WaitForPicture(window_, [](const livetest::Picture& p) {
      return At(p, 500, 20) == kBlue && At(p, 544, 78) == kDarkGrey && At(p, 23, 413) == kLightGrey;
    });
    ASSERT_EQ(main.width, 640);
    EXPECT_EQ(At(main, 500, 20), kBlue) << "title bar of the note window";
    EXPECT_EQ(At(main, 544, 78), kDarkGrey) << "keyboard 2 is grey";
    EXPECT_EQ(At(main, 23, 413), kLightGrey) << "\"Прослушать\" is not locked";
  }

  // Presses and holds the left button long enough for the program's polling to see it.
  void Click(int x, int y) {
    std::system(("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y)).c_str());
    Sleep(0.15);
    std::system("xdotool mousedown 1");
    Sleep(0.15);
    std::system("xdotool mouseup 1");
    Sleep(0.2);
  }

  std::unique_ptr<livetest::Xvfb> xvfb_;
  pid_t program_ = -1;
  testkit::ScratchFolder scratch_{"xvfb"};
  const fs::path dir_ = scratch_.path();
  std::string window_;
};

TEST_F(Xvfb, ANoteExerciseInTheWindowThenExit) {
  const fs::path out = dir_ / "stdout.txt";
  ASSERT_NO_FATAL_FAILURE(StartProgram({"./tonmera", "--scale", "1"}, out));
  const livetest::Picture title = Grab(window_);
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 480) << "--scale 1 gives the screen's own size";

  livetest::Picture main;
  ASSERT_NO_FATAL_FAILURE(ToMainScreen(main));
  EXPECT_EQ(At(main, 488, 323), kDarkGrey) << "\"Проверка\" is locked";
  // SDL's dummy audio is no sound: the title a window manager shows says so.
  const std::string name = Output("xprop -id " + window_ + " _NET_WM_NAME");
  EXPECT_NE(name.find("\"Tonmera - no sound\""), std::string::npos) << name;

  Click(75, 420);   // "Прослушать": 8 notes of 400 ms
  const livetest::Picture playing =
      WaitForPicture(window_, [](const livetest::Picture& p) { return At(p, 105, 107) == kBlue; });
  EXPECT_EQ(At(playing, 105, 107), kBlue) << "the note playing window";
  const livetest::Picture after = WaitForPicture(
      window_, [](const livetest::Picture& p) { return At(p, 105, 107) == kBlack && At(p, 488, 323) == kLightGrey; });
  EXPECT_EQ(At(after, 105, 107), kBlack) << "wiped back to wallpaper";
  EXPECT_EQ(At(after, 488, 323), kLightGrey) << "\"Проверка\" unlocked";

  Click(496, 125);   // "Ре" for the first note
  Click(540, 331);   // "Проверка"
  const livetest::Picture checked =
      WaitForPicture(window_, [](const livetest::Picture& p) { return At(p, 100, 15) == kBlue; });
  EXPECT_EQ(At(checked, 100, 15), kBlue) << "title bar of the check window";
  std::system(("xdotool key --window " + window_ + " space").c_str());
  const livetest::Picture closed =
      WaitForPicture(window_, [](const livetest::Picture& p) { return At(p, 100, 15) != kBlue; });
  EXPECT_NE(At(closed, 100, 15), kBlue) << "the check window closed";

  Click(290, 420);   // "Выход"
  const int code = WaitFor(program_, kPatience);
  if (code >= 0) program_ = -1;
  EXPECT_EQ(code, 0);
  const std::string text = testkit::read_file(out.string());
  EXPECT_NE(text.find("Программисты: "), std::string::npos) << text;
  EXPECT_NE(text.find("Написание программ на заказ: "), std::string::npos) << text;

  // The check went into the history in the scratch folder, and the statistics read it back.
  EXPECT_TRUE(fs::exists(dir_ / "data/tonmera/history.sqlite"));
  const std::string stats = Output("./tonmera --stats 2>&1");
  EXPECT_EQ(stats.rfind("Tonmera history: 1 exercise checked\n", 0), 0u) << stats;
  const std::string csv = Output("./tonmera --stats --format=csv 2>&1");
  EXPECT_NE(csv.find("\nperiod,notes,all time,,1,8,"), std::string::npos) << csv;
}

// The program started from an empty folder, as built and as a moved
// installed tree (<prefix>/bin/tonmera with <prefix>/share/tonmera), finds
// its data files and reaches its main screen; closed by Ctrl+C it shows the
// credits and ends as SIGINT does.
TEST_F(Xvfb, FromAnEmptyFolderToTheMainScreen) {
  const fs::path built = fs::absolute("tonmera");
  const fs::path prefix = dir_ / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/tonmera");
  fs::copy_file(built, prefix / "bin/tonmera");
  for (const char* data : {"icons.dat", "mouse.dat"}) fs::copy_file(data, prefix / "share/tonmera" / data);
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  for (const fs::path& program : {built, prefix / "bin/tonmera"}) {
    SCOPED_TRACE(program.string());
    const fs::path out = dir_ / "stdout.txt";
    ASSERT_NO_FATAL_FAILURE(StartProgram({program.string(), "--scale", "1"}, out, empty));
    ASSERT_TRUE(OnTitleScreen(WaitForPicture(window_, OnTitleScreen)));
    livetest::Picture main;
    ASSERT_NO_FATAL_FAILURE(ToMainScreen(main));
    kill(program_, SIGINT);
    const int code = WaitFor(program_, kPatience);
    if (code >= 0) program_ = -1;
    EXPECT_EQ(code, 128 + SIGINT);
    const std::string text = testkit::read_file(out.string());
    EXPECT_NE(text.find("Программисты: "), std::string::npos) << text;
    EXPECT_TRUE(fs::is_empty(empty)) << "nothing written where it was started";
  }
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// The X server going away, or the window destroyed by another client, ends
// the program as closing the window does: the recording finished, the
// credits, exit status 0.
TEST_F(Xvfb, LosingTheDisplayEndsTheProgramAsClosingTheWindowDoes) {
  enum class Loss { ServerKilled, WindowDestroyed };
  struct LossCase {
    const char* what;
    Loss loss;
    bool main_screen;   // after the title screen, with notes played
  };
  const LossCase cases[] = {
      {"server killed on the title screen", Loss::ServerKilled, false},
      {"server killed on the main screen", Loss::ServerKilled, true},
      {"window destroyed on the title screen", Loss::WindowDestroyed, false},
      {"window destroyed on the main screen", Loss::WindowDestroyed, true},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!xvfb_) {
      ASSERT_NO_FATAL_FAILURE(StartServer());
    }
    const fs::path out = dir_ / "stdout.txt", wav = dir_ / "session.wav";
    fs::remove(wav);
    program_ = Spawn({"./tonmera", "--scale", "1", "--record", wav.string()}, out.string());
    window_ = Output("timeout 30 xdotool search --sync --onlyvisible --name '^Tonmera - no sound$' | head -1");
    ASSERT_FALSE(window_.empty()) << "no window";
    ASSERT_TRUE(OnTitleScreen(WaitForPicture(window_, OnTitleScreen)));
    if (c.main_screen) {
      livetest::Picture main;
      ASSERT_NO_FATAL_FAILURE(ToMainScreen(main));
      Click(75, 420);   // "Прослушать": the chip plays, the recording grows
      // Until the recording on disk holds more than half a second.
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
      std::error_code ec;
      while (!(fs::file_size(wav, ec) > 44u + 2 * 22050u + 8192u) && std::chrono::steady_clock::now() < end)
        Sleep(0.05);
    }
    if (c.loss == Loss::ServerKilled) {
      StopServer();
    } else {
      std::system(("xdotool windowclose " + window_).c_str());
    }
    const int code = WaitFor(program_, kPatience);
    if (code >= 0) program_ = -1;
    EndProgram();
    const std::string text = ReadAll(out);
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text.find("X Error"), std::string::npos) << text;
    EXPECT_EQ(text.find("terminate called"), std::string::npos) << text;
    EXPECT_NE(text.find("Программисты: "), std::string::npos) << text;
    EXPECT_NE(text.find("Написание программ на заказ: "), std::string::npos) << text;
    const std::string rec = ReadAll(wav);
    ASSERT_GE(rec.size(), 44u);
    EXPECT_EQ(Le32(rec, 4), rec.size() - 8) << "RIFF size of a finished recording";
    EXPECT_EQ(Le32(rec, 40), rec.size() - 44) << "data size of a finished recording";
    if (c.main_screen) {
      EXPECT_GT(rec.size(), 44u + 2 * 22050u) << "the notes were recorded";
    }
  }
}

}   // namespace
