// SPDX-License-Identifier: GPL-2.0-or-later
// The position indicator with its stroke digits, and the note-pattern
// wallpaper that also wipes the pop-up windows away.
#pragma once

#include <cstdint>

namespace tonquiz {

// An eighth note, one byte a row from the top, most significant bit leftmost;
// drawn in dark grey on black, repeating every 8 pixels from the screen origin.
extern const char NotePattern[8];

// Redraws the indicator's three cells for list + 1: every stroke dark grey,
// the number lit in light green from the left cell.
void PrintStatus();
// Draws digit N (0..9), or all nine strokes for -1, into the 11 x 16 cell at
// (x, y) in the current colour; any other N draws nothing.
void Print_Number(int16_t x, int16_t y, int16_t N);
// Fills the whole screen with the note pattern; both arguments are unused.
void SetWallPaper(const char* FileName, int16_t number);
// Selects the note pattern as the fill, for a wipe.
void SelectNotePattern();

}   // namespace tonquiz
