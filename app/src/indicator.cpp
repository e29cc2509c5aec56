// SPDX-License-Identifier: GPL-2.0-or-later
#include "indicator.h"

#include <cstring>

#include "bgi.h"
#include "quiz.h"
#include "tonquiz.h"

namespace tonquiz {

const char NotePattern[8] = {0x00, 0x10, 0x18, 0x14, 0x14, 0x30, 0x60, 0x00};

namespace {

constexpr int kUnlit = 8;   // dark grey strokes
constexpr int kLit = 10;    // light green digits
constexpr int kPatternColour = 8;

// The nine strokes of a cell at (x, y): 11 pixels wide, 16 high, middle at y + 7.
struct Cell {
  // The top left corner of the cell. Line ends are inclusive, so x to x + 10 covers 11 pixels and
  // y to y + 15 covers 16.
  int x, y;
  void Top() const { line(x, y, x + 10, y); }
  void Right() const { line(x + 10, y, x + 10, y + 15); }
  void Left() const { line(x, y, x, y + 15); }
  void Bottom() const { line(x, y + 15, x + 10, y + 15); }
  void Middle() const { line(x, y + 7, x + 10, y + 7); }
  void UpperDown() const { line(x, y, x + 10, y + 7); }
  void UpperUp() const { line(x + 10, y, x, y + 7); }
  void LowerDown() const { line(x, y + 7, x + 10, y + 15); }
  void LowerUp() const { line(x + 10, y + 7, x, y + 15); }
  void UpperLeft() const { line(x, y, x, y + 7); }
  void LowerLeft() const { line(x, y + 7, x, y + 15); }
  void UpperRight() const { line(x + 10, y, x + 10, y + 7); }
  void LowerRight() const { line(x + 10, y + 7, x + 10, y + 15); }
};

}   // namespace

// Only adds strokes and never clears any. To replace a digit, the caller first draws -1 in the
// unlit colour and then the new digit in the lit one, as PrintStatus does.
void Print_Number(int16_t x, int16_t y, int16_t N) {
  setlinestyle(SOLID_LINE, 0, 1);
  const Cell c{x, y};
  switch (N) {
    case 0:
      c.Top();
      c.Left();
      c.Right();
      c.Bottom();
      break;
    case 1:
      c.UpperUp();
      c.Right();
      break;
    case 2:
      c.Top();
      c.UpperRight();
      c.LowerUp();
      c.Bottom();
      break;
    case 3:
      c.Top();
      c.UpperUp();
      c.Middle();
      c.LowerUp();
      break;
    case 4:
      c.UpperLeft();
      c.Middle();
      c.Right();
      break;
    case 5:
      c.Top();
      c.UpperLeft();
      c.Middle();
      c.LowerRight();
      c.Bottom();
      break;
    case 6:
      c.Top();
      c.Left();
      c.Middle();
      c.LowerRight();
      c.Bottom();
      break;
    case 7:
      c.Top();
      c.UpperUp();
      c.LowerLeft();
      break;
    case 8:
      c.Top();
      c.Left();
      c.Right();
      c.Bottom();
      c.Middle();
      break;
    case 9:
      c.Top();
      c.Right();
      c.Bottom();
      c.Middle();
      c.UpperLeft();
      break;
    // The full-height Left and Right also cover the half strokes UpperLeft, LowerLeft, UpperRight
    // and LowerRight, so these nine lines repaint whatever a digit may have lit.
    case -1:
      c.Top();
      c.Right();
      c.Left();
      c.Bottom();
      c.Middle();
      c.UpperDown();
      c.UpperUp();
      c.LowerDown();
      c.LowerUp();
      break;
    default: break;
  }
}

void PrintStatus() {
  const int16_t v = static_cast<int16_t>(list + 1);
  const int16_t x = Attributes->x, y = Attributes->y;
  // The cells start 20 pixels apart and are 11 wide, which leaves 9 pixels between them. The third
  // cell stays unlit for numbers below 100.
  const int16_t cx[3] = {static_cast<int16_t>(x + 5), static_cast<int16_t>(x + 25), static_cast<int16_t>(x + 45)};
  const int16_t cy = static_cast<int16_t>(y + 4);
  setcolor(kUnlit);
  // Greying all the cells first erases the old number. Going from 10 to 9 would otherwise leave
  // the 0 lit in the second cell.
  for (int16_t cell : cx) Print_Number(cell, cy, -1);
  setcolor(kLit);
  // The number is set from the left without a leading zero: 8 lights the first cell only, while 12
  // puts 12 / 10 = 1 in the first and 12 % 10 = 2 in the second.
  if (v < 10) {
    Print_Number(cx[0], cy, v);
  } else if (v < 100) {
    Print_Number(cx[1], cy, static_cast<int16_t>(v % 10));
    Print_Number(cx[0], cy, static_cast<int16_t>(v / 10));
  }
}

void SelectNotePattern() {
  char pattern[8];
  // BGI declares the pattern parameter as a plain char pointer, so a writable copy is passed and
  // the constant stays untouched. The pattern then remains the current fill until another fill is
  // selected.
  std::memcpy(pattern, NotePattern, sizeof pattern);
  setfillpattern(pattern, kPatternColour);
}

void SetWallPaper(const char* /*FileName*/, int16_t /*number*/) {
  SelectNotePattern();
  // Both corners are inclusive, which makes this the full 640 x 480 screen.
  bar(0, 0, 639, 479);
}

}   // namespace tonquiz
