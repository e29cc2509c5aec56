// The live output with a device of the test's own, which the test calls as
// an audio thread would: the device hears every note whole, and the
// recording holds what the headless render makes of the same program.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "adlib.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "wav_file.h"

namespace {

using platform::sound::AudioDevice;
using platform::sound::kSampleRate;
using platform::sound::PullFn;
using soundtest::ReadWav;

constexpr int kBlock = 256;

// Opens as told; the test pulls through it.
struct TestDevice final : AudioDevice {
  static inline PullFn pull = nullptr;
  static inline bool refuse = false;
  static inline int opened = 0;
  bool open(int rate, int block, PullFn p, std::string& report) override {
    EXPECT_EQ(rate, kSampleRate);
    EXPECT_GT(block, 0);
    if (refuse) {
      report = "no audio device (refused by the test)";
      return false;
    }
    ++opened;
    pull = p;
    report = "test device";
    return true;
  }
  void close() override { pull = nullptr; }
};

std::unique_ptr<AudioDevice> MakeTestDevice() { return std::make_unique<TestDevice>(); }

const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};

// The device's side: blocks pulled as the machine clock passes them, with
// its clock running `drift` faster than the machine's.
struct DeviceSim {
  double drift = 0.0;
  double played = 0;        // machine samples the device has been running
  std::vector<int16_t> heard;
  std::vector<uint64_t> pulled_at;   // machine time of each block's pull
  void catch_up() {
    const double now = double(platform::now_ns()) * kSampleRate / 1e9;
    while (TestDevice::pull && played + kBlock / (1.0 + drift) <= now) {
      played += kBlock / (1.0 + drift);
      int16_t block[kBlock];
      TestDevice::pull(block, kBlock);
      heard.insert(heard.end(), block, block + kBlock);
      pulled_at.push_back(platform::now_ns());
    }
  }
};

// The program: a run of notes as "Прослушать" plays them, with the pauses
// of a user in between. The device thread runs at every step.
void Program(DeviceSim* device) {
  auto step = [&](uint16_t ms) {
    for (uint16_t i = 0; i < ms; ++i) {
      delay(1);
      if (device) device->catch_up();
    }
  };
  step(300);
  for (int16_t f : {577, 385, 686, 432}) {
    FMReset();
    FMSetVoice(0, &kTestInst);
    FMKeyOn(0, f, 4);
    delay(400);              // the machine leaps ahead; the device follows
    if (device) device->catch_up();
    FMKeyOff(0);
    FMReset();
    step(700);
  }
}

class LiveOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::reset();
    platform::sound::set_audio_device_factory(&MakeTestDevice);
    TestDevice::refuse = false;
    TestDevice::opened = 0;
  }
  void TearDown() override {
    platform::sound::stop();
    platform::sound::set_audio_device_factory(nullptr);
  }
  // What the headless render makes of the program.
  std::vector<int16_t> Headless() {
    platform::headless::reset();
    Program(nullptr);
    return platform::sound::rendered();
  }
  bool StartLive(const std::string& record) {
    platform::sound::stop();
    std::string error;
    const bool ok = platform::sound::start({true, record}, error);
    EXPECT_EQ(error, "");
    return ok;
  }
  std::string Path(const char* name) { return ::testing::TempDir() + "/live_output_" + name + ".wav"; }
};

TEST_F(LiveOutputTest, RecordingMatchesTheHeadlessRenderWhateverTheDevice) {
  const std::vector<int16_t> expected = Headless();
  for (double drift : {0.0, 0.001, -0.004}) {
    SCOPED_TRACE("device clock off by " + std::to_string(drift * 100) + " %");
    platform::headless::reset();
    const std::string path = Path("drift");
    ASSERT_TRUE(StartLive(path));
    ASSERT_EQ(TestDevice::opened, 1);
    DeviceSim device;
    device.drift = drift;
    Program(&device);
    const auto stats = platform::sound::live_stats();
    platform::sound::stop();
    EXPECT_EQ(stats.late_writes, 0u);
    EXPECT_EQ(ReadWav(path).samples, expected);
    TestDevice::opened = 0;
  }
}

TEST_F(LiveOutputTest, DeviceHearsEveryNoteWhole) {
  const std::vector<int16_t> expected = Headless();
  for (double drift : {0.0, 0.001, -0.004}) {
    SCOPED_TRACE("device clock off by " + std::to_string(drift * 100) + " %");
    platform::headless::reset();
    ASSERT_TRUE(StartLive(""));
    DeviceSim device;
    device.drift = drift;
    Program(&device);
    EXPECT_TRUE(platform::sound::rendered().empty()) << "live, the stream is not kept";
    // Each note, from its key-on to well into its release, is in what the
    // device heard as one unbroken piece of the stream.
    std::size_t from = 0;
    int notes = 0;
    while (true) {
      auto on = std::find_if(expected.begin() + std::ptrdiff_t(from), expected.end(),
                             [](int16_t v) { return std::abs(int(v)) > 200; });
      if (on == expected.end()) break;
      const std::size_t begin = std::size_t(on - expected.begin()) - 10;
      const std::size_t length = std::size_t(kSampleRate) * 450 / 1000;
      ASSERT_LE(begin + length, expected.size());
      const auto found = std::search(device.heard.begin(), device.heard.end(), expected.begin() + std::ptrdiff_t(begin),
                                     expected.begin() + std::ptrdiff_t(begin + length));
      EXPECT_NE(found, device.heard.end()) << "note " << notes << " at sample " << begin;
      ++notes;
      from = begin + std::size_t(kSampleRate);   // notes are more than a second apart
    }
    EXPECT_EQ(notes, 4);
    platform::sound::stop();
  }
}

TEST_F(LiveOutputTest, KeyOnReachesTheDeviceWithinTwoBlocks) {
  ASSERT_TRUE(StartLive(""));
  DeviceSim device;
  for (int i = 0; i < 200; ++i) {
    delay(1);
    device.catch_up();
  }
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, 577, 4);
  const uint64_t key_on = platform::now_ns();
  for (int i = 0; i < 20; ++i) {
    delay(1);
    device.catch_up();
  }
  const auto first = std::find_if(device.heard.begin(), device.heard.end(), [](int16_t v) { return v != 0; });
  ASSERT_NE(first, device.heard.end());
  const uint64_t handed = device.pulled_at[std::size_t(first - device.heard.begin()) / kBlock];
  // The device's own block, the margin kept behind the clock, and the 1 ms
  // steps in which this test lets the device run.
  EXPECT_LE(handed - key_on, 2 * uint64_t(kBlock) * 1'000'000'000 / kSampleRate);
}

TEST_F(LiveOutputTest, WithoutADeviceTheRecordingStillHoldsEverything) {
  const std::vector<int16_t> expected = Headless();
  platform::headless::reset();
  TestDevice::refuse = true;
  const std::string path = Path("no_device");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartLive(path));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "tonmera: no audio device (refused by the test), running silently\n");
  Program(nullptr);   // the recorder's own thread renders meanwhile
  platform::sound::stop();
  EXPECT_EQ(ReadWav(path).samples, expected);
}

TEST_F(LiveOutputTest, NoDeviceAtAllRunsSilentlyAndSaysSoOnce) {
  platform::sound::set_audio_device_factory(nullptr);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartLive(""));
  Program(nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("running silently"), std::string::npos) << said;
  EXPECT_EQ(platform::sound::chip_register(0xBD), 0x20) << "the chip itself still works";
}

}  // namespace
