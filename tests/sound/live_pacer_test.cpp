// The live pacer against devices that run fast, slow and with jitter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>

#include "live_pacer.h"

namespace {

using platform::sound::BlockPlan;
using platform::sound::LivePacer;

constexpr uint64_t kMargin = 64;
constexpr uint64_t kBlock = 256;

// A simulated session: the machine clock advances with the wall clock and,
// now and then, leaps ahead by a note's length; the device asks for a block
// every block period of its own (off by `drift`), with random jitter.
struct DeviceCase {
  const char* what;
  double drift;        // device clock rate / wall clock rate - 1
  double jitter;       // +- fraction of a block period
  bool bursts;         // blocks come in pairs
  bool notes;          // the machine leaps ahead by 400 ms now and then, output loud meanwhile
};

std::ostream& operator<<(std::ostream& os, const DeviceCase& c) { return os << c.what; }

struct Outcome {
  uint64_t blocks = 0;
  uint64_t loud_corrections = 0;   // skips or holds while the output sounded
  int64_t max_lag = 0;             // after start-up, in samples
  int64_t min_lag = INT64_MAX;
};

Outcome Simulate(const DeviceCase& c, uint64_t start_sample) {
  LivePacer pacer(kMargin);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> jit(-c.jitter, c.jitter);
  const double period = double(kBlock) / (1.0 + c.drift);   // in wall samples
  double wall = double(start_sample);
  uint64_t position = 0;
  uint64_t note_end = 0;      // the machine clock is ahead until the wall reaches this
  uint64_t loud_until = 0;
  Outcome out;
  for (int i = 0; i < 60'000; ++i) {   // about five minutes
    const double at = wall + (c.bursts && i % 2 == 1 ? -period * 0.9 : 0) + jit(rng) * period;
    const auto now = uint64_t(std::max(0.0, at));
    if (c.notes && i % 400 == 100 && now >= note_end) {
      note_end = now + 19886;                 // delay(400): the clock leaps ahead
      loud_until = note_end + 2000;           // and the note sounds until a little after
    }
    const uint64_t safe_end = std::max(now, note_end > now ? note_end : now);
    const bool quiet = now > loud_until;
    const BlockPlan p = pacer.plan(kBlock, position, safe_end, quiet);
    EXPECT_EQ(p.hold + p.render, kBlock);
    EXPECT_LE(position + p.skip + p.render, std::max(position, safe_end)) << "block " << i;
    if ((p.skip > 0 || p.hold > 0) && !quiet && i > 0) ++out.loud_corrections;
    position += p.skip + p.render;
    if (i > 1000 && now > note_end) {
      const int64_t lag = int64_t(now) - int64_t(position);
      out.max_lag = std::max(out.max_lag, lag);
      out.min_lag = std::min(out.min_lag, lag);
    }
    ++out.blocks;
    wall += period;
  }
  return out;
}

TEST(LivePacerTest, KeepsTheDeviceCloseBehindTheMachineClock) {
  const DeviceCase cases[] = {
      {"exact device", 0.0, 0.0, false, false},
      {"device 0.5 % fast", 0.005, 0.0, false, false},
      {"device 0.5 % slow", -0.005, 0.0, false, false},
      {"jittery device", 0.0, 0.3, false, false},
      {"slow jittery device playing notes", -0.002, 0.2, false, true},
      {"fast jittery device playing notes", 0.002, 0.2, false, true},
      {"device calling in pairs", 0.0, 0.05, true, true},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c);
    const Outcome o = Simulate(c, 5 * 49716);   // the device opens 5 s into the run
    // After start-up the device plays between a block and a few blocks
    // behind the clock: never ahead of it, never drifting away.
    EXPECT_GE(o.min_lag, 0);
    EXPECT_LE(o.max_lag, int64_t(4 * kBlock + kMargin)) << "latency stays bounded";
    // A device running fast has to repeat samples, one running slow has to
    // leave some out; neither may touch a sounding note unless the clock
    // forces it, which the machine's leaps ahead never do.
    if (c.notes && !c.bursts) {
      EXPECT_EQ(o.loud_corrections, 0u);
    }
  }
}

TEST(LivePacerTest, StartsAtTheMachineClockNotAtTheBeginning) {
  LivePacer pacer(kMargin);
  const BlockPlan p = pacer.plan(kBlock, 0, 100'000, false);
  EXPECT_EQ(p.skip, 100'000 - kBlock - kMargin);
  EXPECT_EQ(p.render, kBlock);
  EXPECT_EQ(p.hold, 0u);
}

TEST(LivePacerTest, NeverRendersPastTheMachineClock) {
  struct Case {
    uint64_t position, safe_end;
    bool quiet;
    uint64_t hold;
  };
  const Case cases[] = {
      {1000, 1000, false, kBlock},       {1000, 1100, false, kBlock - 100}, {1000, 1256, false, 0},
      {1000, 900, false, kBlock},        {1000, 2000, false, 0},
      // While quiet the margin is kept as well.
      {1000, 1256, true, kMargin},       {1000, 1100, true, kBlock - 100 + kMargin},
      {1000, 1256 + kMargin, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position) + ", clock at " + std::to_string(c.safe_end) +
                 (c.quiet ? ", quiet" : ", sounding"));
    LivePacer pacer(kMargin);
    pacer.plan(kBlock, 0, kBlock + kMargin, true);   // started
    const BlockPlan p = pacer.plan(kBlock, c.position, c.safe_end, c.quiet);
    EXPECT_EQ(p.skip, 0u);
    EXPECT_EQ(p.hold, c.hold);
    EXPECT_EQ(p.render, kBlock - c.hold);
  }
}

TEST(LivePacerTest, CatchesUpOnlyWhileQuiet) {
  LivePacer pacer(kMargin);
  uint64_t position = 0;
  uint64_t clock = kBlock + kMargin;
  auto block = [&](uint64_t advance, bool quiet) {
    clock += advance;
    const BlockPlan p = pacer.plan(kBlock, position, clock, quiet);
    position += p.skip + p.render;
    return p;
  };
  block(0, true);
  // The device stalls for ten blocks while a note sounds: it keeps playing
  // the note in full however far behind it is.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(block(kBlock, false).skip, 0u);
  clock += 10 * kBlock;
  for (int i = 0; i < 100; ++i) {
    const BlockPlan p = block(kBlock, false);
    EXPECT_EQ(p.skip, 0u);
    EXPECT_EQ(p.hold, 0u);
  }
  EXPECT_EQ(clock - position, 10 * kBlock + kMargin);
  // Quiet: the backlog goes at once, down to the margin.
  const BlockPlan p = block(kBlock, true);
  EXPECT_EQ(p.skip, 10 * kBlock);
  EXPECT_EQ(clock - position, kMargin);
}

}  // namespace
