// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL audio device at a rate of its own: SDL's disk driver (no sound
// card needed) writes what the device plays to a file. The chip's stream,
// pulled at its own rate, comes out at the device's rate in the chip's
// pitch, and the device pulls exactly the stream's samples its blocks span.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/resampler.h"
#include "platform/sound.h"
#include "sdl_audio.h"
#include "sound/signal.h"
#include "support/files.h"

namespace {

using platform::sound::kSampleRate;

// The chip's stream: a tone at 437.7 Hz, counted as it is pulled.
std::atomic<uint64_t> g_pulled{0};
void PullTone(int16_t* out, int n) {
  const uint64_t from = g_pulled.fetch_add(uint64_t(n));
  for (int i = 0; i < n; ++i)
    out[i] = int16_t(std::lrint(12000 * std::sin(2 * M_PI * 437.7 * double(from + uint64_t(i)) / kSampleRate)));
}

TEST(SdlAudio, PlaysTheChipsStreamAtItsOwnRateInTheChipsPitch) {
  const std::string file = testkit::TempPath("disk-audio.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  struct Case {
    int block;
  } const cases[] = {{64}, {128}};
  for (const Case& c : cases) {
    SCOPED_TRACE("blocks of " + std::to_string(c.block));
    g_pulled = 0;
    auto device = platform::live::make_sdl_audio();
    std::string report;
    ASSERT_TRUE(device->open(kSampleRate, c.block, &PullTone, report)) << report;
    // Half a second played (the disk driver keeps to real time), within a bound.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_pulled.load() < uint64_t(kSampleRate / 2) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device->close();
    const std::string bytes = testkit::ReadFile(file);
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    ASSERT_GT(played.size(), 20000u);
    // SDL wrote silence while the device was still paused: whole blocks.
    std::size_t start = 0;
    while (start < played.size() && played[start] == 0) ++start;
    start -= start % std::size_t(c.block);
    // The disk driver plays at the rate asked for, the usual 48000.
    platform::sound::Resampler expected(kSampleRate, 48000);
    EXPECT_EQ(g_pulled.load(), expected.input_for(played.size() - start));
    const auto hz = soundtest::Fundamental(played, start + 1000, played.size(), 48000);
    ASSERT_TRUE(hz);
    EXPECT_NEAR(*hz, 437.7, 0.05);
  }
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

}   // namespace
