// SPDX-License-Identifier: GPL-2.0-or-later
// The program's command line and its tools': each option, each bad value and
// the exit statuses, through the real parsing function and, for the rows a
// user meets first, through the real binaries (with no display, so that a
// binary that tried to open a window would end with 1 instead). Then how a
// run ends: Ctrl+C, SIGTERM and SIGHUP, and a recording that stopped early.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "cp866.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "support/command_words.h"
#include "support/files.h"
#include "support/processes.h"
#include "tonquiz.h"

namespace fs = std::filesystem;
namespace cli = platform::cli;
using A = cli::Parsed::Action;
using namespace std::chrono_literals;

namespace {

// The test runs in a fresh empty folder: what it makes there is seen, and
// the data files are found only beside the executables (the build folder).
class InEmptyFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(home_); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  testkit::ScratchFolder scratch_{"cli"};
  const fs::path dir_ = scratch_.Path();
  fs::path home_;
};

struct ParseCase {
  std::vector<std::string> args;
  A action;
  int scale = 0;
  bool fullscreen = false;
  std::string record = {};
  std::optional<uint32_t> seed = {};
  std::string error = {};   // UsageError: the whole message, without the program's name
};
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return testkit::PrintCommand(os, "tonmera", c.args); }

tonmera::CommandLine Parse(const std::vector<std::string>& args) {
  const testkit::CommandWords words("tonmera", args);
  return tonmera::ParseCommandLine(words.Argc(), words.Argv());
}

using TonmeraCommandLine = InEmptyFolder;

TEST_F(TonmeraCommandLine, EachOptionAndEachBadValue) {
  const std::string big = "4294967295";
  const ParseCase cases[] = {
      {{}, A::Run},
      {{"--scale", "3"}, A::Run, 3},
      {{"--scale=64"}, A::Run, 64},
      {{"--scale", "1", "--scale", "2"}, A::Run, 2},
      {{"--fullscreen"}, A::Run, 0, true},
      {{"--record", "out.wav"}, A::Run, 0, false, "out.wav"},
      {{"--record=a b.wav", "--fullscreen", "--scale=2"}, A::Run, 2, true, "a b.wav"},
      {{"--seed", "0"}, A::Run, 0, false, "", 0u},
      {{"--seed=" + big}, A::Run, 0, false, "", 4294967295u},
      {{"--help"}, A::Help},
      {{"-h", "--bogus-but-later"}, A::UsageError, 0, false, "", {}, "unrecognized option '--bogus-but-later'"},
      {{"--version"}, A::Version},
      {{"-V"}, A::Version},
      {{"--scale", "0"}, A::UsageError, 0, false, "", {}, "invalid scale '0' (a whole number from 1 to 64)"},
      {{"--scale", "65"}, A::UsageError, 0, false, "", {}, "invalid scale '65' (a whole number from 1 to 64)"},
      {{"--scale=2x"}, A::UsageError, 0, false, "", {}, "invalid scale '2x' (a whole number from 1 to 64)"},
      {{"--scale", "-2"},
       A::UsageError,
       0,
       false,
       "",
       {},
       "option '--scale' requires an argument, not the option '-2'"},
      {{"--scale"}, A::UsageError, 0, false, "", {}, "option '--scale' requires an argument"},
      {{"--seed", "4294967296"},
       A::UsageError,
       0,
       false,
       "",
       {},
       "invalid seed '4294967296' (a whole number from 0 to 4294967295)"},
      {{"--seed=x"}, A::UsageError, 0, false, "", {}, "invalid seed 'x' (a whole number from 0 to 4294967295)"},
      {{"--fullscreen=no"}, A::UsageError, 0, false, "", {}, "option '--fullscreen' doesn't allow an argument"},
      {{"--record", "--headless"},
       A::UsageError,
       0,
       false,
       "",
       {},
       "option '--record' requires an argument, not the option '--headless'"},
      {{"--record="}, A::UsageError, 0, false, "", {}, "option '--record' requires a non-empty argument"},
      {{"--headless"}, A::UsageError, 0, false, "", {}, "unrecognized option '--headless'"},
      {{"play"}, A::UsageError, 0, false, "", {}, "extra operand 'play'"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const tonmera::CommandLine r = Parse(c.args);
    ASSERT_EQ(int(r.action), int(c.action)) << r.error;
    EXPECT_EQ(r.error, c.error);
    if (c.action != A::Run) continue;
    EXPECT_EQ(r.options.scale, c.scale);
    EXPECT_EQ(r.options.fullscreen, c.fullscreen);
    EXPECT_EQ(r.options.record_path, c.record);
    EXPECT_EQ(r.seed, c.seed);
    EXPECT_EQ(r.options.title, "Tonmera");
  }
  EXPECT_TRUE(Files().empty()) << "parsing makes no file";
}

TEST_F(TonmeraCommandLine, ARecordingNeverReplacesADataFile) {
  const fs::path exe_dir = fs::canonical("/proc/self/exe").parent_path();
  ASSERT_TRUE(fs::exists(exe_dir / "icons.dat")) << "the data files are built beside the tests";
  fs::create_symlink(exe_dir / "mouse.dat", dir_ / "link.wav");
  fs::create_directories(dir_ / "sub");
  std::ofstream(dir_ / "mouse.dat") << "a user's own pointer file";
  const std::string replace = "it would replace the data file ";
  const std::string instead = "the next start would read it as the data file icons.dat, in place of ";
  struct RecordCase {
    std::string path;
    std::string why;   // the reason given for the refusal; "" = accepted
  };
  const RecordCase cases[] = {
      {(exe_dir / "icons.dat").string(), replace + (exe_dir / "icons.dat").string()},   // the one the lookup finds
      {"link.wav", replace + (exe_dir / "mouse.dat").string()},                         // the same file by another name
      {"./mouse.dat", replace + "./mouse.dat"},                                         // a user's own, found first
      {(exe_dir / "mouse.dat").string(), replace + (exe_dir / "mouse.dat").string()},   // one the lookup passes over
      // A new file here would be found first at the next start.
      {"icons.dat", instead + (exe_dir / "icons.dat").string()},
      {(dir_ / "icons.dat").string(), instead + (exe_dir / "icons.dat").string()},
      {"sub/icons.dat", ""},   // a folder the lookup does not search
      {"icons.dat.wav", ""},
      {"out.wav", ""},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.path);
    const tonmera::CommandLine r = Parse({"--record", c.path});
    if (c.why.empty()) {
      EXPECT_EQ(int(r.action), int(A::Run)) << r.error;
    } else {
      EXPECT_EQ(int(r.action), int(A::UsageError));
      EXPECT_EQ(r.error, "will not record into '" + c.path + "': " + c.why);
    }
  }
  fs::remove(dir_ / "mouse.dat");
}

// ---- The real binaries ----------------------------------------------------

struct BinaryCase {
  const char* binary;
  std::vector<std::string> args;
  int status;
  std::string out_starts;   // the start of standard output ("" = nothing there)
  std::string err;          // all of standard error
};
std::ostream& operator<<(std::ostream& os, const BinaryCase& c) {
  os << fs::path(c.binary).filename().string();
  for (const auto& a : c.args) os << " [" << a << "]";
  return os;
}

std::string TryHelp(const std::string& name, const std::string& error) {
  return name + ": " + error + ". Try '" + name + " --help' for more information.\n";
}

using Binaries = InEmptyFolder;

TEST_F(Binaries, HelpVersionAndUsageErrorsOpenNoWindowAndWriteNoFile) {
  const std::string v(cli::version());
  const std::string t = "tonmera", s = "tonmera-screenshot", b = "tonmera-bmp2icon", g = "tonmera-gallery";
  const BinaryCase cases[] = {
      {TONMERA_PATH, {"--help"}, 0, "Usage: tonmera [OPTION]...\n", ""},
      {TONMERA_PATH, {"-h"}, 0, "Usage: tonmera [OPTION]...\n", ""},
      {TONMERA_PATH, {"--version"}, 0, "tonmera " + v + "\nCopyright (C) ", ""},
      {TONMERA_PATH, {"--bogus"}, 2, "", TryHelp(t, "unrecognized option '--bogus'")},
      {TONMERA_PATH, {"--headless"}, 2, "", TryHelp(t, "unrecognized option '--headless'")},
      {TONMERA_PATH,
       {"--record", "--headless"},
       2,
       "",
       TryHelp(t, "option '--record' requires an argument, not the option '--headless'")},
      {TONMERA_PATH, {"--scale", "0"}, 2, "", TryHelp(t, "invalid scale '0' (a whole number from 1 to 64)")},
      {TONMERA_PATH, {"--seed", "x"}, 2, "", TryHelp(t, "invalid seed 'x' (a whole number from 0 to 4294967295)")},
      {TONMERA_PATH,
       {"--record", "mouse.dat"},
       2,
       "",
       TryHelp(t,
               "will not record into 'mouse.dat': the next start would read it as the data file mouse.dat, "
               "in place of " +
                   (fs::path(TONMERA_PATH).parent_path() / "mouse.dat").string())},
      {SCREENSHOT_PATH, {"--help"}, 0, "Usage: tonmera-screenshot [OPTION]... FILE.png\n", ""},
      {SCREENSHOT_PATH, {"--version"}, 0, "tonmera-screenshot (tonmera) " + v + "\n", ""},
      {SCREENSHOT_PATH, {}, 2, "", TryHelp(s, "missing operand FILE.png")},
      {SCREENSHOT_PATH, {"a.png", "b.png"}, 2, "", TryHelp(s, "extra operand 'b.png'")},
      {SCREENSHOT_PATH, {"--scale", "2", "a.png"}, 2, "", TryHelp(s, "unrecognized option '--scale'")},
      {BMP2ICON_PATH, {"--help"}, 0, "Usage: tonmera-bmp2icon [--append] INPUT.bmp ICONFILE\n", ""},
      {BMP2ICON_PATH, {"--version"}, 0, "tonmera-bmp2icon (tonmera) " + v + "\n", ""},
      {BMP2ICON_PATH, {"--append"}, 2, "", TryHelp(b, "missing operands INPUT.bmp ICONFILE")},
      {GALLERY_PATH, {"--help"}, 0, "Usage: tonmera-gallery [OPTION]...\n", ""},
      {GALLERY_PATH, {"-V"}, 0, "tonmera-gallery (tonmera) " + v + "\n", ""},
      {GALLERY_PATH, {"--scale=99"}, 2, "", TryHelp(g, "invalid scale '99' (a whole number from 1 to 64)")},
      {GALLERY_PATH, {"extra"}, 2, "", TryHelp(g, "extra operand 'extra'")},
  };
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                               "SDL_AUDIODRIVER=dummy"};
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    std::vector<std::string> argv = {c.binary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    livetest::Child child(argv, no_display);
    ASSERT_TRUE(child.Started());
    const auto status = child.Wait(60s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    EXPECT_EQ(*status, c.status) << child.Err();
    EXPECT_EQ(child.Err(), c.err);
    if (c.out_starts.empty()) {
      EXPECT_EQ(child.Out(), "");
    } else {
      EXPECT_EQ(child.Out().rfind(c.out_starts, 0), 0u) << child.Out();
    }
    EXPECT_TRUE(Files().empty()) << "wrote " << ::testing::PrintToString(Files());
  }
}

TEST_F(Binaries, HelpOrVersionThatCannotBeWrittenIsAFailure) {
  for (const char* binary : {TONMERA_PATH, SCREENSHOT_PATH, BMP2ICON_PATH, GALLERY_PATH})
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(binary) + " " + option);
      const int status = std::system((std::string(binary) + " " + option + " >/dev/full 2>err.txt").c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      std::ifstream in("err.txt");
      std::string line;
      std::getline(in, line);
      EXPECT_EQ(line, fs::path(binary).filename().string() + ": write error: No space left on device");
      fs::remove("err.txt");
    }
}

TEST_F(Binaries, TheHelpNamesEveryOptionTheDataFoldersAndTheExitStatuses) {
  livetest::Child child({TONMERA_PATH, "--help"}, {});
  ASSERT_EQ(child.Wait(60s), 0);
  const std::string help = child.Out();
  const fs::path exe_dir = fs::path(TONMERA_PATH).parent_path();
  for (const std::string& part :
       {std::string("      --scale N  "), std::string("      --fullscreen  "), std::string("      --record FILE.wav  "),
        std::string("      --seed N  "), std::string("  -h, --help  "), std::string("  -V, --version  "),
        "  .\n  " + exe_dir.string() + "\n  " + (exe_dir.parent_path() / "share/tonmera").string() + "\n",
        std::string("(130, 143, 129)"), std::string("pipewire driver"), std::string("SDL_AUDIODRIVER=pulseaudio"),
        std::string("Report faults to: ")})
    EXPECT_NE(help.find(part), std::string::npos) << "missing \"" << part << "\" in\n" << help;
}

// --learn: the learning mode, a session option (so not with a statistics
// run), and in the help.
TEST_F(TonmeraCommandLine, LearnTurnsOnTheLearningMode) {
  struct LearnCase {
    std::vector<std::string> args;
    bool learn;
    std::string first_session_option;
  };
  const LearnCase cases[] = {
      {{}, false, ""},
      {{"--learn"}, true, "--learn"},
      {{"--no-history", "--learn", "--seed", "3"}, true, "--learn"},
      {{"--scale", "2", "--learn"}, true, "--scale"},
  };
  // --no-history as the product's entry joins it (the history's own).
  static constexpr platform::cli::Option kJoined[] = {{"no-history", "", "do not record the exercises checked"}};
  tonmera::JoinOptions(kJoined);
  for (const LearnCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const tonmera::CommandLine l = Parse(c.args);
    EXPECT_EQ(l.action, A::Run) << l.error;
    EXPECT_EQ(l.learn, c.learn);
    EXPECT_EQ(l.first_session_option, c.first_session_option);
  }
  tonmera::JoinOptions({});
  EXPECT_EQ(Parse({"--learn=yes"}).action, A::UsageError);
}

TEST_F(Binaries, TheHelpAndTheStatisticsKnowLearn) {
  livetest::Child help({TONMERA_PATH, "--help"}, {});
  ASSERT_EQ(help.Wait(20s), 0);
  EXPECT_NE(help.Out().find("      --learn  "), std::string::npos) << help.Out();
  livetest::Child stats({TONMERA_PATH, "--stats", "--learn", "--history", "none.sqlite"}, {});
  EXPECT_EQ(stats.Wait(20s), 2) << "the statistics open no window";
  EXPECT_FALSE(fs::exists("none.sqlite"));
}

// ---- How a run ends -----------------------------------------------------

// Waits (bounded) while the child runs for `done` to say yes; whether it did.
template <typename Condition>
bool WaitWhileRunning(livetest::Child& child, Condition done) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end && child.Running()) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The title screen is shown: the program writes it on its standard output too.
bool OnTheTitleScreen(livetest::Child& child) {
  return WaitWhileRunning(child, [&] { return child.Out().find("Press any to continue") != std::string::npos; });
}

// Ctrl+C, SIGTERM or SIGHUP on the title screen: the program ends its own
// way (the credits), then as a program ended by that signal. SDL's
// offscreen driver stands in for a display. Under a file-size limit the
// recording fails early: said when it happens, and again at the end.
TEST_F(Binaries, AnEndingSignalEndsWithTheCreditsThenAsThatSignal) {
  struct InterruptCase {
    const char* what;
    int sig;
    std::vector<std::string> argv;
    std::vector<std::string> err_has;
    const char* before = "";   // on stderr before the signal is sent
  };
  const InterruptCase cases[] = {
      {"Ctrl+C", SIGINT, {TONMERA_PATH}, {}},
      {"SIGTERM", SIGTERM, {TONMERA_PATH}, {}},
      {"SIGHUP", SIGHUP, {TONMERA_PATH}, {}},
      {"Ctrl+C, recording past a file-size limit",
       SIGINT,
       {"/usr/bin/prlimit", "--fsize=20000", TONMERA_PATH, "--record", "rec.wav"},
       {"tonmera: cannot write the recording rec.wav: File too large; the recording stops here\n",
        "tonmera: cannot write the recording rec.wav: File too large; the recording is incomplete\n"},
       "the recording stops here"},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.what);
    livetest::Child child(c.argv, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(child.Started());
    // Its window open and its sound started, which it says (SDL's dummy
    // driver is no sound), and the signal the program's to take from then on;
    // what it is to say before the end already said.
    ASSERT_TRUE(livetest::Eventually(
        [&] {
          const std::string err = child.Err();
          return child.Catches(c.sig) && err.find("running silently") != std::string::npos &&
                 err.find(c.before) != std::string::npos;
        },
        30s))
        << child.Err();
    ASSERT_TRUE(child.Running()) << child.Err();
    kill(child.Pid(), c.sig);
    const auto status = child.Wait(30s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    EXPECT_EQ(*status, 128 + c.sig) << child.Err();
    EXPECT_NE(child.Out().find("Программисты: "), std::string::npos) << child.Out();
    for (const std::string& part : c.err_has) EXPECT_NE(child.Err().find(part), std::string::npos) << child.Err();
  }
}

// Started with a signal ignored, as a shell starts a background job
// (SIGINT) or nohup a command (SIGHUP), the program leaves it ignored: the
// signal meant for the script or the terminal does not end it, and another
// one still ends it its own way.
TEST_F(Binaries, AnIgnoredSignalStaysIgnored) {
  struct IgnoredCase {
    int ignored, ending;
  };
  for (const IgnoredCase c : {IgnoredCase{SIGINT, SIGTERM}, IgnoredCase{SIGHUP, SIGINT}}) {
    SCOPED_TRACE(std::string(strsignal(c.ignored)) + " ignored, then " + strsignal(c.ending));
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(c.ignored, &ignore, &previous), 0);
    livetest::Child child({TONMERA_PATH},
                          {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    sigaction(c.ignored, &previous, nullptr);
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(OnTheTitleScreen(child)) << child.Err();
    kill(child.Pid(), c.ignored);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(child.Running()) << "an ignored signal ended the program";
    kill(child.Pid(), c.ending);
    const auto status = child.Wait(20s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    EXPECT_EQ(*status, 128 + c.ending) << child.Err();
    EXPECT_NE(child.Out().find("Программисты: "), std::string::npos) << child.Out();
  }
}

// A recording that stopped early (here at a file-size limit, as on a full
// disk) makes a run that ends normally end with 1, and says why again at the
// end, below the credits.
TEST_F(InEmptyFolder, ARecordingCutShortEndsTheRunWithOne) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct Restore {
    rlimit limit;
    struct sigaction action;
    ~Restore() {
      setrlimit(RLIMIT_FSIZE, &limit);
      sigaction(SIGXFSZ, &action, nullptr);
    }
  } restore{before, previous};

  struct CutCase {
    const char* what;
    rlim_t limit;
    int code;
  };
  const CutCase cases[] = {{"whole", RLIM_INFINITY, 0}, {"cut short", 100'000, 1}};
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    rlimit limit = before;
    limit.rlim_cur = std::min(c.limit, before.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    platform::headless::RunOptions run;
    run.record_path = (dir_ / "rec.wav").string();
    run.script = [] { platform::headless::key(13); };   // past the title; closed when idle
    ::testing::internal::CaptureStderr();
    const int code = platform::headless::run(TonmeraMain, run);
    const std::string err = ::testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(code, c.code) << err;
    const std::string again = "; the recording is incomplete\n";
    if (c.code == 0) {
      EXPECT_EQ(err.find(again), std::string::npos) << err;
      EXPECT_GT(fs::file_size(run.record_path), 100'000u) << "a whole recording of the idle seconds";
    } else {
      ASSERT_GE(err.size(), again.size());
      EXPECT_EQ(err.substr(err.size() - again.size()), again) << "the last line on stderr: " << err;
      EXPECT_NE(err.find("the recording stops here"), std::string::npos) << err;
    }
    EXPECT_NE(platform::headless::stdout_text().find(cp866::from_utf8("Программисты: ")), std::string::npos);
  }
}

// Past a file-size limit set in the shell (ulimit -f, SIGXFSZ at its
// default) the programs that write a picture without a window say so and
// end with 1, and the file they were to replace is as it was, with nothing
// left beside it; the signal must not end them without a word.
TEST_F(Binaries, AWritePastTheFileSizeLimitFailsWithAMessage) {
  struct LimitCase {
    std::vector<std::string> argv;
    std::string target;
    std::string err_starts;
    // A font cache of its own that starts empty: fontconfig then fails to
    // write it under the limit too, and must not say so.
    bool empty_font_cache = false;
  };
  const LimitCase cases[] = {
      {{SCREENSHOT_PATH, "shot.png"}, "shot.png", "tonmera-screenshot: cannot write shot.png: File too large\n"},
      {{TONMERA_PATH, "--history", "none.sqlite", "--chart", "chart.png"}, "chart.png",
       "tonmera: cannot write chart.png: File too large\n"},
      {{TONMERA_PATH, "--history", "none.sqlite", "--chart", "chart.png"},
       "chart.png",
       "tonmera: cannot write chart.png: File too large\n",
       true},
  };
  struct sigaction by_default {
  }, previous{};
  by_default.sa_handler = SIG_DFL;
  sigaction(SIGXFSZ, &by_default, &previous);
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv) + (c.empty_font_cache ? ", an empty font cache" : ""));
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    const std::string old(1000, 'o');
    std::ofstream(dir_ / c.target, std::ios::binary) << old;
    std::vector<std::string> argv = {"/usr/bin/prlimit", "--fsize=2000"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
    const testkit::ScratchFolder fonts("fonts");
    if (c.empty_font_cache) env.push_back("FONTCONFIG_FILE=" + testkit::FontConfigWithOwnCache(fonts.Path()));
    livetest::Child child(argv, env);
    ASSERT_TRUE(child.Started());
    const auto status = child.Wait(60s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    EXPECT_EQ(*status, 1) << child.Err();
    EXPECT_EQ(child.Err().rfind(c.err_starts, 0), 0u) << child.Err();
    EXPECT_EQ(child.Err().find('\n'), child.Err().size() - 1) << "one line, the program's own: " << child.Err();
    std::ifstream in(dir_ / c.target, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    const std::string after = kept.str();
    EXPECT_TRUE(after == old) << "the old file is as it was: " << after.size() << " bytes";
    EXPECT_EQ(Files(), std::vector<std::string>{c.target});
  }
  sigaction(SIGXFSZ, &previous, nullptr);
}

}   // namespace
