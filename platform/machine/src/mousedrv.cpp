// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver, interrupt 0x33.
#include "mousedrv.h"

#include "machine_state.h"

namespace dos {

void int33(MouseRegs& regs) {
  platform::detail::polling_point(platform::kDriverCallNs, true);
  auto& m = platform::detail::machine();
  switch (regs.ax) {
    case 3:
      regs.bx = m.buttons;
      m.buttons = uint16_t(m.buttons & ~m.deferred_releases);
      m.unseen_presses = 0;
      m.deferred_releases = 0;
      m.polling_buttons = true;
      regs.cx = uint16_t(m.mouse_x);
      regs.dx = uint16_t(m.mouse_y);
      break;
    case 4: {
      // Moving the pointer is not motion: the counters keep what they owe.
      const int x = int16_t(regs.cx), y = int16_t(regs.dx);
      m.mouse_read_x += x - m.mouse_x;
      m.mouse_read_y += y - m.mouse_y;
      m.mouse_x = x;
      m.mouse_y = y;
      platform::backend().mouse_warped(x, y);
      break;
    }
    case 5:
    case 6: {
      // Presses (5) or releases (6) of button BX since the last call.
      if (regs.bx > 2) break;
      auto& events = (regs.ax == 5 ? m.presses : m.releases)[regs.bx];
      regs.ax = m.buttons;
      regs.bx = events.count;
      regs.cx = uint16_t(events.x);
      regs.dx = uint16_t(events.y);
      events.count = 0;
      break;
    }
    case 0x0B:
      regs.cx = uint16_t(m.mouse_x - m.mouse_read_x);
      regs.dx = uint16_t(m.mouse_y - m.mouse_read_y);
      m.mouse_read_x = m.mouse_x;
      m.mouse_read_y = m.mouse_y;
      break;
    default: break;
  }
}

}   // namespace dos
