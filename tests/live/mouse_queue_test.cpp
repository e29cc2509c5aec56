// SPDX-License-Identifier: GPL-2.0-or-later
// The host's mouse events handed to the program one step at a time.
#include <gtest/gtest.h>

#include <vector>

#include "mouse_queue.h"

namespace {

// ---- Host mouse steps -------------------------------------------------------

TEST(MouseQueue, HandsOnAMotionBeforeThePressThatFollowsItOneStepAtATime) {
  using platform::live::MouseQueue;
  struct In {
    char kind;   // 'm' motion, 'p' press, 'r' release (left button), 'f' focus lost with no button held
    int x, y;
  };
  struct Out {
    char kind;   // 'm' move, 'p' press, 'r' release
    int x, y;
  };
  // The whole batch is queued before the first poll, and steps is what must then come out, in
  // order. Keep steps non-empty, since its last entry is read below.
  struct QueueCase {
    const char* what;
    std::vector<In> batch;
    std::vector<Out> steps;
  };
  const QueueCase cases[] = {
      {"motion, press", {{'m', 5, 6}, {'p', 5, 6}}, {{'m', 5, 6}, {'p', 5, 6}}},
      {"motions run together",
       {{'m', 1, 1}, {'m', 2, 2}, {'m', 3, 3}, {'p', 3, 3}, {'r', 3, 3}},
       {{'m', 3, 3}, {'p', 3, 3}, {'r', 3, 3}}},
      {"a press away from the pointer moves it first",
       {{'p', 40, 50}, {'r', 41, 50}},
       {{'m', 40, 50}, {'p', 40, 50}, {'m', 41, 50}, {'r', 41, 50}}},
      {"a motion back to where the pointer is shows nothing", {{'m', 9, 9}, {'m', 0, 0}, {'p', 0, 0}}, {{'p', 0, 0}}},
      {"motion, press, motion, release",
       {{'m', 7, 7}, {'p', 7, 7}, {'m', 100, 7}, {'r', 100, 7}},
       {{'m', 7, 7}, {'p', 7, 7}, {'m', 100, 7}, {'r', 100, 7}}},
      {"a second press while held is no change",
       {{'p', 0, 0}, {'p', 0, 0}, {'r', 0, 0}, {'r', 0, 0}},
       {{'p', 0, 0}, {'r', 0, 0}}},
      {"focus lost while held releases",
       {{'p', 0, 0}, {'m', 3, 4}, {'f', 0, 0}},
       {{'p', 0, 0}, {'m', 3, 4}, {'r', 3, 4}}},
  };
  constexpr uint64_t kPollNs = 25'000;   // a driver call
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.what);
    MouseQueue q;
    // All events are queued while the driver's pointer still stands at 0,0, so the queue has to
    // merge motions and insert moves without any step having been taken.
    for (const In& e : c.batch) {
      if (e.kind == 'm') q.motion(e.x, e.y);
      if (e.kind == 'p' || e.kind == 'r') q.button(0, e.kind == 'p', e.x, e.y);
      // This call carries no position, so the release is expected where the last queued motion
      // went: 3,4 in the focus case, not the 0,0 written in the event.
      if (e.kind == 'f') q.release_all_but(0);
    }
    // Asked before any step is handed out, this must already tell the state after the last one: 1
    // (button 0 held) if the steps end in a press, else 0.
    EXPECT_EQ(q.held_after(), 0u + (c.steps.back().kind == 'p'));
    int x = 0, y = 0;   // the driver's pointer
    uint64_t now = 0, last_step = 0, pressed_at = 0;
    int polls_since = 0;
    std::vector<Out> got;
    // The bound stops a queue that won't drain after 10,000 polls of 25,000 ns, which is 250 ms of
    // simulated time; the size check below then decides the result.
    for (int poll = 0; poll < 10'000 && !q.empty(); ++poll, now += kPollNs, ++polls_since) {
      const auto s = q.next(now, x, y);
      if (!s) continue;
      // The first step has no predecessor, so neither the time gap nor the poll gap applies to it.
      if (!got.empty()) {
        EXPECT_GE(now - last_step, MouseQueue::kStepNs) << "step " << got.size();
        EXPECT_GE(polls_since, MouseQueue::kStepPolls) << "step " << got.size();
      }
      last_step = now;
      // The loop header adds one before the next poll, so a step on the very next poll would read
      // 1 here.
      polls_since = 0;
      if (s->move) {
        x = s->x;
        y = s->y;
        got.push_back({'m', x, y});
      }
      if (s->button >= 0) {
        EXPECT_EQ(s->button, 0);
        EXPECT_FALSE(s->move) << "a button changes alone";
        if (s->down) {
          pressed_at = now;
        } else {
          EXPECT_GE(now - pressed_at, MouseQueue::kMinPressNs) << "a press lasts";
        }
        got.push_back({s->down ? 'p' : 'r', s->x, s->y});
      }
    }
    // The sizes must agree before the loop below, which indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.steps.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(got[i].kind, c.steps[i].kind);
      EXPECT_EQ(got[i].x, c.steps[i].x);
      EXPECT_EQ(got[i].y, c.steps[i].y);
    }
  }
}

}   // namespace
