// SPDX-License-Identifier: GPL-2.0-or-later
// Word-wrapped text on a fixed character grid inside a rectangle.
#pragma once

#include <cstdint>

#include "gwindow.h"

// Draws the zero-terminated text OPS inside the rectangle of Attributes in
// colour Color, with the current font: every character takes one cell of the
// width of "H", lines are the height of "H" plus 2 apart, and the text starts
// 5 pixels inside the top-left corner. Words wrap at spaces; a line feed
// starts a new line. Drawing stops quietly at the bottom of the rectangle, at
// a word wider than the whole rectangle, at a line feed that begins a step
// (so a text that starts with one shows nothing) and at the end of the text.
// A rectangle narrower than three cells plus the margins, or lower than one
// line plus 4 pixels, gets no text. A null text draws nothing.
void PrintText(const char* OPS, GSAttr* Attributes, int16_t Color);
