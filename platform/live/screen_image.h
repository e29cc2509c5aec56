// SPDX-License-Identifier: GPL-2.0-or-later
// The picture the live window shows, built from the machine's screen state:
// graphics mode as 640x480 pixels through the colour table, text mode as
// 80x25 cells of 8x16 glyphs. Free of SDL; the backend copies the result into
// its texture.
#pragma once

#include <cstdint>

namespace platform::live {

// A colour table entry (6-bit R, G, B) as 0x00RRGGBB, each component
// scaled value * 255 / 63 so that 63 is full intensity.
uint32_t dac_to_xrgb(const uint8_t* rgb6);

// Text mode is 640x400; it is shown letterboxed, with this many black rows
// above and below, so that every glyph row stays one screen row high.
inline constexpr int kTextTop = 40;

// Writes the current screen as 640x480 0x00RRGGBB pixels, pitch_pixels apart
// from row to row.
void render_screen(uint32_t* pixels, int pitch_pixels);

}   // namespace platform::live
