// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen_image.h"

#include <array>
#include <cstring>

#include "platform/machine.h"

namespace platform::live {

uint32_t dac_to_xrgb(const uint8_t* rgb6) {
  auto c = [](uint8_t v) -> uint32_t { return (v & 63u) * 255u / 63u; };
  return c(rgb6[0]) << 16 | c(rgb6[1]) << 8 | c(rgb6[2]);
}

namespace {

// The screen only ever shows colours 0..15, each through its own entry.
std::array<uint32_t, 16> colour_lookup() {
  std::array<uint32_t, 16> lut{};
  const uint8_t* table = palette();
  for (int i = 0; i < 16; ++i) lut[i] = dac_to_xrgb(table + 3 * i);
  return lut;
}

void render_graphics(uint32_t* pixels, int pitch) {
  const auto lut = colour_lookup();
  const uint8_t* fb = framebuffer();
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* src = fb + y * kScreenWidth;
    uint32_t* dst = pixels + y * pitch;
    for (int x = 0; x < kScreenWidth; ++x) dst[x] = lut[src[x] & 15];
  }
}

void fill_rows(uint32_t* pixels, int pitch, int first, int count) {
  for (int y = first; y < first + count; ++y) std::memset(pixels + y * pitch, 0, kScreenWidth * sizeof(uint32_t));
}

void render_text(uint32_t* pixels, int pitch) {
  constexpr int kGlyphRows = 16;
  const auto lut = colour_lookup();
  const TextCell* cells = text_cells();
  fill_rows(pixels, pitch, 0, kTextTop);
  fill_rows(pixels, pitch, kTextTop + kTextRows * kGlyphRows, kScreenHeight - kTextTop - kTextRows * kGlyphRows);
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const TextCell& cell = cells[row * kTextColumns + col];
      const uint32_t fg = lut[cell.attr & 15];
      // Bit 7 brightens the background (the console sets it for background
      // colours 8..15) instead of blinking the character.
      const uint32_t bg = lut[cell.attr >> 4];
      const uint8_t* glyph = text_glyph(cell.ch);
      uint32_t* origin = pixels + (kTextTop + row * kGlyphRows) * pitch + col * 8;
      for (int gy = 0; gy < kGlyphRows; ++gy) {
        uint32_t* dst = origin + gy * pitch;
        const uint8_t bits = glyph[gy];
        for (int gx = 0; gx < 8; ++gx) dst[gx] = (bits & (0x80 >> gx)) ? fg : bg;
      }
    }
  }

  // The cursor takes the foreground colour of the cell it stands on: the last
  // two glyph rows for the normal underline, the whole cell when solid.
  const int type = text_cursor_type();
  const int ccol = text_cursor_column();
  const int crow = text_cursor_row();
  if (type == 0 || ccol < 0 || ccol >= kTextColumns || crow < 0 || crow >= kTextRows) return;
  const uint32_t fg = lut[cells[crow * kTextColumns + ccol].attr & 15];
  const int first = type == 2 ? kGlyphRows - 2 : 0;
  for (int gy = first; gy < kGlyphRows; ++gy) {
    uint32_t* dst = pixels + (kTextTop + crow * kGlyphRows + gy) * pitch + ccol * 8;
    for (int gx = 0; gx < 8; ++gx) dst[gx] = fg;
  }
}

}   // namespace

void render_screen(uint32_t* pixels, int pitch_pixels) {
  if (graphics_active())
    render_graphics(pixels, pitch_pixels);
  else
    render_text(pixels, pitch_pixels);
}

}   // namespace platform::live
