// SPDX-License-Identifier: GPL-2.0-or-later
// Push button looks. Both looks redraw everything they show, whatever the
// state was, so the caller never has to erase first.
#include "gbutton.h"

#include "bgi.h"
#include "sunken_frame.h"

GButton::GButton(GSAttr* Attr, const char* text) : GWindow(), title(text) {
  Attributes = Attr;
  locked = 0;
  RestoreButton();
}

GButton::~GButton() { Attributes = nullptr; }

void GButton::Repaint() { RestoreButton(); }

void GButton::LockButton() {
  locked = 1;
  Repaint();
}

void GButton::UnLockButton() {
  locked = 0;
  Repaint();
}

void GButton::DrawCaption(int nx, int ny) {
  const GSAttr& A = *Attributes;
  viewporttype saved;
  getviewsettings(&saved);
  // The caption is clipped to the face inside the raised edge; drawing at
  // (nx - x, ny - y) in that viewport puts it at (nx + 4, ny + 2) on screen.
  setviewport(A.x + 4, A.y + 2, A.x1 - 4, A.y1 - 2, 1);
  setcolor(0);
  outtextxy(nx - A.x, ny - A.y, title);
  setviewport(saved.left, saved.top, saved.right, saved.bottom, 1);
}

void GButton::RestoreButton() {
  const GSAttr& A = *Attributes;
  const int x = A.x, y = A.y, x1 = A.x1, y1 = A.y1;
  // Any other value of `locked` leaves the face as it is and draws the caption only.
  if (locked == 0 || locked == 1) {
    const int face = locked == 0 ? 7 : 8;
    setfillstyle(SOLID_FILL, face);
    Rectangle3D(Attributes);
    bar(x + 2, y + 2, x1 - 2, y1 - 2);
    // The raised edge again, over the fill's first row and column of the frame.
    setcolor(7);
    line(x, y, x1, y);
    line(x, y, x, y1);
    setcolor(15);
    line(x + 1, y + 1, x1 - 1, y + 1);
    line(x + 1, y + 1, x + 1, y1 - 1);
    setcolor(0);
    line(x1, y1, x + 1, y1);
    line(x1, y1, x1, y + 1);
    setcolor(8);
    line(x1 - 1, y1 - 1, x + 2, y1 - 1);
    line(x1 - 1, y1 - 1, x1 - 1, y + 2);
  }
  const int width = textwidth(title), height = textheight(title);
  DrawCaption(x + (x1 - x) / 2 - width / 2, y + (y1 - y) / 2 - height / 2);
}

void GButton::ClickButton() {
  const GSAttr& A = *Attributes;
  const int x = A.x, y = A.y, x1 = A.x1, y1 = A.y1;
  const int halfwidth = textwidth(title) / 2, halfheight = textheight(title) / 2;
  // Pressed is always the light grey face: a locked button never gets here
  // through the hit-testing helper.
  setfillstyle(SOLID_FILL, 7);
  bar(x, y, x1, y1);
  SunkenFrame(x, y, x1, y1);
  // One pixel right and down of the released place.
  DrawCaption(x + (x1 - x) / 2 - halfwidth + 1, y + (y1 - y) / 2 - halfheight + 1);
}
