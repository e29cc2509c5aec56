// SPDX-License-Identifier: GPL-2.0-or-later
// A framed white window showing a text file, word-wrapped.
#pragma once

#include <cstdint>
#include <cstdio>

#include "gwindow.h"

// The longest text a window keeps: its length with the terminating zero is a
// 16-bit count. Longer files are cut after this many stored bytes.
inline constexpr uint16_t kMaxStoredText = 65534;

// Reads a text stream from its current position to its end and prepares it
// for showing: carriage returns are left out, each tab becomes six spaces,
// everything else is kept (a zero byte ends the text when it is drawn). At
// most kMaxStoredText bytes are stored. Reads the stream twice (it must be
// seekable) so that the text gets one allocation of its final size. Returns
// the zero-terminated text, allocated with new[] and owned by the caller, or
// null when the stream cannot be read back or the text cannot be allocated.
char* ReadStoredText(std::FILE* f);

class GTextWindow : public GWindow {
 public:
  char* OPS;          // the prepared text; owned, null when the file did not open
  const char* File;   // the caller's file name; not owned
  // The inherited Attributes holds the caller's placement record (not owned)
  // and the inherited Color the text colour.

  // Reads the text file F and draws the window with its text in colour color.
  // A file that does not open leaves the window without text and undrawn.
  GTextWindow(GSAttr* Coordinates, const char* F, int16_t color);
  ~GTextWindow() override;
  GTextWindow(const GTextWindow&) = delete;
  GTextWindow& operator=(const GTextWindow&) = delete;

  // The sunken frame, the inner border in the record's colour, white behind,
  // and the text from 5 pixels inside the corner. A window without text
  // shows its empty frame.
  void Repaint() override;
};
