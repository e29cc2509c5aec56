// SPDX-License-Identifier: GPL-2.0-or-later
// The live backend in-process, on SDL's offscreen video driver: how it holds
// the machine clock by the wall clock or an audio device, and when it shows
// frames.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "adlib.h"
#include "bgi.h"
#include "console.h"
#include "dosrt.h"
#include "live_backend.h"
#include "mousedrv.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound_device.h"
#include "support/offscreen_video.h"
#include "support/paced_device.h"

namespace {

constexpr uint64_t kMs = 1'000'000;
// How long a test waits for what must come: long, as it ends the wait as soon
// as it comes.
constexpr uint64_t kPatienceNs = 10'000 * kMs;

class OffscreenLive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    platform::reset_machine();
    platform::Options o;
    o.scale = 1;
    o.title = "Tonmera offscreen test";
    ASSERT_TRUE(window_.open(o, error)) << error;
    platform::set_backend(&window_);
    window_.on_frame_shown = [this](const uint32_t* picture, uint64_t wall) {
      frames_.push_back({wall, picture[kProbeY * 640 + kProbeX]});
    };
    int gd = 0, gm = 0;
    initgraph(&gd, &gm, "");
  }
  void TearDown() override {
    platform::set_backend(nullptr);
    window_.close();
  }
  void PollFor(uint64_t ns) {
    const uint64_t end = window_.wall_ns() + ns;
    while (window_.wall_ns() < end) (void)kbhit();
  }
  // Polls until done() holds, for at most a bound of seconds (a loaded
  // machine may keep the test from running for long stretches); done() once.
  bool PollUntil(const std::function<bool()>& done, uint64_t bound_ns = kPatienceNs) {
    const uint64_t end = window_.wall_ns() + bound_ns;
    while (!done()) {
      if (window_.wall_ns() >= end) return done();
      (void)kbhit();
    }
    return true;
  }

  struct Frame {
    uint64_t wall;
    uint32_t probe;   // the picture at the probe pixel
  };
  static constexpr int kProbeX = 100, kProbeY = 100;
  const testkit::OffscreenVideo offscreen_;   // outlives the window
  platform::live::LiveBackend window_;
  std::vector<Frame> frames_;
};

TEST_F(OffscreenLive, WithoutADeviceTheWallClockPacesTheMachine) {
  // Polling: the machine runs no more than the lead ahead of the wall clock,
  // keeps up with it, and moves only by the program's own charges.
  const uint64_t lead = platform::live::LiveBackend::kWallLeadNs + platform::kDriverCallNs;
  const uint64_t wall0 = window_.wall_ns(), machine0 = platform::now_ns();
  for (int i = 0; i < 20000; ++i) {
    const uint64_t before = platform::now_ns();
    (void)kbhit();
    ASSERT_EQ(platform::now_ns() - before, platform::kDriverCallNs) << "poll " << i;
    ASSERT_LE(platform::now_ns(), window_.wall_ns() + lead) << "ran ahead after poll " << i;
  }
  EXPECT_GE(window_.wall_ns() - wall0 + lead, platform::now_ns() - machine0) << "it waited";
}

// A host clock whose every sleep ends late, as on a loaded machine.
class OversleepingClock final : public platform::live::HostClock {
 public:
  explicit OversleepingClock(uint64_t overshoot) : overshoot_(overshoot) {}
  uint64_t now_ns() const override { return t_; }
  void sleep_ns(uint64_t ns) override {
    t_ += ns + overshoot_;
    ++sleeps;
  }
  int sleeps = 0;

 private:
  uint64_t t_ = 1'000'000'000;
  uint64_t overshoot_;
};

TEST(LiveClock, ADelayLastsItsLengthHoweverLongTheHostSleeps) {
  const testkit::OffscreenVideo offscreen;
  struct Case {
    uint64_t overshoot_ns;
    uint16_t ms;
  };
  for (const Case c : {Case{0, 400}, Case{3 * kMs, 400}, Case{7 * kMs, 50}, Case{40 * kMs, 1000}}) {
    SCOPED_TRACE("delay(" + std::to_string(c.ms) + ") with sleeps " + std::to_string(c.overshoot_ns / kMs) +
                 " ms late");
    std::string error;
    platform::reset_machine();
    OversleepingClock host(c.overshoot_ns);
    platform::live::LiveBackend window;
    window.set_host_clock(&host);
    platform::Options o;
    o.scale = 1;
    ASSERT_TRUE(window.open(o, error)) << error;
    platform::set_backend(&window);
    for (int round = 0; round < 3; ++round) {
      const uint64_t machine0 = platform::now_ns(), wall0 = window.wall_ns();
      delay(c.ms);
      EXPECT_EQ(platform::now_ns() - machine0, c.ms * kMs) << "round " << round;
      EXPECT_GE(window.wall_ns() - wall0 + platform::live::LiveBackend::kWallLeadNs, c.ms * kMs) << "it slept";
      // Polls after it: the late wake-up is not made up for by moving the clock.
      const uint64_t machine1 = platform::now_ns();
      for (int i = 0; i < 100; ++i) (void)kbhit();
      EXPECT_EQ(platform::now_ns() - machine1, 100 * platform::kDriverCallNs);
    }
    EXPECT_GT(host.sleeps, 0);
    platform::set_backend(nullptr);
    window.close();
  }
}

// A device on its own thread, taking 128-sample blocks four times as fast as
// real time, keeping what it got: the lead-in and the counted gaps apart.
struct FastDevice final : testkit::PacedDevice {
  static inline std::vector<int16_t> heard;
  static inline uint64_t gap_samples = 0;
  bool open(int rate, int, platform::sound::PullFn pull, std::string& report) override {
    report = "fast test device";
    heard.clear();
    gap_samples = 0;
    Start(rate, 128, 4, pull, [lead_in = uint64_t(0), gaps = uint64_t(0)](const int16_t* block, int n) mutable {
      const auto st = platform::sound::live_stats();
      const auto in = std::size_t(st.lead_in_samples - lead_in);
      const auto gap = std::size_t(st.gap_samples - gaps);
      lead_in = st.lead_in_samples;
      gaps = st.gap_samples;
      gap_samples = gaps;
      heard.insert(heard.end(), block + in, block + n - gap);
    });
    return true;
  }
};

const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};

void Notes() {
  for (int16_t f : {577, 385, 686}) {
    FMReset();
    FMSetVoice(0, &kTestInst);
    FMKeyOn(0, f, 4);
    delay(200);
    FMKeyOff(0);
    FMReset();
    for (int i = 0; i < 4000; ++i) (void)kbhit();   // 100 ms of polls
  }
}

// How long this thread has waited for a processor, as the kernel counts it:
// the time a loaded machine held it (0 where the kernel does not say).
uint64_t HeldNs() {
  std::ifstream in("/proc/thread-self/schedstat");
  uint64_t on_cpu = 0, waiting = 0;
  in >> on_cpu >> waiting;
  return in ? waiting : 0;
}

TEST_F(OffscreenLive, ADeviceFasterThanRealTimeGetsTheHeadlessRender) {
  platform::headless::reset();
  Notes();
  const std::vector<int16_t> expected = platform::sound::rendered();

  std::string error;
  platform::reset_machine();
  platform::set_backend(&window_);
  platform::sound::set_audio_device_factory(
      []() -> std::unique_ptr<platform::sound::AudioDevice> { return std::make_unique<FastDevice>(); });
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(platform::sound::start({true, ""}, error)) << error;
  const uint64_t wall0 = window_.wall_ns(), held0 = HeldNs();
  Notes();
  const uint64_t wall = window_.wall_ns() - wall0, held = HeldNs() - held0;
  platform::sound::stop();
  (void)::testing::internal::GetCapturedStderr();
  platform::sound::set_audio_device_factory(nullptr);
  // Paced by the device: about a quarter of the machine time in wall time,
  // beside the time the host held the program (the device plays on, and
  // catches up when it is the one held).
  EXPECT_LT(wall - std::min(wall, held), platform::now_ns() / 2)
      << "wall " << wall / kMs << " ms, held " << held / kMs << " ms";
  EXPECT_GT(wall, platform::now_ns() / 8);
  // Sample for sample the render, gaps (if the host stalled us) apart.
  const std::vector<int16_t>& heard = FastDevice::heard;
  ASSERT_GT(heard.size(), expected.size() * 9 / 10);
  ASSERT_LE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
  // Gaps where the host held the program, no more: what the device took
  // meanwhile at four times real time, and a tenth of the stream.
  const auto held_samples = std::size_t(double(held) * 4 * platform::sound::kSampleRate / 1e9);
  EXPECT_LT(FastDevice::gap_samples, expected.size() / 10 + held_samples)
      << "the host stalled us now and then at most; held " << held / kMs << " ms";
}

struct RefusingDevice final : platform::sound::AudioDevice {
  bool open(int, int, platform::sound::PullFn, std::string& report) override {
    report = "no audio device (refused by the test)";
    return false;
  }
  void close() override {}
};

TEST_F(OffscreenLive, TitleSaysWhenThereIsNoSound) {
  struct Case {
    const char* what;
    bool device;
    const char* title;
  };
  for (const Case c : {Case{"no device", false, "Tonmera offscreen test - no sound"},
                       Case{"a device", true, "Tonmera offscreen test"}}) {
    SCOPED_TRACE(c.what);
    if (c.device)
      platform::sound::set_audio_device_factory(
          []() -> std::unique_ptr<platform::sound::AudioDevice> { return std::make_unique<FastDevice>(); });
    else
      platform::sound::set_audio_device_factory(
          []() -> std::unique_ptr<platform::sound::AudioDevice> { return std::make_unique<RefusingDevice>(); });
    std::string error;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::sound::start({true, ""}, error)) << error;
    PollUntil([&] { return window_.title() == c.title; });
    EXPECT_EQ(window_.title(), c.title);
    platform::sound::stop();
    (void)::testing::internal::GetCapturedStderr();
    PollUntil([&] { return window_.title() == "Tonmera offscreen test"; });
    EXPECT_EQ(window_.title(), "Tonmera offscreen test") << "no live sound: nothing to say";
  }
  platform::sound::set_audio_device_factory(nullptr);
}

TEST_F(OffscreenLive, FramesShowOnlyChangesAtMostOncePerRefresh) {
  const uint64_t interval = window_.refresh_interval_ns();
  ASSERT_TRUE(PollUntil([&] { return !frames_.empty(); })) << "the first picture shows";
  PollFor(3 * interval);
  const size_t settled = frames_.size();
  PollFor(10 * interval);
  EXPECT_EQ(frames_.size(), settled) << "no frames while nothing changes";

  // A change at every poll: one frame a refresh, never more. Ten refreshes
  // at least, and until frames have come (a loaded machine may hold us).
  const uint64_t start = window_.wall_ns();
  const uint64_t end = start + 10 * interval, give_up = start + kPatienceNs;
  int colour = 0;
  while (window_.wall_ns() < give_up && (window_.wall_ns() < end || frames_.size() - settled < 2)) {
    putpixel(kProbeX, kProbeY, 1 + colour++ % 15);
    (void)kbhit();
  }
  const size_t busy = frames_.size() - settled;
  EXPECT_GE(busy, 2u);
  EXPECT_LE(busy, (window_.wall_ns() - start) / interval + 1);
  for (size_t i = settled + 1; i < frames_.size(); ++i)
    EXPECT_GE(frames_[i].wall - frames_[i - 1].wall, interval) << "frames " << i - 1 << " and " << i;

  // The last change shows once the interval has passed.
  putpixel(kProbeX, kProbeY, 15);
  PollUntil([&] { return frames_.back().probe == 0xFFFFFFu; });
  EXPECT_EQ(frames_.back().probe, 0xFFFFFFu);
}

// A window smaller than the screen (a window manager may ignore the minimum
// size) shows it shrunk and averaged: one-pixel lines become grey, not lost
// to every other row, and whole factors stay sharp.
TEST_F(OffscreenLive, AWindowSmallerThanTheScreenAveragesItsPixels) {
  // Rows of white one-pixel lines on black, one apart.
  for (int y = 100; y < 200; y += 2) {
    setcolor(15);
    line(100, y, 299, y);
  }
  struct SizeCase {
    int width, height;
    bool averaged;   // else every pixel pure black or white
  };
  const SizeCase cases[] = {{320, 240, true}, {400, 300, true}, {640, 480, false}, {1280, 960, false}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    SDL_SetWindowMinimumSize(window_.sdl_window(), 1, 1);
    SDL_SetWindowSize(window_.sdl_window(), c.width, c.height);
    const uint64_t give_up = window_.wall_ns() + 5000 * kMs;
    while (window_.wall_ns() < give_up && window_.placement().width != std::min(640, c.width)) (void)kbhit();
    const platform::live::Placement p = window_.placement();
    ASSERT_EQ(p.width, std::min(640, c.width));
    putpixel(kProbeX, kProbeY, 1 + int(&c - cases));   // a change, for a new frame
    const size_t before = frames_.size();
    while (window_.wall_ns() < give_up + 5000 * kMs && frames_.size() == before) (void)kbhit();
    ASSERT_GT(frames_.size(), before);
    SDL_Surface* shown = SDL_GetWindowSurface(window_.sdl_window());
    ASSERT_NE(shown, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_LockSurface(shown), 0);
    int grey = 0, pure = 0;
    // The middle of the lines' area, in window pixels.
    for (int sy = 120; sy < 180; ++sy)
      for (int sx = 150; sx < 250; ++sx) {
        const int wx = p.left + sx * p.width / 640, wy = p.top + sy * p.height / 480;
        Uint8 r = 0, g = 0, b = 0;
        const auto* row = static_cast<const uint8_t*>(shown->pixels) + wy * shown->pitch;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + wx * shown->format->BytesPerPixel), shown->format, &r, &g,
                   &b);
        (g > 40 && g < 215 ? grey : pure)++;
      }
    SDL_UnlockSurface(shown);
    if (c.averaged) {
      EXPECT_GT(grey, (grey + pure) / 3) << "lines picked or lost, not averaged";
    } else {
      EXPECT_EQ(grey, 0) << "a whole factor blurred";
    }
  }
}

TEST_F(OffscreenLive, ScreenDrawnBeforeALongDelayShowsDuringIt) {
  PollFor(2 * window_.refresh_interval_ns());
  putpixel(kProbeX, kProbeY, 4);
  (void)kbhit();   // may fall within the interval of the last frame: not shown yet
  // Shown within the first refreshes; long enough that a loaded machine
  // holding the test a while still leaves half of it to show in.
  const uint64_t before = window_.wall_ns();
  delay(2000);
  const uint64_t after = window_.wall_ns();
  bool shown = false;
  for (const Frame& f : frames_)
    if (f.probe == 0xAA0000u && f.wall < after - 1000 * kMs) shown = true;
  EXPECT_TRUE(shown) << "delay from " << before / kMs << " ms to " << after / kMs << " ms";
}

// ---- Host mouse events that come in one batch ------------------------------

namespace mouse_batch {

// The program's view of the mouse, as its pointer class has it: the position
// from the motion counters, the buttons from function 3.
struct ProgramMouse {
  int x = 0, y = 0;
  void ReadMotion() {
    dos::MouseRegs r;
    r.ax = 0x0B;
    dos::int33(r);
    x += int16_t(r.cx);
    y += int16_t(r.dx);
  }
  dos::MouseRegs Buttons() {
    dos::MouseRegs r;
    r.ax = 3;
    dos::int33(r);
    return r;
  }
};

struct HostEvent {
  enum Kind { Motion, Press, Release } kind;
  int x, y;   // screen pixel
};
struct BatchCase {
  const char* what;
  std::vector<HostEvent> batch;
  int press_x, press_y;   // where the press is
  bool released;          // the batch ends with the button up
};
std::ostream& operator<<(std::ostream& os, const BatchCase& c) { return os << c.what; }

void Push(const HostEvent& h, const platform::live::LiveBackend& window) {
  const auto& p = window.placement();
  SDL_Event e{};
  if (h.kind == HostEvent::Motion) {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.window_x(h.x);
    e.motion.y = p.window_y(h.y);
  } else {
    e.type = h.kind == HostEvent::Press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = h.kind == HostEvent::Press ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = p.window_x(h.x);
    e.button.y = p.window_y(h.y);
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

}   // namespace mouse_batch

TEST(OffscreenLiveMouse, APressInTheBatchOfItsMotionIsSeenWhereItIs) {
  using namespace mouse_batch;
  const testkit::OffscreenVideo offscreen;
  using H = HostEvent;
  const BatchCase cases[] = {
      {"motion, press", {{H::Motion, 300, 200}, {H::Press, 300, 200}}, 300, 200, false},
      {"motion, press, release", {{H::Motion, 517, 44}, {H::Press, 517, 44}, {H::Release, 517, 44}}, 517, 44, true},
      {"press at a new place, no motion (a touch)", {{H::Press, 90, 400}, {H::Release, 90, 400}}, 90, 400, true},
      {"motion, press, motion away, release",
       {{H::Motion, 20, 30}, {H::Press, 21, 31}, {H::Motion, 600, 470}, {H::Release, 600, 470}},
       21,
       31,
       true},
  };
  struct Size {
    int width, height;   // the window, as a window manager may make it
    int scale;           // the picture's whole factor in it
  };
  const Size sizes[] = {{640, 480, 1},   {1280, 960, 2}, {1920, 1440, 3},
                        {2560, 1920, 4}, {1000, 700, 1}, {1280, 1024, 2}};   // letterboxed: centred with borders
  for (const Size& size : sizes) {
    for (const BatchCase& c : cases) {
      // Which driver call takes the batch: the motion read or the button read.
      for (bool buttons_first : {false, true}) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << ", " << c << ", taken at "
                                          << (buttons_first ? "function 3" : "function 0x0B"));
        std::string error;
        platform::reset_machine();
        platform::live::LiveBackend window;
        platform::Options o;
        o.scale = 1;
        o.title = "Tonmera offscreen mouse test";
        ASSERT_TRUE(window.open(o, error)) << error;
        platform::set_backend(&window);
        SDL_SetWindowSize(window.sdl_window(), size.width, size.height);
        ProgramMouse program;
        // The resize is taken at a poll, once SDL has it.
        const auto placed = platform::live::Placement::for_output(size.width, size.height);
        auto taken = [&] {
          const auto& p = window.placement();
          return p.scale == placed.scale && p.left == placed.left && p.top == placed.top;
        };
        const uint64_t resized_by = window.wall_ns() + kPatienceNs;
        while (!taken() && window.wall_ns() < resized_by) (void)program.Buttons();
        ASSERT_EQ(window.scale(), size.scale);
        ASSERT_TRUE(taken()) << "placed at " << window.placement().left << ", " << window.placement().top;

        for (const HostEvent& h : c.batch) Push(h, window);
        const uint64_t pumped_by = window.wall_ns() + 6 * kMs;
        while (window.wall_ns() < pumped_by) {}
        bool seen = false, let_go = false;
        int seen_x = -1, seen_y = -1, driver_x = -1, driver_y = -1;
        auto look = [&](const dos::MouseRegs& b) {
          if ((b.bx & 1) && !seen) {
            seen = true;
            seen_x = program.x;   // where the pointer class acts on the press
            seen_y = program.y;
            driver_x = b.cx;
            driver_y = b.dx;
          }
          if (seen && !(b.bx & 1)) let_go = true;
        };
        if (buttons_first) look(program.Buttons());
        // Until the batch has been taken: the press and, where the batch
        // has one, the release; then a while longer for a release that must
        // not come.
        const uint64_t give_up = window.wall_ns() + kPatienceNs;
        while (window.wall_ns() < give_up && !(c.released ? let_go : seen)) {
          program.ReadMotion();
          look(program.Buttons());
        }
        for (const uint64_t more = window.wall_ns() + 20 * kMs; !c.released && window.wall_ns() < more;) {
          program.ReadMotion();
          look(program.Buttons());
        }
        dos::MouseRegs press;
        press.ax = 5;
        press.bx = 0;
        dos::int33(press);
        dos::MouseRegs release;
        release.ax = 6;
        release.bx = 0;
        dos::int33(release);
        platform::set_backend(nullptr);
        window.close();

        ASSERT_TRUE(seen) << "the press was never seen";
        EXPECT_EQ(seen_x, c.press_x) << "the pointer class's position at the press";
        EXPECT_EQ(seen_y, c.press_y);
        EXPECT_EQ(driver_x, c.press_x) << "function 3's position with the press";
        EXPECT_EQ(driver_y, c.press_y);
        EXPECT_EQ(press.bx, 1) << "presses counted";
        EXPECT_EQ(press.cx, c.press_x) << "position at the last press";
        EXPECT_EQ(press.dx, c.press_y);
        EXPECT_EQ(let_go, c.released);
        EXPECT_EQ(release.bx, c.released ? 1 : 0) << "releases counted";
      }
    }
  }
}

}   // namespace

namespace {

// Alt+Enter and F11 toggle fullscreen; the keyboard buffer never sees them.
TEST(OffscreenLiveWindow, FullscreenKeysToggleAndStayOutOfTheKeyboardBuffer) {
  const testkit::OffscreenVideo offscreen;
  std::string error;
  platform::reset_machine();
  platform::live::LiveBackend window;
  platform::Options o;
  o.scale = 1;
  o.fullscreen = true;
  o.title = "Tonmera offscreen fullscreen test";
  ASSERT_TRUE(window.open(o, error)) << error;
  platform::set_backend(&window);
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
  // Polls until the window is in the state wanted and the picture placed
  // for its size, or a bound of seconds has passed.
  auto settle = [&](bool fullscreen) {
    auto placed = [&] {
      int w = 0, h = 0;
      if (SDL_GetRendererOutputSize(SDL_GetRenderer(window.sdl_window()), &w, &h) != 0) return false;
      const auto expected = platform::live::Placement::for_output(w, h);
      const auto& p = window.placement();
      return window.fullscreen() == fullscreen && (!fullscreen || (w == mode.w && h == mode.h)) &&
             p.left == expected.left && p.top == expected.top && p.width == expected.width &&
             p.height == expected.height;
    };
    const uint64_t until = window.wall_ns() + kPatienceNs;
    while (!placed() && window.wall_ns() < until) (void)kbhit();
    // A little longer: a second toggle the key must not have made.
    for (const uint64_t more = window.wall_ns() + 10 * kMs; window.wall_ns() < more;) (void)kbhit();
  };
  // The picture follows the window's size, which is the display's in
  // fullscreen (the offscreen driver keeps that size after leaving it,
  // where a window manager would give the old one back).
  auto expect_filled = [&](bool fullscreen) {
    EXPECT_EQ(window.fullscreen(), fullscreen);
    int w = 0, h = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(SDL_GetRenderer(window.sdl_window()), &w, &h), 0);
    if (fullscreen) {
      EXPECT_EQ(w, mode.w);
      EXPECT_EQ(h, mode.h);
    }
    const auto expected = platform::live::Placement::for_output(w, h);
    EXPECT_EQ(window.placement().left, expected.left);
    EXPECT_EQ(window.placement().top, expected.top);
    EXPECT_EQ(window.placement().width, expected.width);
    EXPECT_EQ(window.placement().height, expected.height);
  };
  settle(true);
  {
    SCOPED_TRACE("started with Options::fullscreen");
    expect_filled(true);
  }
  struct KeyCase {
    const char* what;
    SDL_Scancode key;
    Uint16 mod;
    bool fullscreen_after;
  };
  const KeyCase cases[] = {
      {"F11", SDL_SCANCODE_F11, KMOD_NONE, false},
      {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, true},
      {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, false},
      {"Shift+F11", SDL_SCANCODE_F11, KMOD_LSHIFT, true},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = c.key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(c.key);
    e.key.keysym.mod = c.mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    settle(c.fullscreen_after);
    expect_filled(c.fullscreen_after);
    EXPECT_EQ(kbhit(), 0) << "the key reached the program";
  }
  platform::set_backend(nullptr);
  window.close();
}

}   // namespace

namespace {

// Fullscreen on keeps the pointer on the same pixel of the picture: the host
// pointer is put where the program's pointer is in the new window, and the
// next host motion moves it from there.
TEST(OffscreenLiveWindow, FullscreenKeepsThePointerOnTheSamePixelOfThePicture) {
  const testkit::OffscreenVideo offscreen;
  std::string error;
  platform::reset_machine();
  platform::live::LiveBackend window;
  platform::Options o;
  o.scale = 1;
  o.title = "Tonmera offscreen fullscreen pointer test";
  ASSERT_TRUE(window.open(o, error)) << error;
  platform::set_backend(&window);
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
  ASSERT_TRUE(mode.w > 640 || mode.h > 480) << "fullscreen would not move the picture";
  // Polls the program's side until the driver's pointer is at (x, y), or 5 s.
  auto pointer_reaches = [&](int x, int y) {
    const uint64_t give_up = window.wall_ns() + 5000 * kMs;
    while (window.wall_ns() < give_up) {
      (void)kbhit();
      if (platform::driver_mouse_x() == x && platform::driver_mouse_y() == y) return true;
    }
    return false;
  };
  // The host pointer, as the window system moves it (SDL's offscreen driver
  // has no pointer of its own: a warp is a motion to there).
  SDL_WarpMouseInWindow(window.sdl_window(), 300, 200);
  ASSERT_TRUE(pointer_reaches(300, 200));

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_F11;
  e.key.keysym.sym = SDLK_F11;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  const uint64_t until = window.wall_ns() + 5000 * kMs;
  while (window.wall_ns() < until && !window.fullscreen()) (void)kbhit();
  ASSERT_TRUE(window.fullscreen());
  const platform::live::Placement p = window.placement();
  ASSERT_GT(p.left + p.top, 0) << "the picture did not move in the window";
  EXPECT_TRUE(pointer_reaches(300, 200)) << "the program's pointer moved";
  int hx = 0, hy = 0;
  SDL_GetMouseState(&hx, &hy);
  EXPECT_EQ(p.screen_x(hx), 300) << "the host pointer at window x " << hx;
  EXPECT_EQ(p.screen_y(hy), 200) << "the host pointer at window y " << hy;
  // One step right of where the host pointer is now.
  SDL_WarpMouseInWindow(window.sdl_window(), hx + p.scale, hy);
  EXPECT_TRUE(pointer_reaches(301, 200)) << "the pointer is at " << platform::driver_mouse_x() << ","
                                         << platform::driver_mouse_y();
  platform::set_backend(nullptr);
  window.close();
}

}   // namespace
