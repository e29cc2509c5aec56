// SPDX-License-Identifier: GPL-2.0-or-later
#include "mouse_queue.h"

namespace platform::live {

void MouseQueue::motion(int x, int y) {
  events_.push_back({false, x, y, -1, false});
  last_x_ = x;
  last_y_ = y;
}

void MouseQueue::button(int b, bool down, int x, int y) {
  if (b < 0 || b > 2) return;
  const unsigned bit = 1u << b;
  if (bool(held_after_ & bit) == down) return;   // no change for the program
  held_after_ = down ? held_after_ | bit : held_after_ & ~bit;
  events_.push_back({true, x, y, b, down});
  last_x_ = x;
  last_y_ = y;
}

void MouseQueue::release_all_but(unsigned still_held) {
  for (int b = 0; b < 3; ++b)
    if ((held_after_ >> b & 1u) && !(still_held >> b & 1u)) button(b, false, last_x_, last_y_);
}

void MouseQueue::clear() {
  events_.clear();
  stepped_ = false;
  held_after_ = 0;
}

bool MouseQueue::due(const Event& e, uint64_t now) const {
  if (stepped_ && (now < last_step_ns_ + kStepNs || polls_since_step_ < kStepPolls)) return false;
  if (e.is_button && !e.down && now < pressed_at_ns_[e.button] + kMinPressNs) return false;
  return true;
}

std::optional<MouseQueue::Step> MouseQueue::next(uint64_t now, int driver_x, int driver_y) {
  if (polls_since_step_ < kStepPolls) ++polls_since_step_;
  while (!events_.empty()) {
    const Event& front = events_.front();
    if (!due(front, now)) return std::nullopt;
    Step s;
    if (!front.is_button) {
      // A run of motions is one move, to where the last of them ends.
      while (!events_.empty() && !events_.front().is_button) {
        s.x = events_.front().x;
        s.y = events_.front().y;
        events_.pop_front();
      }
      if (s.x == driver_x && s.y == driver_y) continue;   // back where it was: nothing to see
      s.move = true;
    } else if (front.x != driver_x || front.y != driver_y) {
      // The pointer reaches the place first; the button follows a step later.
      s.move = true;
      s.x = front.x;
      s.y = front.y;
    } else {
      s.button = front.button;
      s.down = front.down;
      s.x = front.x;
      s.y = front.y;
      if (front.down) pressed_at_ns_[front.button] = now;
      events_.pop_front();
    }
    stepped_ = true;
    last_step_ns_ = now;
    polls_since_step_ = 0;
    return s;
  }
  return std::nullopt;
}

}   // namespace platform::live
