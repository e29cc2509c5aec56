// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's stream at a device's rate: the pitch stays the chip's, exactly
// over any length; the waveform is the input's at the output's instants; the
// output is the same however it is cut into blocks; silence stays silence.
#include "platform/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "adlib.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "signal.h"

namespace {

using platform::sound::kSampleRate;
using platform::sound::Resampler;

// Resamples `in` to `out_rate`, `block` output samples a call, for as many
// output samples as the input completes.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int out_rate, const std::vector<std::size_t>& blocks) {
  Resampler r(kSampleRate, out_rate);
  std::vector<int16_t> out;
  std::size_t used = 0;
  for (std::size_t i = 0;; ++i) {
    const std::size_t n = blocks[i % blocks.size()];
    const auto m = std::size_t(r.input_for(n));
    if (used + m > in.size()) break;
    out.resize(out.size() + n);
    r.run(in.data() + used, m, out.data() + out.size() - n, n);
    used += m;
  }
  return out;
}

std::vector<int16_t> Sine(double hz, double amplitude, std::size_t n, int rate) {
  std::vector<int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
  return s;
}

const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};

TEST(Resampler, KamertonKeepsItsPitchAtTheDevicesRate) {
  platform::headless::reset();
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, 577, 4);   // "Ля" of Камертон
  const std::size_t on = platform::sound::rendered().size();
  delay(1000);
  FMKeyOff(0);
  const std::vector<int16_t> chip = platform::sound::rendered();
  const auto at_chip = soundtest::Fundamental(chip, on + kSampleRate / 10, chip.size() - kSampleRate / 50, kSampleRate);
  ASSERT_TRUE(at_chip);
  for (const int rate : {48000, 44100, 96000}) {
    SCOPED_TRACE("device at " + std::to_string(rate) + " Hz");
    const std::vector<int16_t> heard = Resample(chip, rate, {64});
    const auto to = [&](std::size_t chip_sample) { return std::size_t(uint64_t(chip_sample) * rate / kSampleRate); };
    const auto hz = soundtest::Fundamental(heard, to(on + kSampleRate / 10), to(chip.size() - kSampleRate / 50), rate);
    ASSERT_TRUE(hz);
    EXPECT_NEAR(*hz, 437.7, 0.2);
    // The same pitch as the chip's, as near as it can be measured.
    EXPECT_NEAR(*hz, *at_chip, 0.02);
  }
}

// An exact ratio: each second of output takes exactly a second of input,
// however long it has run.
TEST(Resampler, EverySecondOfOutputTakesExactlyASecondOfInput) {
  for (const int rate : {48000, 44100, 96000, 22050, 47999, kSampleRate}) {
    SCOPED_TRACE("device at " + std::to_string(rate) + " Hz");
    Resampler r(kSampleRate, rate);
    std::vector<int16_t> in;
    std::vector<int16_t> out(static_cast<std::size_t>(rate));
    for (int second = 0; second < 120; ++second) {
      const uint64_t m = r.input_for(uint64_t(rate));
      if (second > 0) {
        ASSERT_EQ(m, uint64_t(kSampleRate)) << "second " << second;
      }
      in.assign(std::size_t(m), 0);
      r.run(in.data(), in.size(), out.data(), out.size());
    }
  }
}

// Output sample k is the input signal at k / rate seconds, less the delay.
TEST(Resampler, TheOutputIsTheInputsWaveformAtTheOutputsInstants) {
  struct Case {
    int rate;
    double hz;
    double max_error_db;   // the largest error, re the sine's amplitude
  };
  const Case cases[] = {{48000, 437.7, -75}, {48000, 3000, -70}, {48000, 10000, -70}, {44100, 3000, -70},
                        {96000, 3000, -70},  {96000, 12000, -70}, {22050, 3000, -50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz to " + std::to_string(c.rate) + " Hz");
    const double amplitude = 16000;
    const std::vector<int16_t> out = Resample(Sine(c.hz, amplitude, kSampleRate, kSampleRate), c.rate, {67});
    ASSERT_GT(out.size(), std::size_t(c.rate / 2));
    double worst = 0;
    // Past the silence before the input's start.
    const double delay = double(Resampler::kHalfTaps) / kSampleRate;
    for (std::size_t k = 64; k < out.size(); ++k) {
      const double t = double(k) / c.rate - delay;
      worst = std::max(worst, std::abs(out[k] - amplitude * std::sin(2 * M_PI * c.hz * t)));
    }
    EXPECT_LT(20 * std::log10(worst / amplitude), c.max_error_db);
  }
}

TEST(Resampler, TheOutputIsTheSameWhateverTheBlocks) {
  // A tone with noise on it: every sample differs from its neighbours.
  std::vector<int16_t> in = Sine(437.7, 12000, std::size_t(kSampleRate + 100), kSampleRate);
  uint32_t lcg = 1;
  for (int16_t& s : in) {
    lcg = lcg * 1664525u + 1013904223u;
    s = int16_t(s + int((lcg >> 16) % 4001) - 2000);
  }
  const std::vector<int16_t> whole = Resample(in, 48000, {48000});
  ASSERT_EQ(whole.size(), 48000u);
  const std::vector<std::vector<std::size_t>> splits = {
      {1}, {2}, {63}, {64}, {65}, {67}, {128}, {441}, {4096}, {1, 64, 2, 300, 7, 0, 129}, {64, 64, 128, 64}};
  for (const auto& blocks : splits) {
    std::string name;
    for (std::size_t b : blocks) name += std::to_string(b) + " ";
    SCOPED_TRACE("blocks of " + name);
    std::vector<int16_t> cut = Resample(in, 48000, blocks);
    ASSERT_GE(cut.size(), 40000u);
    cut.resize(std::min(cut.size(), whole.size()));
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
  }
}

TEST(Resampler, SilenceStaysSilenceAndAConstantStaysItself) {
  for (const int16_t level : {int16_t(0), int16_t(1000), int16_t(-32768), int16_t(32767)}) {
    SCOPED_TRACE("input at " + std::to_string(level));
    // Past the silence before the start, the constant exactly.
    const std::vector<int16_t> out = Resample(std::vector<int16_t>(20000, level), 48000, {64});
    ASSERT_GT(out.size(), 1000u);
    for (std::size_t k = 32; k < out.size(); ++k) ASSERT_EQ(out[k], level) << "at " << k;
  }
  // A tone that ends: the output is silence exactly from the first sample
  // whose taps are all past it; nothing rings on longer than the taps.
  std::vector<int16_t> in = Sine(3000, 20000, 5000, kSampleRate);
  in.resize(10000, 0);
  const std::vector<int16_t> out = Resample(in, 48000, {64});
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto last_tap = std::size_t(uint64_t(k) * kSampleRate / 48000);
    if (last_tap >= 5000 + Resampler::kTaps - 1) {
      ASSERT_EQ(out[k], 0) << "at " << k;
    }
  }
}

TEST(Resampler, TheChipsOwnRatePassesThroughUnchanged) {
  std::vector<int16_t> in = Sine(437.7, 30000, 10000, kSampleRate);
  in[17] = -32768;
  in[18] = 32767;
  Resampler r(kSampleRate, kSampleRate);
  EXPECT_TRUE(r.passes_through());
  EXPECT_EQ(r.delay(), 0);
  for (const std::size_t n : {std::size_t(1), std::size_t(128), std::size_t(67)}) EXPECT_EQ(r.input_for(n), n);
  const std::vector<int16_t> out = Resample(in, kSampleRate, {128, 1, 67});
  ASSERT_GE(out.size(), in.size() - 200);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
}

}   // namespace
