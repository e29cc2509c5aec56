// SPDX-License-Identifier: GPL-2.0-or-later
// Picture files made in memory for tests: icon-file records and small BMP
// files over the standard colours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testkit {

// One icon-file record: width, height (16-bit LE) and the pixel bytes.
std::string IconRecord(int16_t width, int16_t height, const std::vector<uint8_t>& pixels);
// A record whose pixel (c, r) is PatternPixel(c, r) = (c + 3 * r) % 16, so
// that neighbours differ.
std::string PatternRecord(int16_t width, int16_t height);
uint8_t PatternPixel(int c, int r);

// A BMP file: palette entries in red, green, blue order; pixels as palette
// indices, top row first. Rows are written bottom row first and padded.
struct Bmp {
  int32_t width = 0;
  int32_t height = 0;
  int bits = 4;
  std::vector<std::array<uint8_t, 3>> palette;   // 16 or 256 entries for 4 or 8 bits
  std::vector<uint8_t> pixels;                   // width * height indices
  int32_t compression = 0;
};
std::string BmpBytes(const Bmp& b);
// The 16 standard display colours as 8-bit RGB, so that index i maps to colour i.
std::vector<std::array<uint8_t, 3>> StandardPalette16();
// A bitmap over the standard colours (for 8 bits the 16 repeat through all
// 256 entries, so that index i maps to colour i % 16) whose pixel (c, t)
// holds index pixel(c, t).
Bmp StandardBmp(int bits, int32_t width, int32_t height, const std::function<int(int c, int t)>& pixel);

// A case of a table over bitmap sizes and depths; prints as "W x H at B bits".
struct BmpShape {
  int bits;
  int32_t width, height;
};
std::ostream& operator<<(std::ostream& os, const BmpShape& c);

}   // namespace testkit
