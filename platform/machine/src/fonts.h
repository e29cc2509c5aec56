// SPDX-License-Identifier: GPL-2.0-or-later
// The glyphs of the two console fonts, compiled in from console-data's
// alt-8x8 (graphics text) and cp866-8x16 (text mode) by tools/mkfont.
// Glyph i is the CP866 character of byte i; one byte a row, most
// significant bit leftmost.
#pragma once

#include <cstdint>

namespace platform::fonts {

extern const uint8_t kGraphics8x8[256 * 8];
extern const uint8_t kText8x16[256 * 16];

}   // namespace platform::fonts
