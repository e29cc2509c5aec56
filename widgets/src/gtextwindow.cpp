// SPDX-License-Identifier: GPL-2.0-or-later
// The text window: reads a text file once and shows it with PrintText.
#include "gtextwindow.h"

#include <new>

#include "bgi.h"
#include "printtext.h"

namespace {

constexpr int kTabWidth = 6;

// Stored bytes of one file byte.
int StoredLength(int ch) {
  if (ch == '\r') return 0;
  if (ch == '\t') return kTabWidth;
  return 1;
}

}   // namespace

char* ReadStoredText(std::FILE* f) {
  const long start = std::ftell(f);
  if (start < 0) return nullptr;

  // First pass: the stored length, stopping once the limit is reached so that
  // a huge file is not read to its end.
  uint32_t length = 0;
  for (int ch; length < kMaxStoredText && (ch = std::getc(f)) != EOF;) length += StoredLength(ch);
  if (length > kMaxStoredText) length = kMaxStoredText;

  char* text = new (std::nothrow) char[length + 1];
  if (text == nullptr) return nullptr;

  // Second pass: the text itself, cut at the limit (a tab may be cut short).
  if (std::fseek(f, start, SEEK_SET) != 0) {
    delete[] text;
    return nullptr;
  }
  uint32_t n = 0;
  for (int ch; n < length && (ch = std::getc(f)) != EOF;) {
    if (ch == '\r') continue;
    if (ch == '\t') {
      for (int k = 0; k < kTabWidth && n < length; ++k) text[n++] = ' ';
      continue;
    }
    text[n++] = static_cast<char>(ch);
  }
  // A file that shrank between the passes leaves a shorter text.
  text[n] = 0;
  return text;
}

GTextWindow::GTextWindow(GSAttr* Coordinates, const char* F, int16_t color) : GWindow(), OPS(nullptr), File(F) {
  Color = color;
  locked = 0;
  Attributes = Coordinates;
  std::FILE* f = std::fopen(F, "rb");
  if (f == nullptr) return;
  OPS = ReadStoredText(f);
  std::fclose(f);
  Repaint();
}

GTextWindow::~GTextWindow() {
  delete[] OPS;
  OPS = nullptr;
}

void GTextWindow::Repaint() {
  const GSAttr& A = *Attributes;
  setfillstyle(SOLID_FILL, 15);
  bar(A.x + 2, A.y + 2, A.x1 - 2, A.y1 - 2);

  setcolor(0);
  rectangle(A.x, A.y, A.x1, A.y1);
  setcolor(8);
  rectangle(A.x + 1, A.y + 1, A.x1 - 1, A.y1 - 1);
  setcolor(A.color);
  rectangle(A.x + 2, A.y + 2, A.x1 - 2, A.y1 - 2);
  rectangle(A.x + 3, A.y + 3, A.x1 - 3, A.y1 - 3);

  // The lit edges at the bottom and the right make the outer frame sunken.
  setcolor(15);
  line(A.x1, A.y1, A.x + 2, A.y1);
  line(A.x1, A.y1, A.x1, A.y + 1);
  setcolor(7);
  line(A.x1 - 1, A.y1 - 1, A.x + 3, A.y1 - 1);
  line(A.x1 - 1, A.y1 - 1, A.x1 - 1, A.y + 1);

  PrintText(OPS, Attributes, Color);
}
