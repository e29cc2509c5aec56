// SPDX-License-Identifier: GPL-2.0-or-later
#include "sunken_frame.h"

#include "bgi.h"

void SunkenFrame(int x, int y, int x1, int y1, int outer, int inner) {
  setcolor(0);
  line(x, y, x, y1);
  line(x, y, x1, y);
  setcolor(outer);
  line(x + 1, y1, x1, y1);
  line(x1, y1, x1, y + 1);
  setcolor(inner);
  line(x + 2, y1 - 1, x1 - 1, y1 - 1);
  line(x1 - 1, y1 - 1, x1 - 1, y + 1);
  // Last: its top row covers the inner ring's top pixel.
  setcolor(8);
  line(x + 1, y + 1, x1 - 1, y + 1);
  line(x + 1, y + 1, x + 1, y1 - 1);
}
