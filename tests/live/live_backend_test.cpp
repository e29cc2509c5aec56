// The live backend in-process, on SDL's offscreen video driver: how it holds
// the machine clock to the wall clock and when it shows frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bgi.h"
#include "console.h"
#include "dosrt.h"
#include "live_backend.h"
#include "platform/machine.h"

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

TEST_F(OffscreenLive, MachineClockKeepsToTheWallClock) {
  const uint64_t allowance = 2 * kMs + platform::kDriverCallNs;
  for (int i = 0; i < 20000; ++i) {
    const uint64_t before = window_.wall_ns();
    (void)kbhit();
    const uint64_t now = platform::now_ns();
    ASSERT_GE(now, before) << "behind the wall clock after poll " << i;
    ASSERT_LE(now, window_.wall_ns() + allowance) << "ran ahead after poll " << i;
  }
  struct DelayCase {
    uint16_t ms;
  };
  for (const DelayCase c : {DelayCase{1}, DelayCase{30}, DelayCase{250}}) {
    SCOPED_TRACE("delay(" + std::to_string(c.ms) + ")");
    const uint64_t wall0 = window_.wall_ns(), machine0 = platform::now_ns();
    delay(c.ms);
    EXPECT_GE(platform::now_ns() - machine0, c.ms * kMs);
    // The wall clock has caught up with all but the allowance: it slept.
    EXPECT_GE(window_.wall_ns() - wall0 + allowance, c.ms * kMs);
  }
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
