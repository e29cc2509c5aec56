// SPDX-License-Identifier: GPL-2.0-or-later
// The real program in a real window: build/tonmera on a private Xvfb display,
// driven with xdotool and looked at with ImageMagick's import, for a short
// session: the main screen, a note exercise with its window, its check and
// the history it leaves, "Выход".
#include <cairo.h>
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
#include <optional>
#include <ostream>
#include <sstream>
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
    // As from an interactive shell, whatever the test run was started from
    // (a background job ignores Ctrl+C, nohup SIGHUP).
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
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

// Asks `done` again and again for up to `seconds`; whether it said yes.
template <typename Condition>
bool WaitUntil(double seconds, Condition done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (done()) return true;
    Sleep(0.05);
  } while (std::chrono::steady_clock::now() < end);
  return done();
}

// The window's pixels as the X server holds them; empty when they cannot be read.
livetest::Picture Grab(const std::string& window) {
  return livetest::CaptureWindow(std::getenv("DISPLAY"), std::stoul(window)).value_or(livetest::Picture{});
}

// One pixel as red, green, blue; -1s outside the picture.
Rgb At(const livetest::Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return {-1, -1, -1};
  const uint32_t c = p.At(x, y);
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
    ASSERT_TRUE(xvfb_->Running()) << xvfb_->Error();
    setenv("DISPLAY", xvfb_->Name().c_str(), 1);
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

  // Waits (bounded, the machine may be loaded) for one pixel of the window to have a colour, or to lose it.
  bool WaitForColour(int x, int y, Rgb colour, bool is = true) {
    return WaitUntil(20, [&] { return (At(Grab(window_), x, y) == colour) == is; });
  }
  // Waits for the title screen to be drawn: something on it is not black.
  bool WaitForTitleScreen() {
    return WaitUntil(20, [&] {
      const livetest::Picture p = Grab(window_);
      for (int y = 0; y < p.height; y += 4)
        for (int x = 0; x < p.width; x += 4)
          if (At(p, x, y) != kBlack) return true;
      return false;
    });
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
  const fs::path dir_ = scratch_.Path();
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
  const std::string text = testkit::ReadFile(out.string());
  EXPECT_NE(text.find("Программисты: "), std::string::npos) << text;
  EXPECT_NE(text.find("Написание программ на заказ: "), std::string::npos) << text;

  // The check went into the history in the scratch folder, and the statistics read it back.
  EXPECT_TRUE(fs::exists(dir_ / "data/tonmera/history.sqlite"));
  const std::string stats = Output("./tonmera --stats 2>&1");
  EXPECT_EQ(stats.rfind("Tonmera history: 1 exercise checked\n", 0), 0u) << stats;
  const std::string csv = Output("./tonmera --stats --format=csv 2>&1");
  EXPECT_NE(csv.find("\nperiod,notes,all time,,1,8,"), std::string::npos) << csv;
}

// The window carries the program's icon, the tuning fork of its desktop
// icon, for a window manager's title bar and task switcher (_NET_WM_ICON).
TEST_F(Xvfb, TheWindowCarriesTheDesktopIcon) {
  const char* const png = "desktop/icons/64x64/apps/org.tonmera.Tonmera.png";
  cairo_surface_t* desktop = cairo_image_surface_create_from_png(png);
  ASSERT_EQ(cairo_surface_status(desktop), CAIRO_STATUS_SUCCESS) << png;
  ASSERT_EQ(cairo_image_surface_get_format(desktop), CAIRO_FORMAT_ARGB32);
  const int size = cairo_image_surface_get_width(desktop), stride = cairo_image_surface_get_stride(desktop);
  cairo_surface_flush(desktop);
  const unsigned char* data = cairo_image_surface_get_data(desktop);
  std::vector<uint32_t> want;   // premultiplied, as cairo keeps it
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) want.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  cairo_surface_destroy(desktop);

  ASSERT_NO_FATAL_FAILURE(StartProgram({"./tonmera", "--scale", "1", "--no-history"}, dir_ / "stdout.txt"));
  // The property may follow the window's mapping by a moment.
  std::string property;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    property = Output("xprop -id " + window_ + " -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON");
    if (property.find(" = ") != std::string::npos) break;
    Sleep(0.05);
  } while (std::chrono::steady_clock::now() < end);
  const size_t equals = property.find(" = ");
  ASSERT_NE(equals, std::string::npos) << "no icon: " << property;
  std::vector<uint32_t> icon;
  std::istringstream words(property.substr(equals + 3));
  for (std::string word; std::getline(words, word, ',');) icon.push_back(uint32_t(std::stoul(word)));
  ASSERT_GE(icon.size(), 2u);
  ASSERT_EQ(icon[0], uint32_t(size)) << "width";
  ASSERT_EQ(icon[1], uint32_t(size)) << "height";
  ASSERT_EQ(icon.size(), 2u + want.size());
  int different = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const uint32_t a = icon[2 + i] >> 24;   // straight ARGB in the property
    const uint32_t w = want[i];
    bool same = a == w >> 24;
    for (int shift = 0; shift < 24 && same; shift += 8) {
      const int premultiplied = int(((icon[2 + i] >> shift) & 0xFF) * a / 255);
      same = std::abs(premultiplied - int((w >> shift) & 0xFF)) <= 1;
    }
    different += !same;
  }
  EXPECT_EQ(different, 0) << "pixels unlike the desktop icon's";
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
    const std::string text = testkit::ReadFile(out.string());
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

// Asked to end by a signal at any point of a session (Ctrl+C, SIGTERM from
// kill or a service manager, SIGHUP from a terminal hanging up), the program
// ends as when its window is closed: the credits, the recording finished,
// the exercise checked before in the history, closed (no journal left
// beside it); then by that signal, so that the status says so.
enum class State { Title, MainScreen, Playing, CheckWindow };
struct SignalCase {
  int sig;
  State state;
};
std::string CaseName(const SignalCase& c) {
  const char* sig = c.sig == SIGINT ? "Sigint" : c.sig == SIGTERM ? "Sigterm" : "Sighup";
  const char* state = c.state == State::Title        ? "OnTheTitleScreen"
                      : c.state == State::MainScreen ? "OnTheMainScreen"
                      : c.state == State::Playing    ? "WhilePlaying"
                                                     : "InTheCheckWindow";
  return std::string(sig) + state;
}
void PrintTo(const SignalCase& c, std::ostream* os) { *os << CaseName(c); }

class EndingSignal : public Xvfb, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignal, EndsAsAClosedWindowDoesThenByTheSignal) {
  const SignalCase c = GetParam();
  const fs::path out = dir_ / "stdout.txt", wav = dir_ / "session.wav", history = dir_ / "history.sqlite";
  ASSERT_NO_FATAL_FAILURE(
      StartProgram({"./tonmera", "--scale", "1", "--record", wav.string(), "--history", history.string()}, out));
  ASSERT_TRUE(WaitForTitleScreen()) << "no title screen";
  if (c.state != State::Title) {
    std::system(("xdotool key --window " + window_ + " Return").c_str());
    ASSERT_TRUE(WaitForColour(23, 413, kLightGrey)) << "no main screen";
    Click(75, 420);   // "Прослушать": 8 notes of 400 ms
    ASSERT_TRUE(WaitForColour(105, 107, kBlue)) << "no note playing window";
    ASSERT_TRUE(WaitForColour(488, 323, kLightGrey)) << "\"Проверка\" never unlocked";
    Click(496, 125);   // "Ре" for the first note
    Click(540, 331);   // "Проверка"
    ASSERT_TRUE(WaitForColour(100, 15, kBlue)) << "no check window";
    if (c.state != State::CheckWindow) {
      std::system(("xdotool key --window " + window_ + " space").c_str());
      ASSERT_TRUE(WaitForColour(100, 15, kBlue, false)) << "the check window stayed";
    }
    if (c.state == State::Playing) {
      Click(75, 420);
      ASSERT_TRUE(WaitForColour(105, 107, kBlue)) << "no note playing window";
    }
  }
  ASSERT_GT(program_, 0);
  kill(program_, c.sig);
  const int code = WaitFor(program_, 20);
  if (code >= 0) program_ = -1;
  const std::string text = ReadAll(out);
  EXPECT_EQ(code, 128 + c.sig) << text;
  EXPECT_NE(text.find("Программисты: "), std::string::npos) << text;
  EXPECT_NE(text.find("Написание программ на заказ: "), std::string::npos) << text;

  const std::string rec = ReadAll(wav);
  ASSERT_GE(rec.size(), 44u);
  EXPECT_EQ(Le32(rec, 4), rec.size() - 8) << "RIFF size of a finished recording";
  EXPECT_EQ(Le32(rec, 40), rec.size() - 44) << "data size of a finished recording";

  if (c.state == State::Title) {
    EXPECT_FALSE(fs::exists(history)) << "nothing was checked";
    return;
  }
  EXPECT_GT(rec.size(), 44u + 2 * 22050u) << "the notes were recorded";
  for (const char* journal : {"-wal", "-shm"})
    EXPECT_FALSE(fs::exists(history.string() + journal)) << journal << ": the history was not closed";
  const std::string stats = Output("./tonmera --history " + history.string() + " --stats 2>&1");
  EXPECT_EQ(stats.rfind("Tonmera history: 1 exercise checked\n", 0), 0u) << stats;
}

std::vector<SignalCase> AllSignalCases() {
  std::vector<SignalCase> cases;
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    for (State state : {State::Title, State::MainScreen, State::Playing, State::CheckWindow})
      cases.push_back({sig, state});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(EachSignalInEachState, EndingSignal, ::testing::ValuesIn(AllSignalCases()),
                         [](const ::testing::TestParamInfo<SignalCase>& p) { return CaseName(p.param); });

}   // namespace
