// SPDX-License-Identifier: GPL-2.0-or-later
// The widget base: placement records, the plain 3-D panel and its frame, the
// engraved line, and the empty default operations of the virtual interface.
#include "gwindow.h"

#include "bgi.h"

namespace {

// A solid bar over an inclusive rectangle.
void Fill(int x, int y, int x1, int y1, int color) {
  setfillstyle(SOLID_FILL, color);
  bar(x, y, x1, y1);
}

// The panel as the full constructor draws it: a light grey margin under the
// frame's inner rings, the record's colour from inset 4 inwards, the frame.
void DrawPanel(GWindow& w, GSAttr* A) {
  Fill(A->x + 2, A->y + 2, A->x1 - 2, A->y1 - 2, 7);
  Fill(A->x + 4, A->y + 4, A->x1 - 4, A->y1 - 4, A->color);
  w.Rectangle3D(A);
}

}   // namespace

void SetAttributes(GSAttr* A, int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t color) {
  A->x = x;
  A->y = y;
  A->x1 = x1;
  A->y1 = y1;
  A->color = color;
}

GSAttr ReturnGSAttr(int16_t x, int16_t y, int16_t x1, int16_t y1) {
  GSAttr A{};
  A.x = x;
  A.y = y;
  A.x1 = x1;
  A.y1 = y1;
  return A;
}

void Line3D(int16_t x, int16_t y, int16_t x1, int16_t y1) {
  if (x == x1) {
    setcolor(8);
    line(x, y, x, y1);
    setcolor(15);
    line(x + 1, y, x + 1, y1);
  }
  if (y == y1) {
    setcolor(8);
    line(x, y, x1, y);
    setcolor(15);
    line(x, y + 1, x1, y + 1);
  }
}

GWindow::GWindow() = default;

GWindow::GWindow(GSAttr* Coordinates, int16_t color) : Color(color), Attributes(Coordinates) {
  DrawPanel(*this, Attributes);
}

GWindow::~GWindow() { Attributes = nullptr; }

void GWindow::Repaint() {
  Fill(Attributes->x + 2, Attributes->y + 2, Attributes->x1 - 2, Attributes->y1 - 2, Attributes->color);
  Rectangle3D(Attributes);
}

void GWindow::Rectangle3D(GSAttr* Coordinates) {
  const int x = Coordinates->x, y = Coordinates->y, x1 = Coordinates->x1, y1 = Coordinates->y1;
  // Rings at insets 0..3: a raised edge (light grey / white over black / dark
  // grey) around a sunken groove (dark grey / black over light grey / white).
  // Each ring's bottom/right lines stop one pixel short of its top/left ones,
  // so the top-right and bottom-left corners keep the top/left colour.
  auto top_left = [&](int i, int color) {
    setcolor(color);
    line(x + i, y + i, x1 - i, y + i);
    line(x + i, y + i, x + i, y1 - i);
  };
  auto bottom_right = [&](int i, int color) {
    setcolor(color);
    line(x1 - i, y1 - i, x + i + 1, y1 - i);
    line(x1 - i, y1 - i, x1 - i, y + i + 1);
  };
  top_left(0, 7);
  top_left(1, 15);
  bottom_right(0, 0);
  bottom_right(1, 8);
  top_left(2, 8);
  top_left(3, 0);
  bottom_right(2, 7);
  bottom_right(3, 15);
}

void GWindow::AddStatusBar(const char*) {}
void GWindow::RepaintStatusBar() {}
void GWindow::PopUpOn() {}
void GWindow::PopUpOff() {}
void GWindow::AddItem(Switch_typ*) {}
void GWindow::SelectItem(Switch_typ*) {}
void GWindow::UnSelectItem(Switch_typ*) {}
void GWindow::CheckSwitchPressed() {}
void GWindow::ClickButton() {}
void GWindow::RestoreButton() {}
void GWindow::AddToMenu(const char*) {}
void GWindow::Call() {}
void GWindow::PrintSelected(int16_t) {}
int16_t GWindow::GetNumber() { return 0; }
int16_t GWindow::GetSelected() { return 0; }
void GWindow::Goto(int16_t, int16_t) {}
void GWindow::Input() {}
void GWindow::SetPosition(int16_t) {}
