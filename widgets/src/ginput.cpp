// SPDX-License-Identifier: GPL-2.0-or-later
// Entry field drawing and its editing loop. Text and cursor are drawn in a
// viewport over the white interior, so erasing is drawing again in white.
#include "ginput.h"

#include <cstring>

#include "bgi.h"
#include "console.h"
#include "sunken_frame.h"

namespace {

constexpr int16_t kEnter = 13;
constexpr int16_t kEscape = 27;
constexpr int16_t kBackspace = 8;
constexpr int16_t kExtended = 0x100;   // added to the scan code of an extended key
constexpr int16_t kLeft = kExtended + KEY_LEFT;
constexpr int16_t kRight = kExtended + KEY_RIGHT;
constexpr int16_t kDelete = kExtended + KEY_DELETE;

// Keyboard polls per cursor phase, shown and hidden.
constexpr int16_t kBlinkPolls = 10000;

// Runs draw in a clipping viewport over the white interior of A, then sets
// the caller's viewport back (clipping on).
template <class Draw>
void InInterior(const GSAttr& A, Draw draw) {
  viewporttype viewinfo;
  getviewsettings(&viewinfo);
  setviewport(A.x + 2, A.y + 2, A.x1 - 2, A.y1 - 2, 1);
  draw();
  setviewport(viewinfo.left, viewinfo.top, viewinfo.right, viewinfo.bottom, 1);
}

}   // namespace

GInput::GInput(GSAttr* Coordinates, char* text, int16_t max_symbols) : GWindow() {
  number = Coordinates->color;
  title = text;
  max_chars = static_cast<int16_t>(std::strlen(text));
  max_s = max_symbols;
  Attributes = Coordinates;
  position = 2;
  Repaint();
}

GInput::~GInput() { Attributes = nullptr; }

void GInput::Repaint() {
  const GSAttr& A = *Attributes;
  const int x = A.x, y = A.y, x1 = A.x1, y1 = A.y1;
  SunkenFrame(x, y, x1, y1, 15, 7);
  setfillstyle(SOLID_FILL, 15);
  bar(x + 2, y + 2, x1 - 2, y1 - 2);
  RepaintText();
}

void GInput::DrawText(int color) {
  InInterior(*Attributes, [&] {
    setcolor(color);
    outtextxy(0, 4, title);
  });
}

void GInput::DrawCursor(int color) {
  InInterior(*Attributes, [&] {
    setcolor(color);
    const int w = textwidth("H");
    line(w * position, 16, w * (position + 1), 16);
  });
}

void GInput::RepaintText() { DrawText(0); }
void GInput::DeleteText() { DrawText(15); }
void GInput::PrintCursor() { DrawCursor(0); }
void GInput::DeleteCursor() { DrawCursor(15); }

void GInput::SetPosition(int16_t a) { position = a; }

void GInput::Insert(char key) {
  DeleteText();
  DeleteCursor();
  if (max_chars < max_s) ++max_chars;
  // Shift right from the cursor; in a full field the last character falls
  // onto the terminator's place and is overwritten by it.
  for (int i = max_chars - 1; i >= position; --i) title[i + 1] = title[i];
  title[position] = key;
  title[max_chars] = 0;
  RepaintText();
  ++position;
  PrintCursor();
}

void GInput::TrimTrailingBlanks(int from) {
  for (int i = from; i >= 1 && title[i] == ' '; --i) title[i] = 0;
}

void GInput::Input() {
  int16_t counter = 0;
  const auto length = static_cast<int16_t>(std::strlen(title));
  // Unsigned, so that a negative position counts as past the end.
  if (static_cast<uint16_t>(position) > static_cast<uint16_t>(length)) position = length;
  PrintCursor();
  max_chars = length;

  int16_t Key = 0;
  do {
    if (counter == 2 * kBlinkPolls) counter = 0;
    if (counter == kBlinkPolls) DeleteCursor();
    if (counter == 0) PrintCursor();
    ++counter;
    if (!kbhit()) continue;

    Key = static_cast<int16_t>(getch() & 0xFF);
    if (Key == 0) Key = static_cast<int16_t>(kExtended + (getch() & 0xFF));

    if (Key == kLeft && position > 0) {
      DeleteCursor();
      --position;
      PrintCursor();
    }
    if (Key == kRight && position < max_chars) {
      DeleteCursor();
      ++position;
      PrintCursor();
    }
    if (Key == kDelete && position < max_chars) {
      DeleteText();
      DeleteCursor();
      std::memmove(title + position, title + position + 1, static_cast<size_t>(max_chars - position));
      --max_chars;
      PrintCursor();
      RepaintText();
    }
    if (Key == kBackspace && position > 0) {
      DeleteText();
      DeleteCursor();
      std::memmove(title + position - 1, title + position, static_cast<size_t>(max_chars - position + 1));
      --max_chars;
      --position;
      PrintCursor();
      RepaintText();
    }
    if (Key < kExtended && Key != kBackspace && Key != kEnter && Key != kEscape && position < max_s && number != 1)
      Insert(static_cast<char>(Key));
    if (number == 1 && position < max_s && ((Key >= '0' && Key <= '9') || (Key == '-' && position == 0)))
      Insert(static_cast<char>(Key));
  } while (Key != kEnter && Key != kEscape);

  DeleteCursor();
  TrimTrailingBlanks(max_chars - 1);
}

void GInput::ReturnText(char*) {
  // From the buffer's own length: the owner may have put a new text there.
  TrimTrailingBlanks(static_cast<int>(std::strlen(title)) - 1);
}
