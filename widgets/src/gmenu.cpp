// SPDX-License-Identifier: GPL-2.0-or-later
// The menu: entries, separators and the highlight bar.
#include "gmenu.h"

#include <cstring>

#include "bgi.h"
#include "cp866.h"

const char* const MenuSeparator = "█┘─zС$<>?D{AXC EW"_cp866;

namespace {

// Compares the text, not the pointer, so a copy of the separator string counts as well.
bool IsSeparator(const char* name) { return std::strcmp(name, MenuSeparator) == 0; }

}   // namespace

// Measured anew at each call, so rows follow the current font: a height of 8 gives a pitch of 13.
int GMenu::RowPitch() const { return textheight("H") + 5; }

// Covers the frame's inner rings, so a raised edge surrounds a flat face.
void GMenu::FillFace() {
  const GSAttr& A = *Attributes;
  setfillstyle(SOLID_FILL, A.color);
  bar(A.x + 2, A.y + 2, A.x1 - 2, A.y1 - 2);
}

GMenu::GMenu(GSAttr* Coordinates, int16_t color) : GWindow(Coordinates, 15) {
  locked = 0;
  FillFace();
  selected = -1;
  Color = color;
  number_of_menus = 0;
  x = Attributes->x;
  y = Attributes->y;
  for (auto& name : Names) name = nullptr;
  const int h = textheight("H");
  // Room for one highlighted row, h + 8 pixels high, the same extent that PrintSelected saves.
  buffer_size = imagesize(Attributes->x + 3, Attributes->y + 3, Attributes->x1 - 3, Attributes->y + h + 10);
  buffer = new uint8_t[buffer_size];
}

GMenu::~GMenu() {
  delete[] buffer;
  buffer = nullptr;
}

// With a font height of 8, entry 2 starts 26 pixels down and its text 34. A separator is a dark
// line with a light one below it, level with the middle of the text.
void GMenu::DrawEntry(int i) {
  const GSAttr& A = *Attributes;
  const int h = textheight("H");
  const int top = A.y + RowPitch() * i;
  if (IsSeparator(Names[i])) {
    const int s = top + 8 + h / 2;
    setcolor(8);
    line(A.x + 3, s, A.x1 - 3, s);
    setcolor(15);
    line(A.x + 3, s + 1, A.x1 - 3, s + 1);
  } else {
    setcolor(Color);
    outtextxy(A.x + 8, top + 8, Names[i]);
  }
}

// Keeps the pointer, not a copy, so the text must outlive its use in the menu. A null name or one
// beyond the last place is dropped silently.
void GMenu::AddToMenu(const char* Name) {
  if (Name == nullptr || number_of_menus >= kMaxEntries) return;
  Names[number_of_menus] = Name;
  DrawEntry(number_of_menus);
  ++number_of_menus;
}

void GMenu::Repaint() {
  { GWindow panel(Attributes, 15); }
  FillFace();
  for (int i = 0; i < number_of_menus; ++i) DrawEntry(i);
  // The highlight has been painted over; forgetting the row lets Goto draw it again under an
  // unmoved pointer.
  last_row = -1;
}

void GMenu::Call() {}

void GMenu::PrintSelected(int16_t number) {
  const GSAttr& A = *Attributes;
  const int h = textheight("H");
  last_row = number;
  // The old row goes back before x and y change, since they still say where the saved picture
  // belongs.
  if (selected != -1) putimage(x, y, buffer, COPY_PUT);

  x = static_cast<int16_t>(A.x + 3);
  y = static_cast<int16_t>(A.y + RowPitch() * number + 3);
  // Separators and rows without an entry take no highlight; -1 also tells the next call that there
  // is no picture to put back.
  if (number < 0 || number >= number_of_menus || IsSeparator(Names[number])) {
    selected = -1;
    return;
  }

  // A taller font than the one at construction needs a larger picture.
  const unsigned need = imagesize(x, y, A.x1 - 3, y + h + 7);
  if (need > buffer_size) {
    delete[] buffer;
    buffer = new uint8_t[need];
    buffer_size = need;
  }
  // Must come before the recolouring, so that putting the picture back removes the highlight.
  getimage(x, y, A.x1 - 3, y + h + 7, buffer);

  // Body-coloured pixels turn blue, then text-coloured ones white; with blue
  // text the second test catches the freshly blue background as well.
  for (int py = y; py <= y + h + 6; ++py) {
    for (int px = x; px <= A.x1 - 4; ++px) {
      if (static_cast<int>(getpixel(px, py)) == A.color) putpixel(px, py, 1);
      if (static_cast<int>(getpixel(px, py)) == Color) putpixel(px, py, 15);
    }
  }
  selected = number;
}

int16_t GMenu::GetNumber() { return number_of_menus; }

int16_t GMenu::GetSelected() { return selected; }

void GMenu::Goto(int16_t /*px*/, int16_t py) {
  const GSAttr& A = *Attributes;
  if (py < A.y + 3 || py > A.y1 - 4) return;
  // With a pitch of 13, a pointer 30 pixels below the top gives (30 - 4) / 13 = row 2. At 3
  // pixels, -1 / 13 truncates to row 0.
  const int16_t r = static_cast<int16_t>((py - A.y - 4) / RowPitch());
  if (r == last_row) return;
  PrintSelected(r);
}
