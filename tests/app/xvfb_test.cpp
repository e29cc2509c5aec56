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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

pid_t Spawn(const std::vector<std::string>& argv, const std::string& out_path = "/dev/null",
            const fs::path& cwd = {}) {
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

// A screen capture of one window, as RGB.
struct Capture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Capture Grab(const std::string& window, const fs::path& file) {
  Capture c;
  std::system(("import -window " + window + " -depth 8 ppm:" + file.string() + " 2>/dev/null").c_str());
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> c.w >> c.h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || c.w <= 0 || c.h <= 0) return {};
  c.rgb.resize(static_cast<std::size_t>(c.w) * c.h * 3);
  in.read(reinterpret_cast<char*>(c.rgb.data()), static_cast<std::streamsize>(c.rgb.size()));
  return c;
}

class Xvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(fs::exists("tonmera")) << "run from the build folder";
    // A display of our own, numbered by the server, so that tests side by side never share one.
    xvfb_ = std::make_unique<livetest::Xvfb>(1024, 768);
    ASSERT_TRUE(xvfb_->running()) << xvfb_->error();
    setenv("DISPLAY", xvfb_->name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir_ = fs::temp_directory_path() / ("tonmera-xvfb-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The history of the exercises checked here goes into the scratch folder, never the user's own.
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    if (program_ > 0 && WaitFor(program_, 0) < 0) {
      kill(program_, SIGKILL);
      WaitFor(program_, 5);
    }
    xvfb_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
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
  fs::path dir_;
  std::string window_;
};

TEST_F(Xvfb, ANoteExerciseInTheWindowThenExit) {
  const fs::path out = dir_ / "stdout.txt";
  program_ = Spawn({"./tonmera", "--scale", "1"}, out.string());
  window_ = Output("timeout 10 xdotool search --sync --onlyvisible --name Tonmera | head -1");
  ASSERT_FALSE(window_.empty()) << "no window";
  const Capture title = Grab(window_, dir_ / "title.ppm");
  ASSERT_EQ(title.w, 640);
  ASSERT_EQ(title.h, 480) << "--scale 1 gives the screen's own size";

  std::system(("xdotool key --window " + window_ + " Return").c_str());
  Sleep(1.0);
  const Capture main = Grab(window_, dir_ / "main.ppm");
  ASSERT_EQ(main.w, 640);
  EXPECT_EQ(main.At(500, 20), kBlue) << "title bar of the note window";
  EXPECT_EQ(main.At(544, 78), kDarkGrey) << "keyboard 2 is grey";
  EXPECT_EQ(main.At(488, 323), kDarkGrey) << "\"Проверка\" is locked";
  EXPECT_EQ(main.At(23, 413), kLightGrey) << "\"Прослушать\" is not";

  Click(75, 420);   // "Прослушать": 8 notes of 400 ms
  Sleep(0.6);
  const Capture playing = Grab(window_, dir_ / "playing.ppm");
  EXPECT_EQ(playing.At(105, 107), kBlue) << "the note playing window";
  Sleep(4.0);
  const Capture after = Grab(window_, dir_ / "after.ppm");
  EXPECT_EQ(after.At(105, 107), kBlack) << "wiped back to wallpaper";
  EXPECT_EQ(after.At(488, 323), kLightGrey) << "\"Проверка\" unlocked";

  Click(496, 125);   // "Ре" for the first note
  Click(540, 331);   // "Проверка"
  Sleep(0.5);
  const Capture checked = Grab(window_, dir_ / "checked.ppm");
  EXPECT_EQ(checked.At(100, 15), kBlue) << "title bar of the check window";
  std::system(("xdotool key --window " + window_ + " space").c_str());
  Sleep(0.5);

  Click(290, 420);   // "Выход"
  const int code = WaitFor(program_, 10);
  if (code >= 0) program_ = -1;
  EXPECT_EQ(code, 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Программисты: "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Написание программ на заказ: "), std::string::npos) << text.str();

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
    program_ = Spawn({program.string(), "--scale", "1"}, out.string(), empty);
    window_ = Output("timeout 10 xdotool search --sync --onlyvisible --name Tonmera | head -1");
    ASSERT_FALSE(window_.empty()) << "no window";
    Sleep(0.3);
    std::system(("xdotool key --window " + window_ + " Return").c_str());
    Sleep(1.0);
    const Capture main = Grab(window_, dir_ / "main.ppm");
    ASSERT_EQ(main.w, 640);
    EXPECT_EQ(main.At(500, 20), kBlue) << "title bar of the note window";
    EXPECT_EQ(main.At(544, 78), kDarkGrey) << "keyboard 2 is grey";
    EXPECT_EQ(main.At(23, 413), kLightGrey) << "\"Прослушать\"";
    kill(program_, SIGINT);
    const int code = WaitFor(program_, 10);
    if (code >= 0) program_ = -1;
    EXPECT_EQ(code, 128 + SIGINT);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Программисты: "), std::string::npos) << text.str();
    EXPECT_TRUE(fs::is_empty(empty)) << "nothing written where it was started";
  }
}

}  // namespace
