// SPDX-License-Identifier: GPL-2.0-or-later
// One-line entry field: a sunken white box with a short text, edited in the
// caller's own buffer by a modal keyboard loop with a blinking underline cursor.
#pragma once

#include "gwindow.h"

class GInput : public GWindow {
 public:
  // The caller's buffer, edited in place; not owned. It holds max_s + 1 bytes:
  // a full field keeps its terminating zero at index max_s.
  char* title;
  int16_t max_chars;   // current text length while editing
  int16_t max_s;       // most characters the field holds
  int16_t number;      // 1: digits, and a minus sign in the first cell; else any character
  int16_t position;    // cell before which typing inserts, 0..max_chars

  // Numeric when the record's colour field is 1.
  GInput(GSAttr* Coordinates, char* text, int16_t max_symbols);
  ~GInput() override;

  void Repaint() override;                // frame, white interior, text; no cursor
  void Input() override;                  // modal editing until Enter or Escape
  void SetPosition(int16_t a) override;   // brought within the text when editing starts

  // Trims trailing blanks of the field's own buffer (never its first
  // character); nothing is written through a, which callers pass as that buffer.
  void ReturnText(char* a);
  void RepaintText();
  void DeleteText();
  void PrintCursor();
  void DeleteCursor();

 private:
  void Insert(char key);
  void TrimTrailingBlanks(int from);
  void DrawText(int color);
  void DrawCursor(int color);
};
