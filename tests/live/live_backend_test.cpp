// The live backend in-process, on SDL's offscreen video driver: how it holds
// the machine clock by the wall clock or an audio device, and when it shows
// frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "adlib.h"
#include "bgi.h"
#include "console.h"
#include "dosrt.h"
#include "live_backend.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"

namespace {

constexpr uint64_t kMs = 1'000'000;

class OffscreenLive : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);   // no GL stack loaded at all
    std::string error;
    ASSERT_TRUE(platform::reset_machine(error)) << error;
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
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  }
  void poll_for(uint64_t ns) {
    const uint64_t end = window_.wall_ns() + ns;
    while (window_.wall_ns() < end) (void)kbhit();
  }

  struct Frame {
    uint64_t wall;
    uint32_t probe;   // the picture at the probe pixel
  };
  static constexpr int kProbeX = 100, kProbeY = 100;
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
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  struct Case {
    uint64_t overshoot_ns;
    uint16_t ms;
  };
  for (const Case c : {Case{0, 400}, Case{3 * kMs, 400}, Case{7 * kMs, 50}, Case{40 * kMs, 1000}}) {
    SCOPED_TRACE("delay(" + std::to_string(c.ms) + ") with sleeps " + std::to_string(c.overshoot_ns / kMs) +
                 " ms late");
    std::string error;
    ASSERT_TRUE(platform::reset_machine(error)) << error;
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
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_RENDER_DRIVER");
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
}

// A device on its own thread, taking 128-sample blocks four times as fast as
// real time, keeping what it got: the lead-in and the counted gaps apart.
struct FastDevice final : platform::sound::AudioDevice {
  static inline std::vector<int16_t> heard;
  static inline uint64_t gap_samples = 0;
  std::thread thread;
  std::atomic<bool> quit{false};
  bool open(int rate, int, platform::sound::PullFn pull, std::string& report) override {
    report = "fast test device";
    heard.clear();
    gap_samples = 0;
    thread = std::thread([this, rate, pull] {
      constexpr int kBlock = 128;
      const auto period = std::chrono::nanoseconds(int64_t(1e9 * kBlock / rate / 4));
      auto next = std::chrono::steady_clock::now();
      uint64_t lead_in = 0, gaps = 0;
      int16_t block[kBlock];
      while (!quit) {
        pull(block, kBlock);
        const auto st = platform::sound::live_stats();
        const auto in = std::size_t(st.lead_in_samples - lead_in);
        const auto gap = std::size_t(st.gap_samples - gaps);
        lead_in = st.lead_in_samples;
        gaps = st.gap_samples;
        gap_samples = gaps;
        heard.insert(heard.end(), block + in, block + kBlock - gap);
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
    return true;
  }
  void close() override {
    quit = true;
    if (thread.joinable()) thread.join();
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

TEST_F(OffscreenLive, ADeviceFasterThanRealTimeGetsTheHeadlessRender) {
  platform::headless::reset();
  Notes();
  const std::vector<int16_t> expected = platform::sound::rendered();

  std::string error;
  ASSERT_TRUE(platform::reset_machine(error)) << error;
  platform::set_backend(&window_);
  platform::sound::set_audio_device_factory([]() -> std::unique_ptr<platform::sound::AudioDevice> {
    return std::make_unique<FastDevice>();
  });
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(platform::sound::start({true, ""}, error)) << error;
  const uint64_t wall0 = window_.wall_ns();
  Notes();
  const uint64_t wall = window_.wall_ns() - wall0;
  platform::sound::stop();
  (void)::testing::internal::GetCapturedStderr();
  platform::sound::set_audio_device_factory(nullptr);
  // Paced by the device: about a quarter of the machine time in wall time.
  EXPECT_LT(wall, platform::now_ns() / 2);
  EXPECT_GT(wall, platform::now_ns() / 8);
  // Sample for sample the render, gaps (if the host stalled us) apart.
  const std::vector<int16_t>& heard = FastDevice::heard;
  ASSERT_GT(heard.size(), expected.size() * 9 / 10);
  ASSERT_LE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
  EXPECT_LT(FastDevice::gap_samples, expected.size() / 10) << "the host stalled us now and then at most";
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
  for (const Case c : {Case{"no device", false, "Tonmera offscreen test \u2014 no sound"},
                       Case{"a device", true, "Tonmera offscreen test"}}) {
    SCOPED_TRACE(c.what);
    if (c.device)
      platform::sound::set_audio_device_factory([]() -> std::unique_ptr<platform::sound::AudioDevice> {
        return std::make_unique<FastDevice>();
      });
    else
      platform::sound::set_audio_device_factory([]() -> std::unique_ptr<platform::sound::AudioDevice> {
        return std::make_unique<RefusingDevice>();
      });
    std::string error;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::sound::start({true, ""}, error)) << error;
    poll_for(10 * kMs);
    EXPECT_EQ(window_.title(), c.title);
    platform::sound::stop();
    (void)::testing::internal::GetCapturedStderr();
    poll_for(10 * kMs);
    EXPECT_EQ(window_.title(), "Tonmera offscreen test") << "no live sound: nothing to say";
  }
  platform::sound::set_audio_device_factory(nullptr);
}

TEST_F(OffscreenLive, FramesShowOnlyChangesAtMostOncePerRefresh) {
  const uint64_t interval = window_.refresh_interval_ns();
  poll_for(3 * interval);
  ASSERT_FALSE(frames_.empty()) << "the first picture shows";
  const size_t settled = frames_.size();
  poll_for(10 * interval);
  EXPECT_EQ(frames_.size(), settled) << "no frames while nothing changes";

  // A change at every poll: one frame a refresh, never more.
  const uint64_t start = window_.wall_ns();
  const uint64_t end = start + 10 * interval;
  int colour = 0;
  while (window_.wall_ns() < end) {
    putpixel(kProbeX, kProbeY, 1 + colour++ % 15);
    (void)kbhit();
  }
  const size_t busy = frames_.size() - settled;
  EXPECT_GE(busy, 1u);
  EXPECT_LE(busy, 11u);
  for (size_t i = settled + 1; i < frames_.size(); ++i)
    EXPECT_GE(frames_[i].wall - frames_[i - 1].wall, interval) << "frames " << i - 1 << " and " << i;

  // The last change shows once the interval has passed.
  putpixel(kProbeX, kProbeY, 15);
  poll_for(2 * interval);
  ASSERT_FALSE(frames_.empty());
  EXPECT_EQ(frames_.back().probe, 0xFFFFFFu);
}

TEST_F(OffscreenLive, ScreenDrawnBeforeALongDelayShowsDuringIt) {
  poll_for(2 * window_.refresh_interval_ns());
  putpixel(kProbeX, kProbeY, 4);
  (void)kbhit();   // may fall within the interval of the last frame: not shown yet
  const uint64_t before = window_.wall_ns();
  delay(300);
  const uint64_t after = window_.wall_ns();
  bool shown = false;
  for (const Frame& f : frames_)
    if (f.probe == 0xAA0000u && f.wall < after - 200 * kMs) shown = true;
  EXPECT_TRUE(shown) << "delay from " << before / kMs << " ms to " << after / kMs << " ms";
}

}  // namespace
