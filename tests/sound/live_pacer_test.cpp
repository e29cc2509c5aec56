// SPDX-License-Identifier: GPL-2.0-or-later
// The live pacer: what a device gets for each block, and how far the
// machine may run ahead of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "live_pacer.h"

namespace {

using platform::sound::BlockPlan;
using platform::sound::LivePacer;

// Feeds the pacer scripted block requests and compares each answer, split into lead-in, rendered
// samples and gap, with a table. A pull gives the block size, the stream position and the end of
// what may be rendered; the next position goes on from the samples just rendered, save for one
// jump to 500. The pacer counts across pulls, so each script runs in order on a pacer of its own.
struct Pull {
  uint64_t n, position, safe_end;
  BlockPlan want;
};

struct PacerCase {
  const char* what;
  std::vector<Pull> pulls;
  uint64_t gaps, gap_samples, lead_in;
};

TEST(LivePacerTest, BlocksAreTheStreamThenSilenceOnlyWhereItIsNotThere) {
  const PacerCase cases[] = {
      {"ahead: whole blocks of the stream",
       {{128, 0, 400, {0, 128, 0}}, {128, 128, 400, {0, 128, 0}}, {128, 256, 400, {0, 128, 0}}},
       0,
       0,
       0},
      {"the device starts before the stream: a lead-in, not a gap",
       {{128, 0, 40, {88, 40, 0}}, {128, 40, 300, {0, 128, 0}}},
       0,
       0,
       88},
      {"a stall: one gap over three blocks",
       {{128, 0, 200, {0, 128, 0}},
        {128, 128, 200, {0, 72, 56}},
        {128, 200, 200, {0, 0, 128}},
        {128, 200, 250, {0, 50, 78}},
        {128, 250, 600, {0, 128, 0}}},
       2,
       56 + 128 + 78,
       0},
      {"two stalls: two gaps",
       {{64, 0, 64, {0, 64, 0}}, {64, 64, 64, {0, 0, 64}}, {64, 64, 300, {0, 64, 0}}, {64, 128, 150, {0, 22, 42}}},
       2,
       64 + 42,
       0},
      {"never past the machine clock, even with the stream beyond it",
       {{128, 0, 500, {0, 128, 0}}, {128, 500, 300, {0, 0, 128}}},
       1,
       128,
       0},
  };
  for (const PacerCase& c : cases) {
    SCOPED_TRACE(c.what);
    LivePacer pacer(128, 32);
    for (std::size_t i = 0; i < c.pulls.size(); ++i) {
      const Pull& p = c.pulls[i];
      // With the position already past the safe end, 500 against 300, the unsigned difference
      // would wrap; the plan must then give no stream samples.
      const BlockPlan got = pacer.plan(p.n, p.position, p.safe_end);
      EXPECT_EQ(got.lead_in, p.want.lead_in) << "pull " << i;
      EXPECT_EQ(got.render, p.want.render) << "pull " << i;
      EXPECT_EQ(got.gap, p.want.gap) << "pull " << i;
    }
    // Silence that runs on into the next block adds samples but no gap: 56 then 128 are one, and
    // 78 after 50 rendered samples opens another.
    EXPECT_EQ(pacer.gaps(), c.gaps);
    EXPECT_EQ(pacer.gap_samples(), c.gap_samples);
    EXPECT_EQ(pacer.lead_in_samples(), c.lead_in);
  }
}

TEST(LivePacerTest, TheLeadGrowsToTheLargestBlockTheDeviceAsks) {
  LivePacer pacer(128, 32);
  EXPECT_EQ(pacer.limit(1000), 1000u + 160u);
  (void)pacer.plan(64, 0, 1000);
  EXPECT_EQ(pacer.limit(1000), 1000u + 160u);
  (void)pacer.plan(1024, 64, 2000);
  // The lead is now 1024 + 32, so from 1088 the limit is 2144.
  EXPECT_EQ(pacer.limit(1088), 1088u + 1024u + 32u);
}

// A driver that fills its server's buffer in bursts asks for several blocks
// at once: the machine runs the whole burst ahead, so the last block of the
// burst never reaches the clock.
TEST(LivePacerTest, TheLeadCoversTheLargestBurst) {
  struct Case {
    const char* what;
    std::vector<uint64_t> bursts;
    uint64_t lead;
  } const cases[] = {
      {"single blocks", {64, 64, 64}, 64 + 32},
      {"a burst of nine blocks", {64, 576, 128}, 576 + 32},
      {"a smaller burst later keeps the larger lead", {384, 192}, 384 + 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LivePacer pacer(64, 32);
    for (uint64_t b : c.bursts) pacer.burst(b);
    EXPECT_EQ(pacer.lead(), c.lead);
    // Nine blocks asked one after the other, without the machine moving in
    // between, all find the stream there when the lead covers them.
    uint64_t position = 0;
    const uint64_t safe_end = pacer.limit(0);
    uint64_t rendered = 0;
    for (uint64_t i = 0; i < c.lead / 64; ++i) {
      const BlockPlan p = pacer.plan(64, position, safe_end);
      position += p.render;
      rendered += p.render;
    }
    EXPECT_EQ(pacer.gaps(), 0u);
    EXPECT_EQ(rendered, c.lead / 64 * 64);
  }
}

}   // namespace

// When a device that plays in real time asks for its blocks, as times: the
// bursts that count are a server's buffer filled over and over, never a
// device's thread catching up on a late block.
TEST(BurstMeterTest, OnlyABufferFilledInBurstsCounts) {
  using platform::sound::BurstMeter;
  constexpr int kRate = 48000;
  constexpr uint64_t kBlock = 64;
  constexpr double kPeriodMs = 1000.0 * kBlock / kRate;
  struct Case {
    const char* what;
    int blocks_a_burst;      // blocks asked 0.05 ms apart, then a pause until they have played
    int late_every;          // a block this often (0: never) comes a period late, the next at once
    double period_ms;        // the pause between pulls otherwise
    uint64_t counted;        // the largest burst that counts
  } const cases[] = {
      {"steady blocks", 1, 0, kPeriodMs, 0},
      {"a late block caught up at once, 20 times a second", 1, 37, kPeriodMs, 0},
      {"a late block caught up at once, every 4th block", 1, 4, kPeriodMs, 0},
      {"nine blocks at once, as they play", 9, 0, kPeriodMs, 9 * kBlock},
      {"two blocks at once, as they play", 2, 0, kPeriodMs, 2 * kBlock},
      {"faster than real time", 1, 0, 0.01, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BurstMeter meter(kRate);
    double t_ms = 1000;
    uint64_t counted = 0;
    int pulls = 0;
    auto pull = [&](double at_ms) {
      const uint64_t at = uint64_t(at_ms * 1e6);
      counted = std::max(counted, meter.pull(at, kBlock));
      meter.pulled(at + 20'000);   // a pull takes 20 us
      ++pulls;
    };
    while (t_ms < 3000) {
      const int n = c.blocks_a_burst;
      if (c.late_every > 0 && pulls % c.late_every == c.late_every - 1) {
        // Late by a period: this block and the next one right after it.
        t_ms += c.period_ms;
        pull(t_ms);
        pull(t_ms + 0.1);
        t_ms += c.period_ms;
        continue;
      }
      for (int i = 0; i < n; ++i) pull(t_ms + 0.05 * i);
      t_ms += n * c.period_ms;
    }
    EXPECT_EQ(counted, c.counted);
  }
}
