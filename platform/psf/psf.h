// SPDX-License-Identifier: GPL-2.0-or-later
// Reader of PC screen fonts (PSF1 and PSF2), as Debian's console-data ships
// them, usually gzip-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// 256 glyphs of 8 pixels width, `height` rows each, one byte a row with the
// most significant bit leftmost; glyph i is the character of byte i.
struct PsfFont {
  int height = 0;
  std::vector<uint8_t> glyphs;   // 256 * height bytes
};

// Decodes a PSF image already in memory. Fonts narrower or wider than 8
// pixels, with fewer than 256 glyphs, or shorter than their header claims are
// refused with a message in `error`.
std::optional<PsfFont> parse_psf(const uint8_t* data, std::size_t size, std::string& error);

// Reads a PSF file, gzip-compressed or plain, and checks its glyph height.
std::optional<PsfFont> load_psf(const std::string& path, int height, std::string& error);

}   // namespace platform
