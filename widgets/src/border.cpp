// SPDX-License-Identifier: GPL-2.0-or-later
// The movable dotted frame.
#include "border.h"

#include <utility>

#include "bgi.h"

namespace {

struct Rect {
  int x, y, x1, y1;
};

Rect Normalised(const GSAttr& A) {
  Rect r{A.x, A.y, A.x1, A.y1};
  if (r.x > r.x1) std::swap(r.x, r.x1);
  if (r.y > r.y1) std::swap(r.y, r.y1);
  return r;
}

uint8_t* Grab(int x, int y, int x1, int y1) {
  auto* picture = new uint8_t[imagesize(x, y, x1, y1)];
  getimage(x, y, x1, y1, picture);
  return picture;
}

}   // namespace

Border::Border(GSAttr* Coordinates, int16_t color)
    : L(nullptr), R(nullptr), U(nullptr), D(nullptr), Color(color), Old(new GSAttr{}), Attributes(Coordinates) {
  const Rect r = Normalised(*Attributes);
  Save(r.x, r.y, r.x1, r.y1);
  Repaint();
}

Border::~Border() {
  Restore();
  Attributes = nullptr;
  delete[] L;
  delete[] R;
  delete[] U;
  delete[] D;
  delete Old;
}

// The edges as they were before the frame was drawn on them.
void Border::Restore() {
  putimage(Old->x, Old->y, L, COPY_PUT);
  putimage(Old->x1, Old->y, R, COPY_PUT);
  putimage(Old->x, Old->y, U, COPY_PUT);
  putimage(Old->x, Old->y1, D, COPY_PUT);
}

// Saves the four edges of a rectangle and makes it Old.
void Border::Save(int x, int y, int x1, int y1) {
  delete[] L;
  delete[] R;
  delete[] U;
  delete[] D;
  L = Grab(x, y, x, y1);
  R = Grab(x1, y, x1, y1);
  U = Grab(x, y, x1, y);
  D = Grab(x, y1, x1, y1);
  SetAttributes(Old, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x1),
                static_cast<int16_t>(y1), Old->color);
}

void Border::Repaint() {
  Restore();
  const Rect r = Normalised(*Attributes);
  Save(r.x, r.y, r.x1, r.y1);
  setcolor(Color);
  setlinestyle(DOTTED_LINE, 1, 1);
  line(r.x, r.y, r.x, r.y1);
  line(r.x1, r.y, r.x1, r.y1);
  line(r.x, r.y, r.x1, r.y);
  line(r.x, r.y1, r.x1, r.y1);
  setlinestyle(SOLID_LINE, 0, 0);
}

void Border::Move() {
  // Corners in the wrong order are put right here as in Repaint, so that the
  // saved strips always match the rectangle they are put back on.
  const Rect r = Normalised(*Attributes);
  Save(r.x, r.y, r.x1, r.y1);
}
