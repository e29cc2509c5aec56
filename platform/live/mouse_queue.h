// SPDX-License-Identifier: GPL-2.0-or-later
// Host mouse events on their way to the driver. A host delivers events in
// batches: a pointer motion, a press and its release may all come in one
// (xdotool, a touch screen, a remote desktop). A mouse on the original
// machine reported them one after the other, and a program that takes its
// position from the motion counters and its buttons from function 3 saw the
// motion before the press. So the queue hands them on one step at a time:
// a run of motions as one move, a press or release alone, and the position
// of a button event as a move of its own first when the pointer is not there
// yet. Steps are at least kStepNs of machine time and kStepPolls polling
// points apart, so that the program has made several driver calls in
// between, and a release comes no sooner than kMinPressNs after its press.
// Free of SDL.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace platform::live {

class MouseQueue {
 public:
  // Time between two steps: the program's polling loop goes round many
  // times (a driver call costs 25 us of machine time).
  static constexpr uint64_t kStepNs = 1'000'000;
  // And at least this many polling points between two steps, however the
  // clock jumped (it is pulled forward to the wall clock after a stall).
  static constexpr int kStepPolls = 4;
  // The program reads the buttons' state, not their events, and a loop that
  // also polls the keyboard would not see a press released at once; a press
  // lasts at least this long.
  static constexpr uint64_t kMinPressNs = 20'000'000;

  struct Step {
    bool move = false;   // move the pointer to (x, y)
    int x = 0, y = 0;
    int button = -1;   // 0 left, 1 right, 2 middle; -1 for a move alone
    bool down = false;
  };

  void motion(int x, int y);
  void button(int button, bool down, int x, int y);
  // Releases every button held once the queue has been delivered whose bit
  // is clear in still_held (the host says they are up), at the pointer's
  // last queued position.
  void release_all_but(unsigned still_held);

  // Called at every polling point: the next step due at machine time `now`,
  // with the driver's pointer at (driver_x, driver_y); nothing when none is due.
  std::optional<Step> next(uint64_t now, int driver_x, int driver_y);

  bool empty() const { return events_.empty(); }
  // Buttons held once everything queued has been delivered.
  unsigned held_after() const { return held_after_; }
  void clear();

 private:
  struct Event {
    bool is_button;
    int x, y;
    int button;
    bool down;
  };
  bool due(const Event& e, uint64_t now) const;

  std::deque<Event> events_;
  bool stepped_ = false;
  uint64_t last_step_ns_ = 0;
  int polls_since_step_ = 0;
  uint64_t pressed_at_ns_[3] = {};
  unsigned held_after_ = 0;
  int last_x_ = 0, last_y_ = 0;   // position of the last event queued
};

}   // namespace platform::live
