// SPDX-License-Identifier: GPL-2.0-or-later
// The live output with a device of the test's own, whose clock runs as fast
// as the test lets it: a backend of the test paces the machine by it as the
// live backend does, letting the device take a block whenever the program
// is more than the lead ahead. The device then gets exactly the stream the
// headless render makes of the same program, and the recording holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adlib.h"
#include "console.h"
#include "dosrt.h"
#include "platform/diagnostics.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound_device.h"
#include "support/files.h"
#include "wav_file.h"

namespace {

using platform::sound::AudioDevice;
using platform::sound::kSampleRate;
using platform::sound::PullFn;
using soundtest::ReadWav;

// Opens as told; the test pulls through it.
struct TestDevice final : AudioDevice {
  // Cleared by the stream's service thread when it closes the device.
  static inline std::atomic<PullFn> pull{nullptr};
  static inline bool refuse = false;
  static inline bool gone = false;
  static inline int opened = 0;
  // Blocks pulled in open(), before the stream has taken the device (a
  // driver whose thread starts at once).
  static inline int pulls_in_open = 0;
  static inline std::vector<int16_t> pulled_in_open;
  static inline int open_block = 0;   // the block the stream asked for
  bool open(int rate, int block, PullFn p, std::string& report) override {
    EXPECT_EQ(rate, kSampleRate);
    EXPECT_GT(block, 0);
    if (refuse) {
      report = "no audio device (refused by the test)";
      return false;
    }
    ++opened;
    open_block = block;
    pulled_in_open.assign(std::size_t(pulls_in_open * block), int16_t(1));
    for (int i = 0; i < pulls_in_open; ++i) p(pulled_in_open.data() + std::ptrdiff_t(i * block), block);
    pull = p;
    report = "test device";
    return true;
  }
  void close() override { pull = nullptr; }
  bool lost() const override { return gone; }
};

std::unique_ptr<AudioDevice> MakeTestDevice() { return std::make_unique<TestDevice>(); }

const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};

// The device's side: it takes a block whenever the program would otherwise
// wait for it, so its clock runs as fast as the program goes.
struct DeviceSim {
  int block = 128;
  std::vector<int16_t> heard;   // the stream's part: the lead-in left out
  uint64_t blocks = 0;
  uint64_t lead_in_seen = 0;
  // False, taking nothing, once the device is closed.
  bool TakeBlock() {
    const PullFn pull = TestDevice::pull;
    if (!pull) return false;
    std::vector<int16_t> b(static_cast<std::size_t>(block));
    pull(b.data(), block);
    const uint64_t lead_in = platform::sound::live_stats().lead_in_samples;
    const std::size_t skip = std::size_t(std::min<uint64_t>(lead_in - lead_in_seen, uint64_t(block)));
    lead_in_seen = lead_in;
    heard.insert(heard.end(), b.begin() + std::ptrdiff_t(skip), b.end());
    ++blocks;
    return true;
  }
  // The device's clock in machine nanoseconds.
  uint64_t PlayedNs() const { return uint64_t(double(heard.size()) * 1e9 / kSampleRate); }
};

// Paces the machine by the device as the live backend does.
class PacedBackend final : public platform::Backend {
 public:
  explicit PacedBackend(DeviceSim& d) : device_(d) {}
  void poll() override {
    if (on_poll) on_poll();
  }
  void time_advanced(uint64_t now) override {
    for (;;) {
      const auto limit = platform::sound::device_limit_ns();
      if (!limit || now <= *limit || !device_.TakeBlock()) return;
      ++waits;
    }
  }
  uint64_t waits = 0;
  std::function<void()> on_poll;

 private:
  DeviceSim& device_;
};

// The program: a run of notes as "Прослушать" plays them, with the pauses
// of a user in between.
void Program() {
  auto idle = [](int ms) {
    for (int i = 0; i < ms * 40; ++i) (void)kbhit();   // 25 us a call
  };
  idle(300);
  for (int16_t f : {577, 385, 686, 432}) {
    FMReset();
    FMSetVoice(0, &kTestInst);
    FMKeyOn(0, f, 4);
    delay(400);
    FMKeyOff(0);
    FMReset();
    idle(700);
  }
}

// The simulated device pulls on the program's own thread, so a host that
// holds the test for a second makes the stream take the device for gone (it
// watches for one silent that long). Such a run says nothing of the stream:
// it is made again, up to this many times in all.
constexpr int kRuns = 5;
bool HeldPastTheWatch() { return platform::sound::live_stats().devices_lost > 0; }

class LiveOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::reset();
    platform::sound::set_audio_device_factory(&MakeTestDevice);
    TestDevice::refuse = false;
    TestDevice::gone = false;
    TestDevice::opened = 0;
    TestDevice::pulls_in_open = 0;
  }
  void TearDown() override {
    platform::sound::stop();
    platform::set_backend(nullptr);
    platform::sound::set_audio_device_factory(nullptr);
  }
  // What the headless render makes of the program.
  std::vector<int16_t> Headless() {
    platform::headless::reset();
    Program();
    return platform::sound::rendered();
  }
  bool StartLive(const std::string& record) {
    platform::sound::stop();
    std::string error;
    const bool ok = platform::sound::start({true, record}, error);
    EXPECT_EQ(error, "");
    return ok;
  }
  // In this process's own scratch folder: the same test of another build
  // may run at the same time.
  std::string Path(const char* name) { return testkit::TempPath(std::string("live_output_") + name + ".wav"); }
};

TEST_F(LiveOutputTest, DeviceGetsTheHeadlessRenderSampleForSample) {
  const std::vector<int16_t> expected = Headless();
  for (int block : {128, 64, 441, 1024}) {
    SCOPED_TRACE("device blocks of " + std::to_string(block));
    const std::string path = Path("paced");
    DeviceSim device;
    device.block = block;
    PacedBackend paced(device);
    platform::sound::LiveStats stats;
    for (int run = 0; run < kRuns; ++run) {
      platform::headless::reset();
      TestDevice::opened = 0;
      ASSERT_TRUE(StartLive(path));
      ASSERT_EQ(TestDevice::opened, 1);
      device = DeviceSim{};
      device.block = block;
      paced.waits = 0;
      platform::set_backend(&paced);
      Program();
      stats = platform::sound::live_stats();
      platform::sound::stop();
      platform::set_backend(nullptr);
      if (stats.devices_lost == 0) break;
    }
    EXPECT_GT(paced.waits, expected.size() / std::size_t(block) / 2) << "the device paced the program";
    EXPECT_EQ(stats.gaps, 0u);
    EXPECT_EQ(stats.late_writes, 0u);
    // The device played all but the lead at the end, sample for sample.
    ASSERT_LE(device.heard.size(), expected.size());
    EXPECT_GE(device.heard.size() + 256 + std::size_t(block), expected.size());
    EXPECT_TRUE(std::equal(device.heard.begin(), device.heard.end(), expected.begin()));
    EXPECT_EQ(ReadWav(path).samples, expected);
    TestDevice::opened = 0;
  }
}

TEST_F(LiveOutputTest, PullsBeforeTheStreamTakesTheDeviceAreCountedLeadIn) {
  const std::vector<int16_t> expected = Headless();
  for (int pulls : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(pulls) + " blocks pulled while the device opened");
    DeviceSim device;
    PacedBackend paced(device);
    platform::sound::LiveStats opened, stats;
    for (int run = 0; run < kRuns; ++run) {
      platform::headless::reset();
      TestDevice::pulls_in_open = pulls;
      ASSERT_TRUE(StartLive(""));
      opened = platform::sound::live_stats();
      device = DeviceSim{};
      device.lead_in_seen = opened.lead_in_samples;
      platform::set_backend(&paced);
      Program();
      stats = platform::sound::live_stats();
      platform::sound::stop();
      platform::set_backend(nullptr);
      if (stats.devices_lost == 0) break;
    }
    // Silence, said to be the device's lead-in: neither a gap nor the stream.
    EXPECT_EQ(TestDevice::pulled_in_open, std::vector<int16_t>(std::size_t(pulls * TestDevice::open_block), 0));
    EXPECT_EQ(opened.lead_in_samples, uint64_t(pulls * TestDevice::open_block));
    EXPECT_EQ(stats.gaps, 0u);
    EXPECT_EQ(stats.gap_samples, 0u);
    ASSERT_LE(device.heard.size(), expected.size());
    EXPECT_GE(device.heard.size() + 256 + std::size_t(device.block), expected.size());
    EXPECT_TRUE(std::equal(device.heard.begin(), device.heard.end(), expected.begin()));
  }
}

TEST_F(LiveOutputTest, NoteLengthsAreTheSameSamplesAsHeadless) {
  // 18 notes of 400 ms: the stream the device plays is as long as headless,
  // note for note, whatever the device's blocks.
  auto exercise = [] {
    for (int i = 0; i < 18; ++i) {
      FMReset();
      FMSetVoice(0, &kTestInst);
      FMKeyOn(0, int16_t(363 + 17 * i), 4);
      delay(400);
      FMKeyOff(0);
      FMReset();
    }
  };
  platform::headless::reset();
  exercise();
  const std::vector<int16_t> expected = platform::sound::rendered();
  DeviceSim device;
  PacedBackend paced(device);
  uint64_t end = 0;
  for (int run = 0; run < kRuns; ++run) {
    platform::headless::reset();
    ASSERT_TRUE(StartLive(""));
    device = DeviceSim{};
    device.block = 300;
    platform::set_backend(&paced);
    exercise();
    end = platform::now_ns();
    while (device.heard.size() < expected.size() && device.TakeBlock()) {}
    platform::set_backend(nullptr);
    if (!HeldPastTheWatch()) break;
  }
  EXPECT_EQ(end * kSampleRate / 1'000'000'000, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), device.heard.begin()));
}

TEST_F(LiveOutputTest, KeyOnReachesTheDeviceWithinTheLead) {
  // The block the live output asks for, and a device that takes larger ones.
  for (const int block : {64, 128}) {
    SCOPED_TRACE(::testing::Message() << "blocks of " << block);
    DeviceSim device;
    PacedBackend paced(device);
    uint64_t written_at = 0;   // device time of the key-on write
    for (int run = 0; run < kRuns; ++run) {
      platform::headless::reset();
      ASSERT_TRUE(StartLive(""));
      device = DeviceSim{};
      device.block = block;
      platform::set_backend(&paced);
      delay(200);
      FMReset();
      FMSetVoice(0, &kTestInst);
      FMKeyOn(0, 577, 4);
      written_at = device.PlayedNs();
      delay(20);
      if (!HeldPastTheWatch()) break;
    }
    const auto first = std::find_if(device.heard.begin(), device.heard.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(first, device.heard.end());
    const std::size_t handed_block = std::size_t(first - device.heard.begin()) / std::size_t(device.block);
    const uint64_t handed_at = uint64_t(double(handed_block * std::size_t(device.block)) * 1e9 / kSampleRate);
    // At most the lead: the device's block and the 0.6 ms for the program to wake.
    EXPECT_LE(handed_at - written_at, 3'300'000u);
    platform::sound::stop();
    platform::set_backend(nullptr);
  }
}

TEST_F(LiveOutputTest, AStallLongerThanTheLeadIsOneCountedGap) {
  const std::vector<int16_t> expected = Headless();
  const std::string path = Path("stall");
  DeviceSim device;
  PacedBackend paced(device);
  bool stalled = false;
  std::size_t gap_at = 0;
  paced.on_poll = [&] {
    // The program stalls 40 ms (the device plays on) in the middle of its run.
    if (stalled || platform::now_ns() < 2'000'000'000) return;
    stalled = true;
    gap_at = device.heard.size();
    for (int i = 0; i < 16; ++i) device.TakeBlock();
  };
  platform::sound::LiveStats stats;
  for (int run = 0; run < kRuns; ++run) {
    platform::headless::reset();
    ASSERT_TRUE(StartLive(path));
    device = DeviceSim{};
    stalled = false;
    gap_at = 0;
    platform::set_backend(&paced);
    Program();
    stats = platform::sound::live_stats();
    platform::sound::stop();
    platform::set_backend(nullptr);
    if (stats.devices_lost == 0) break;
  }
  ASSERT_TRUE(stalled);
  EXPECT_EQ(stats.gaps, 1u);
  EXPECT_GT(stats.gap_samples, 0u);
  EXPECT_LT(stats.gap_samples, 16u * 128u);
  // The device's stream is the render with one run of silence put in.
  std::vector<int16_t> heard = device.heard;
  ASSERT_GT(heard.size(), gap_at + stats.gap_samples);
  const auto gap =
      std::search_n(heard.begin() + std::ptrdiff_t(gap_at), heard.end(), std::ptrdiff_t(stats.gap_samples), int16_t(0));
  ASSERT_NE(gap, heard.end());
  heard.erase(gap, gap + std::ptrdiff_t(stats.gap_samples));
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
  EXPECT_EQ(ReadWav(path).samples, expected) << "the recording has no gap";
}

TEST_F(LiveOutputTest, WithoutADeviceTheRecordingStillHoldsEverything) {
  const std::vector<int16_t> expected = Headless();
  platform::headless::reset();
  TestDevice::refuse = true;
  const std::string path = Path("no_device");
  // The line names the running program; as the product it is this.
  const std::string was = platform::program_name();
  platform::set_program_name("tonmera");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartLive(path));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "tonmera: no audio device (refused by the test), running silently\n");
  platform::set_program_name(was);
  EXPECT_EQ(platform::sound::output(), platform::sound::Output::Silent);
  EXPECT_FALSE(platform::sound::device_limit_ns()) << "the wall clock paces the machine";
  Program();   // the service thread renders meanwhile
  platform::sound::stop();
  EXPECT_EQ(ReadWav(path).samples, expected);
}

TEST_F(LiveOutputTest, NoDeviceAtAllRunsSilentlyAndSaysSoOnce) {
  platform::sound::set_audio_device_factory(nullptr);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartLive(""));
  Program();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("running silently"), std::string::npos) << said;
  EXPECT_EQ(platform::sound::chip_register(0xBD), 0x20) << "the chip itself still works";
}

// Waits (in host time) until the sound's output is `want`.
bool OutputBecomes(platform::sound::Output want, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    if (platform::sound::output() == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return platform::sound::output() == want;
}

TEST_F(LiveOutputTest, ADeviceThatGoesAwayIsSaidAndOpenedAgainWhenBack) {
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartLive(""));
  EXPECT_EQ(platform::sound::output(), platform::sound::Output::Playing);
  TestDevice::gone = true;     // the sound server stopped
  TestDevice::refuse = true;   // and is not there to open
  ASSERT_TRUE(OutputBecomes(platform::sound::Output::Silent, 20000));
  EXPECT_FALSE(platform::sound::device_limit_ns());
  TestDevice::gone = false;
  TestDevice::refuse = false;   // it is back
  ASSERT_TRUE(OutputBecomes(platform::sound::Output::Playing, 20000));
  EXPECT_TRUE(platform::sound::device_limit_ns());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TestDevice::opened, 2);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  EXPECT_NE(said.find("went away"), std::string::npos) << said;
  EXPECT_NE(said.find("is back"), std::string::npos) << said;
  const auto stats = platform::sound::live_stats();
  EXPECT_EQ(stats.devices_lost, 1u);
  EXPECT_EQ(stats.devices_opened, 2u);
}

// The host's input ends a wait for the device at once (a click is taken
// while the device has not pulled yet); one that came before the wait ends
// the next one; without it the wait lasts its bound. The test's device
// never pulls, so nothing else moves the limit.
TEST_F(LiveOutputTest, InputEndsAWaitForTheDevice) {
  using Clock = std::chrono::steady_clock;
  const struct {
    const char* what;
    int woken_after_ms;   // -1: before the wait, -2: never
    uint64_t bound_ns;
    double at_least_s, below_s;
  } cases[] = {
      {"woken while it waits", 100, 30'000'000'000, 0.0, 10.0},
      {"woken before it waits", -1, 30'000'000'000, 0.0, 10.0},
      {"not woken", -2, 300'000'000, 0.3, 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::headless::reset();
    ASSERT_TRUE(StartLive(""));
    const auto limit = platform::sound::device_limit_ns();
    ASSERT_TRUE(limit);
    if (c.woken_after_ms == -1) platform::sound::wake_device_wait();
    std::thread waker;
    if (c.woken_after_ms >= 0)
      waker = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.woken_after_ms));
        platform::sound::wake_device_wait();
      });
    const auto t0 = Clock::now();
    platform::sound::wait_for_device(*limit + 1'000'000'000, c.bound_ns);
    const double waited = std::chrono::duration<double>(Clock::now() - t0).count();
    if (waker.joinable()) waker.join();
    EXPECT_GE(waited, c.at_least_s);
    EXPECT_LT(waited, c.below_s);
    platform::sound::stop();
  }
}

// A device whose sound server stopped answering: its open or its close
// waits until the test lets it go (the server resumes).
struct StuckDevice final : AudioDevice {
  static inline std::mutex mutex;
  static inline std::condition_variable resumed;
  static inline bool stuck_open = false, stuck_close = false, resume = false;
  static inline int closed = 0;
  static void WaitForResume() {
    std::unique_lock lock(mutex);
    resumed.wait(lock, [] { return resume; });
  }
  static void LetGo() {
    {
      std::lock_guard lock(mutex);
      resume = true;
    }
    resumed.notify_all();
  }
  bool open(int, int, PullFn, std::string& report) override {
    if (stuck_open) WaitForResume();
    report = "stuck test device";
    return true;
  }
  void close() override {
    if (stuck_close) WaitForResume();
    std::lock_guard lock(mutex);
    ++closed;
  }
};

TEST(LiveOutputStuckDevice, NeitherStartNorStopWaitsLongOnADeviceThatDoesNotAnswer) {
  using Clock = std::chrono::steady_clock;
  const struct {
    const char* what;
    bool stuck_open, stuck_close;
    double start_bound_s;   // the first opening is waited for 2 s at most
  } cases[] = {{"its close never returns", false, true, 1.0}, {"its open never returns", true, false, 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::headless::reset();
    StuckDevice::stuck_open = c.stuck_open;
    StuckDevice::stuck_close = c.stuck_close;
    StuckDevice::resume = false;
    StuckDevice::closed = 0;
    platform::sound::set_audio_device_factory(
        []() -> std::unique_ptr<AudioDevice> { return std::make_unique<StuckDevice>(); });
    ::testing::internal::CaptureStderr();
    std::string error;
    const auto t0 = Clock::now();
    ASSERT_TRUE(platform::sound::start({true, ""}, error)) << error;
    const double started = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_LT(started, c.start_bound_s);
    if (c.stuck_open) {
      EXPECT_EQ(platform::sound::output(), platform::sound::Output::Silent) << "not open yet";
    }
    const auto t1 = Clock::now();
    platform::sound::stop();
    const double stopped = std::chrono::duration<double>(Clock::now() - t1).count();
    EXPECT_LT(stopped, 1.0) << "stop waited on the device";
    (void)::testing::internal::GetCapturedStderr();
    // The server answers again: the device is closed after all, by its own thread.
    StuckDevice::LetGo();
    bool closed = false;
    for (int i = 0; i < 500 && !closed; ++i) {
      {
        std::lock_guard lock(StuckDevice::mutex);
        closed = StuckDevice::closed == 1;
      }
      if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(closed);
    platform::sound::set_audio_device_factory(nullptr);
  }
}

}   // namespace
