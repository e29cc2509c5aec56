// SPDX-License-Identifier: GPL-2.0-or-later
// The real program through real sound servers, headless: PipeWire as a
// Debian desktop runs it and PulseAudio, each with a null sink whose monitor
// is recorded, the program in a private Xvfb driven with xdotool. Which SDL
// driver plays by default, what reaches the sink, and what a stalled,
// restarted or sinkless server does to the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sound/signal.h"
#include "sound_server.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/x_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using soundserver::Kind;
using soundserver::SoundServer;

namespace {

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Waits up to `bound` for `condition`; true as soon as it holds.
template <typename Condition>
bool Within(std::chrono::milliseconds bound, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// build/tonmera in the test's Xvfb.
class Tonmera {
 public:
  Tonmera(const std::vector<std::string>& env) : child_({fs::absolute("tonmera").string(), "--scale", "1"}, env) {
    const auto w = livetest::FindWindow(std::getenv("DISPLAY"), "Tonmera");
    if (w) window_ = std::to_string(*w);
  }
  livetest::Child& Child() { return child_; }
  bool HasWindow() const { return !window_.empty(); }
  unsigned long Window() const { return std::stoul(window_); }

  std::string Title() const {
    const auto out = soundserver::Run("xprop -id " + window_ + " _NET_WM_NAME");
    if (!out) return "";
    const std::size_t open = out->find('"'), close = out->rfind('"');
    return open == std::string::npos || close <= open ? "" : out->substr(open + 1, close - open - 1);
  }
  bool Silent() const { return Title().find("no sound") != std::string::npos; }
  bool Sounding() const { return Title() == "Tonmera"; }

  // Past the title screen, to the main screen (its note window's blue title bar).
  bool ToMainScreen() {
    soundserver::Run("xdotool key --window " + window_ + " Return");
    return Within(10s, [&] {
      const auto p = livetest::CaptureWindow(std::getenv("DISPLAY"), Window());
      return p && p->width == 640 && p->At(500, 20) == 0x0000AA;
    });
  }
  // Presses and holds the left button long enough for the program's polling
  // to see it; returns when the button is up again.
  void Click(int x, int y) {
    soundserver::Run("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(150ms);
    soundserver::Run("xdotool mousedown 1");
    std::this_thread::sleep_for(150ms);
    soundserver::Run("xdotool mouseup 1");
  }
  void ClickKamerton() { Click(540, 360); }
  void ClickExit() { Click(290, 420); }

 private:
  livetest::Child child_;
  std::string window_;
};

// The pitch (Hz) of a tone between 380 and 500 Hz in samples [begin, end)
// of the recording: the lag of one period where the autocorrelation is
// highest in that range, refined over `periods` periods.
std::optional<double> Pitch(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, int rate,
                            std::size_t periods) {
  auto correlation = [&](std::size_t lag) {
    double sum = 0;
    for (std::size_t i = begin; i + lag < end; ++i) sum += double(s[i]) * double(s[i + lag]);
    return sum;
  };
  const auto best_lag = [&](std::size_t lo, std::size_t hi) {
    std::size_t best = lo;
    for (std::size_t lag = lo; lag <= hi; ++lag)
      if (correlation(lag) > correlation(best)) best = lag;
    return best;
  };
  const std::size_t one = best_lag(std::size_t(rate / 500), std::size_t(rate / 380));
  if (begin + periods * one * 2 > end) return std::nullopt;
  const std::size_t many = best_lag(periods * one - one / 2, periods * one + one / 2);
  // The peak between its neighbours, as a parabola.
  const double a = correlation(many - 1), b = correlation(many), c = correlation(many + 1);
  const double denominator = a - 2 * b + c;
  const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0.0;
  return rate * double(periods) / (double(many) + offset);
}

// Whether [begin, end) holds a hole: 16 samples (0.3 ms) or more of near
// silence inside the tone.
bool HasHole(const std::vector<int16_t>& s, std::size_t begin, std::size_t end) {
  std::size_t quiet = 0;
  for (std::size_t i = begin; i < end; ++i) {
    quiet = std::abs(int(s[i])) < 300 ? quiet + 1 : 0;
    if (quiet >= 16) return true;
  }
  return false;
}

// The median pitch of the 50 ms windows (every 25 ms) of [begin, end) that
// have no hole: a stream late on a loaded machine leaves holes, which the
// benchmark counts; the pitch is measured on what sounded.
std::optional<double> MedianPitch(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, int rate) {
  std::vector<double> found;
  for (std::size_t at = begin; at + std::size_t(rate / 20) <= end; at += std::size_t(rate / 40)) {
    if (HasHole(s, at, at + std::size_t(rate / 20))) continue;
    if (const auto hz = Pitch(s, at, at + std::size_t(rate / 20), rate, 10)) found.push_back(*hz);
  }
  if (found.size() < 3) return std::nullopt;
  std::nth_element(found.begin(), found.begin() + std::ptrdiff_t(found.size() / 2), found.end());
  return found[found.size() / 2];
}

// Clicks "Камертон" until its note is heard at the sink (a new stream on
// PulseAudio takes a second or two to start, and the program runs silently
// meanwhile); where in the recording the note starts.
std::optional<std::size_t> PlayUntilHeard(Tonmera& t, const soundserver::MonitorRecording& monitor) {
  for (int tries = 0; tries < 8; ++tries) {
    const std::size_t from = monitor.SoFar().size();
    t.ClickKamerton();
    std::optional<std::size_t> onset;
    if (Within(1500ms, [&] { return (onset = soundtest::Onset(monitor.SoFar(), from, 300)).has_value(); }))
      return onset;
  }
  return std::nullopt;
}

// What the program says on stderr about its sound, from its start.
bool Says(Tonmera& t, const std::string& part, std::chrono::milliseconds bound = 10s) {
  return Within(bound, [&] { return t.Child().Err().find(part) != std::string::npos; });
}

class SoundServers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xprop", "import", "pipewire", "wireplumber", "pipewire-pulse",
                             "pulseaudio", "pactl", "parec", "pw-cli", "dbus-daemon"})
      if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(fs::exists("tonmera")) << "run from the build folder";
    xvfb_ = std::make_unique<livetest::Xvfb>(1024, 768);
    ASSERT_TRUE(xvfb_->Running()) << xvfb_->Error();
    setenv("DISPLAY", xvfb_->Name().c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch_.Path() / "data").c_str(), 1);
    unsetenv("SDL_AUDIODRIVER");
  }
  // A server of its own in a fresh folder.
  std::unique_ptr<SoundServer> Server(Kind kind) {
    auto s = std::make_unique<SoundServer>(kind, scratch_.Path() / ("server" + std::to_string(++servers_)));
    EXPECT_TRUE(s->Ready()) << s->Error();
    return s;
  }

  testkit::ScratchFolder scratch_{"soundserver"};
  std::unique_ptr<livetest::Xvfb> xvfb_;
  int servers_ = 0;
};

// One way of playing: a server, and the SDL driver asked for (none: the
// program's own choice).
struct Path {
  const char* what;
  Kind server;
  const char* driver;   // SDL_AUDIODRIVER, or nullptr
  const char* plays;    // the driver the program says it plays through
};
const Path kPaths[] = {
    {"PipeWire, the program's choice", Kind::Pipewire, nullptr, "pipewire"},
    {"PipeWire through pipewire-pulse", Kind::Pipewire, "pulseaudio", "pulseaudio"},
    {"PulseAudio, the program's choice", Kind::Pulseaudio, nullptr, "pulseaudio"},
};

std::vector<std::string> DriverEnv(const Path& p) {
  return {p.driver ? std::string("SDL_AUDIODRIVER=") + p.driver : std::string("SDL_AUDIODRIVER")};
}

TEST_F(SoundServers, TheDefaultDriverIsTheServersOwnAndKamertonReachesTheSinkAt4377Hz) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.what);
    auto server = Server(p.server);
    ASSERT_TRUE(server->Ready());
    Tonmera t(DriverEnv(p));
    ASSERT_TRUE(t.HasWindow());
    EXPECT_TRUE(Says(t, std::string("sound: ") + p.plays + ",")) << t.Child().Err();
    ASSERT_TRUE(t.ToMainScreen());
    ASSERT_TRUE(Within(5s, [&] { return t.Sounding(); })) << t.Title();
    // "Ля" for the note length, 400 ms; 50 to 300 ms into it. A note with
    // too many holes to measure (a loaded machine) is played again.
    std::optional<double> hz;
    for (int attempt = 0; attempt < 5 && !hz; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(400ms);   // the last note's end
      soundserver::MonitorRecording monitor;
      ASSERT_TRUE(monitor.Started());
      const auto onset = PlayUntilHeard(t, monitor);
      ASSERT_TRUE(onset) << "never heard at the sink";
      const std::size_t from = *onset + soundserver::kMonitorRate / 20,
                        to = *onset + soundserver::kMonitorRate * 3 / 10;
      ASSERT_TRUE(Within(5s, [&] { return monitor.SoFar().size() > to; }));
      const std::vector<int16_t> heard = monitor.Stop();
      if (const char* keep = std::getenv("TONMERA_KEEP_RECORDING"))
        testkit::WriteFile(keep, std::string(reinterpret_cast<const char*>(heard.data()), heard.size() * 2));
      hz = MedianPitch(heard, from, to, soundserver::kMonitorRate);
    }
    ASSERT_TRUE(hz) << "every note had holes in more than all but two of its windows";
    EXPECT_NEAR(*hz, 437.7, 0.5);
    t.ClickExit();
    EXPECT_EQ(t.Child().Wait(10s), 0);
  }
}

// How the user ends the program.
enum class End { CloseWindow, ExitButton, Sigterm };

TEST_F(SoundServers, AStalledServerIsNoSoundAndNeverHoldsTheProgramsEnd) {
  const struct {
    const char* what;
    End end;
  } ends[] = {{"the window closed", End::CloseWindow}, {"Выход", End::ExitButton}, {"SIGTERM", End::Sigterm}};
  for (const Path& p : kPaths)
    for (const auto& e : ends) {
      SCOPED_TRACE(std::string(p.what) + ", ended by " + e.what);
      auto server = Server(p.server);
      ASSERT_TRUE(server->Ready());
      Tonmera t(DriverEnv(p));
      ASSERT_TRUE(t.HasWindow());
      ASSERT_TRUE(t.ToMainScreen());
      ASSERT_TRUE(Within(5s, [&] { return t.Sounding(); })) << t.Title();
      // Stalled while it plays: "Камертон" heard at the sink.
      soundserver::MonitorRecording monitor;
      ASSERT_TRUE(PlayUntilHeard(t, monitor)) << "never heard at the sink";
      server->Stall();
      EXPECT_TRUE(Within(2s, [&] { return t.Silent(); })) << "the title is still \"" << t.Title() << "\"";
      // The note (400 ms, by the wall clock now) ends before "Выход" is taken.
      std::this_thread::sleep_for(1s);
      const auto asked = std::chrono::steady_clock::now();
      switch (e.end) {
        case End::CloseWindow: {
          std::string error;
          ASSERT_TRUE(livetest::RequestClose(xvfb_->Display(), t.Window(), error)) << error;
          break;
        }
        case End::ExitButton: t.ClickExit(); break;
        case End::Sigterm: kill(t.Child().Pid(), SIGTERM); break;
      }
      const auto code = t.Child().Wait(2s);
      EXPECT_TRUE(code) << "still running "
                        << std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count()
                        << " s after it was asked to end, with the server stopped";
      server->Resume();
      if (!code) {
        kill(t.Child().Pid(), SIGKILL);
        continue;
      }
      if (e.end != End::Sigterm) {
        EXPECT_EQ(*code, 0);
      }
      EXPECT_NE(t.Child().Out().find("Программисты: "), std::string::npos) << "the credits";
    }
}

// A server that ends and starts again: the program says once that the
// device went away and once that it is back, and plays on.
TEST_F(SoundServers, ARestartedServerIsOneGoneAndOneBack) {
  for (const Path& p : kPaths) {
    if (p.driver) continue;   // the program's own choice for each server
    SCOPED_TRACE(p.what);
    auto server = Server(p.server);
    ASSERT_TRUE(server->Ready());
    Tonmera t(DriverEnv(p));
    ASSERT_TRUE(t.HasWindow());
    ASSERT_TRUE(Says(t, "sound: "));
    ASSERT_TRUE(server->Restart()) << server->Error();
    EXPECT_TRUE(Says(t, "is back", 15s)) << t.Child().Err();
    EXPECT_TRUE(Within(5s, [&] { return t.Sounding(); }))
        << "title \"" << t.Title() << "\", running " << t.Child().Running() << "\n" << t.Child().Err();
    // A new stream may take seconds to start; it is not lost meanwhile.
    std::this_thread::sleep_for(5s);
    const std::string said = t.Child().Err();
    EXPECT_EQ(Count(said, "went away"), 1u) << said;
    EXPECT_EQ(Count(said, "the audio device is back"), 1u) << said;
    EXPECT_TRUE(t.Sounding()) << "title \"" << t.Title() << "\", running " << t.Child().Running();
    kill(t.Child().Pid(), SIGTERM);
    EXPECT_TRUE(t.Child().Wait(10s));
  }
}

// The sink goes away (the server keeps only its stand-in, which plays into
// nothing): no sound, and sound again once a sink is back.
TEST_F(SoundServers, TheSinkRemovedIsNoSoundAndItsReturnIsSound) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.what);
    auto server = Server(p.server);
    ASSERT_TRUE(server->Ready());
    Tonmera t(DriverEnv(p));
    ASSERT_TRUE(t.HasWindow());
    // The window has its plain title while the program still opens its
    // device (up to 2 s): the sink is taken away only once it has one.
    ASSERT_TRUE(Says(t, "sound: ")) << t.Child().Err();
    ASSERT_TRUE(Within(10s, [&] { return t.Sounding(); })) << t.Title();
    const std::size_t before = t.Child().Err().size();
    ASSERT_TRUE(server->RemoveSink()) << server->Error();
    EXPECT_TRUE(Within(3s, [&] { return t.Silent(); })) << t.Title();
    ASSERT_TRUE(server->AddSink()) << server->Error();
    EXPECT_TRUE(Within(5s, [&] { return t.Sounding(); })) << t.Title();
    const std::string said = t.Child().Err().substr(before);
    EXPECT_EQ(Count(said, "went away"), 1u) << t.Child().Err();
    EXPECT_EQ(Count(said, "the audio device is back"), 1u) << t.Child().Err();
    kill(t.Child().Pid(), SIGTERM);
    EXPECT_TRUE(t.Child().Wait(10s));
  }
}

// Without a home to write to, libpulse complains on every connection, and
// the program tries again every second while it has no device: one line
// from the program, none from the libraries.
TEST_F(SoundServers, WithoutAWritableHomeOneLineAtMost) {
  const std::string home_file = testkit::TempFile("not-a-folder", "a file where the home folder should be\n");
  const struct {
    const char* what;
    bool server;
  } cases[] = {{"a server to play to", true}, {"no server at all", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<SoundServer> server;
    if (c.server) {
      server = Server(Kind::Pulseaudio);
      ASSERT_TRUE(server->Ready());
    } else {
      const fs::path empty = scratch_.Path() / "empty-runtime";
      fs::create_directories(empty);
      setenv("XDG_RUNTIME_DIR", empty.c_str(), 1);
    }
    Tonmera t({"SDL_AUDIODRIVER=pulseaudio", "HOME=" + home_file, "XDG_CONFIG_HOME"});
    ASSERT_TRUE(t.HasWindow());
    ASSERT_TRUE(Says(t, c.server ? "sound: pulseaudio" : "no audio device"));
    std::this_thread::sleep_for(4s);   // four tries again without a device
    kill(t.Child().Pid(), SIGTERM);
    ASSERT_TRUE(t.Child().Wait(10s));
    const std::string said = t.Child().Err();
    EXPECT_LE(Count(said, "\n"), 1u) << said;
  }
}

}   // namespace
