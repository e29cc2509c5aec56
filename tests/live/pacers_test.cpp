// SPDX-License-Identifier: GPL-2.0-or-later
// Pacing: the frames shown, and the machine clock against the wall.
#include <gtest/gtest.h>

#include <cstdint>

#include "clock_pacer.h"
#include "frame_pacer.h"

namespace {

// ---- Frame pacing -------------------------------------------------------

TEST(FramePacer, ShowsChangesOnlyAndAtMostOncePerInterval) {
  constexpr uint64_t kMs = 1'000'000;
  platform::live::FramePacer pacer(16 * kMs);
  struct Step {
    uint64_t wall_ms;
    uint64_t generation;
    bool invalidate;
    bool due;
  };
  const Step steps[] = {
      {0, 5, false, true},     // the first frame always shows
      {1, 5, false, false},    // nothing changed
      {20, 5, false, false},   // still nothing
      {21, 6, false, true},    // changed, the interval has passed
      {22, 7, false, false},   // changed again too soon
      {36, 9, false, false},   // 15 ms after the last frame
      {37, 9, false, true},    // 16 ms: the latest picture shows
      {40, 9, true, false},    // exposed, but too soon
      {53, 9, false, true},    // repainted without a change
      {100, 9, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("at " + std::to_string(s.wall_ms) + " ms, generation " + std::to_string(s.generation));
    if (s.invalidate) pacer.invalidate();
    const bool due = pacer.due(s.wall_ms * kMs, s.generation);
    EXPECT_EQ(due, s.due);
    if (due) pacer.shown(s.wall_ms * kMs, s.generation);
  }
}

}   // namespace

TEST(WallPacer, TakesMachineTimeAsTheWallPassesButNeverMoreThanALeadPastTheMachineClock) {
  struct Step {
    const char* what;
    uint64_t machine, wall, limit;
  };
  const Step steps[] = {
      {"level at the start", 10'000, 0, 10'000 + 2'000},
      {"the wall moves on while the machine is ahead", 12'000, 1'500, 11'500 + 2'000},
      {"the machine stalls: the wall takes a lead more than it has, no more", 12'000, 9'000, 14'000 + 2'000},
      {"after the stall the program runs two leads ahead at most, not to the wall clock", 14'000, 9'500,
       14'500 + 2'000},
      {"a sleep's overshoot is kept: the machine makes it up by running", 16'000, 12'000, 17'000 + 2'000},
  };
  platform::live::WallPacer pacer(2'000);
  pacer.restart(10'000, 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(pacer.limit(s.machine, s.wall), s.limit);
  }
}
