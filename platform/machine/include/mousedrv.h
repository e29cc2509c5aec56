// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS mouse driver, interrupt 0x33. Supported functions (AX):
//   3     position and buttons: BX = button bits (bit 0 left, bit 1 right),
//         CX, DX = driver position
//   4     set position: CX = x, DX = y (moves the host pointer too)
//   5, 6  press (5) or release (6) data of button BX (0 left, 1 right,
//         2 middle): AX = button bits as function 3 gives them, BX = presses
//         (releases) since the previous call for that button, CX, DX = driver
//         position at the last of them
//   0x0B  motion counters: CX, DX = signed horizontal and vertical counts
//         since the previous call of this function
// Any other function returns with the registers unchanged.
#pragma once

#include <cstdint>

namespace dos {

struct MouseRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

void int33(MouseRegs& regs);

}   // namespace dos
