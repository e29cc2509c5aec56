// SPDX-License-Identifier: GPL-2.0-or-later
// Decorated window drawing: panel, title bar in one of three styles, the
// separator under the title band (20 or 40 pixels), and the status line.
#include "gdecwindow.h"

#include "bgi.h"

namespace {

void Fill(int x, int y, int x1, int y1, int color) {
  setfillstyle(SOLID_FILL, color);
  bar(x, y, x1, y1);
}

void Line(int x, int y, int x1, int y1, int color) {
  setcolor(color);
  line(x, y, x1, y1);
}

}   // namespace

GDecWindow::GDecWindow(GSAttr* Coordinates, const char* Name, int16_t color)
    : GWindow(Coordinates, color), PopUpInt{}, Title(Name), StatusBar(nullptr), HaveStatusBar(0), HavePopUp(0) {
  Repaint();
}

GDecWindow::~GDecWindow() { Attributes = nullptr; }

void GDecWindow::Repaint() {
  const GSAttr& A = *Attributes;
  const int x = A.x, y = A.y, x1 = A.x1, y1 = A.y1, color = A.color;
  const int H = HavePopUp == 1 ? 40 : 20;

  { GWindow panel(Attributes, Color); }   // draws the plain panel and is gone
  Fill(x + 4, y + 22, x1 - 4, y1 - 4, color);
  Fill(x + 2, y + 2, x1 - 3, y + H, 7);
  Line(x + 3, y + H, x1 - 4, y + H, 8);
  Line(x + 3, y + H + 1, x1 - 4, y + H + 1, 0);
  // Styles 1 and 8 fill the whole bar with the rim colour first (255 shows
  // as white) and then the inside with the style colour, leaving the rim.
  Fill(x + 2, y + 2, x1 - 2, y + 18, Color == 1 ? 255 : Color == 8 ? 0 : color);
  Line(x1 - 4, y + H + 2, x1 - 4, HavePopUp == 0 ? y1 - 3 : y1 - 24, 7);
  if (Color == 1 || Color == 8) Fill(x + 3, y + 3, x1 - 3, y + 18, Color);
  settextstyle(0, 0, 0);
  setcolor(15);
  outtextxy(x + 10, y + 7, Title);
  RepaintStatusBar();
}

void GDecWindow::AddStatusBar(const char* Text) {
  HaveStatusBar = 1;
  StatusBar = Text;
  RepaintStatusBar();
}

void GDecWindow::RepaintStatusBar() {
  if (HaveStatusBar == 0) return;
  const GSAttr& A = *Attributes;
  const int x = A.x, x1 = A.x1, y1 = A.y1;
  Fill(x + 2, y1 - 20, x1 - 2, y1 - 2, 7);
  Line(x + 2, y1 - 21, x1 - 4, y1 - 21, 15);
  Line(x + 2, y1 - 22, x1 - 4, y1 - 22, 7);
  setcolor(0);
  outtextxy(x + (25 - textheight("H")) / 2, y1 - 10 - textheight("H") / 2, StatusBar);
}

void GDecWindow::PopUpOn() {
  if (HavePopUp == 1) return;
  HavePopUp = 1;
  Repaint();
}

void GDecWindow::PopUpOff() {
  if (HavePopUp == 0) return;
  HavePopUp = 0;
  Repaint();
}

void GDecWindow::AddPopUp(const char*) {}
