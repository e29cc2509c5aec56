// SPDX-License-Identifier: GPL-2.0-or-later
// The word-wrapping text drawer of the text window and the switch group.
#include "printtext.h"

#include "bgi.h"

void PrintText(const char* OPS, GSAttr* Attributes, int16_t Color) {
  if (OPS == nullptr) return;
  const GSAttr& A = *Attributes;
  const int cw = textwidth("H");
  const int ch = textheight("H");
  if (3 * cw > A.x1 - A.x - 10) return;
  if (ch > A.y1 - A.y - 4) return;

  int x = A.x + 5;
  int y = A.y + 5;
  int c = 0;
  auto new_line = [&] {
    y += ch + 2;
    x = A.x + 5;
  };

  // One step per pass: it draws at most one character. The pen moves one
  // cell per character while the run left to draw shrinks by one, so the
  // wrap decision for a word is taken at its first character.
  for (;;) {
    if (y + ch > A.y1 - 6) return;
    if (OPS[c] == 0) return;

    // The run at c: a word without the space after it, or a space and the
    // word behind it.
    int w = 0;
    while (OPS[c + w] != 0 && OPS[c + w] != '\n') {
      ++w;
      if (OPS[c + w] == ' ') break;
    }
    if (w == 0) return;   // a line feed begins the step

    if (x + w * cw >= A.x1 - 5) {
      if (w * textwidth("W") > A.x1 - A.x - 10) return;   // fits on no line
      // Carry the run to the next line and measure it again there; this also
      // carries a lone character that sits right before a line feed.
      new_line();
      continue;
    }

    if (OPS[c] != ' ') {
      const char one[2] = {OPS[c], 0};
      setcolor(Color);
      outtextxy(x, y, one);
      ++c;
      x += cw;
    }
    for (;;) {
      if (OPS[c] == ' ') {
        x += cw;
        ++c;
      }
      if (OPS[c] != '\n') break;
      new_line();
      ++c;
    }
  }
}
