// SPDX-License-Identifier: GPL-2.0-or-later
// A dotted rectangular outline over whatever is on the screen, which keeps
// the pixels under its four edges so it can move or vanish without a trace.
#pragma once

#include <cstdint>

#include "gwindow.h"

class Border {
 public:
  // Saved pictures of the edges of Old, in getimage format; owned.
  uint8_t* L;           // left column
  uint8_t* R;           // right column
  uint8_t* U;           // top row
  uint8_t* D;           // bottom row
  int16_t Color;        // colour of the dots
  GSAttr* Old;          // owned: the rectangle whose edges are saved
  GSAttr* Attributes;   // the caller's record: where the frame is to be; never written

  // Saves the edges under the record's rectangle (corners in either order)
  // and draws the frame there.
  Border(GSAttr* Coordinates, int16_t color);
  // Puts the saved edges back, removing the frame from the screen.
  ~Border();
  Border(const Border&) = delete;
  Border& operator=(const Border&) = delete;

  // Removes the frame from where it was and draws it where the record now says.
  void Repaint();
  // Takes the screen under the record's rectangle as the frame's background,
  // drawing and restoring nothing: for when the owner has redrawn the screen.
  void Move();

 private:
  void Restore();
  void Save(int x, int y, int x1, int y1);
};
