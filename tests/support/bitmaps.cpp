// SPDX-License-Identifier: GPL-2.0-or-later
#include "bitmaps.h"

namespace testkit {

// Builds small pictures as byte strings held in memory. An icon record is its size followed by the
// pixel bytes as given, and PatternRecord fills one row by row. A BMP starts as a Bmp, filled by
// StandardBmp or by hand, which BmpBytes turns into headers, palette and rows. Numbers are split
// by shifting, low byte first, so the host's byte order has no effect.
std::string IconRecord(int16_t width, int16_t height, const std::vector<uint8_t>& pixels) {
  std::string r;
  r += static_cast<char>(width & 0xFF);
  r += static_cast<char>((width >> 8) & 0xFF);
  r += static_cast<char>(height & 0xFF);
  r += static_cast<char>((height >> 8) & 0xFF);
  r.append(pixels.begin(), pixels.end());
  return r;
}

uint8_t PatternPixel(int c, int r) { return static_cast<uint8_t>((c + 3 * r) % 16); }

std::string PatternRecord(int16_t width, int16_t height) {
  std::vector<uint8_t> p;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) p.push_back(PatternPixel(c, r));
  return IconRecord(width, height, p);
}

namespace {
void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) s += static_cast<char>((u >> (8 * i)) & 0xFF);
}
}   // namespace

std::string BmpBytes(const Bmp& b) {
  const int entries = static_cast<int>(b.palette.size());
  // 14 bytes of file header, 40 of picture header, then four per palette entry: 16 entries give
  // 118, 256 give 1078.
  const int32_t offs = 54 + 4 * entries;
  // Bytes in a row, rounded up to a multiple of four: at 8 bits a width of 5 gives 8, at 4 bits a
  // width of 9 gives 8.
  const int32_t row = b.bits == 8 ? (b.width + 3) / 4 * 4 : (b.width + 7) / 8 * 4;
  std::string s = "BM";
  Put32(s, offs + row * (b.height > 0 ? b.height : -b.height));
  Put16(s, 0);
  Put16(s, 0);
  Put32(s, offs);
  Put32(s, 40);
  Put32(s, b.width);
  Put32(s, b.height);
  Put16(s, 1);
  Put16(s, b.bits);
  Put32(s, b.compression);
  // The zero for the colours used means a full palette for the depth, so 4 bits needs 16 entries
  // and 8 bits needs 256.
  for (int i = 0; i < 5; ++i) Put32(s, 0);
  for (const auto& e : b.palette) {
    s += static_cast<char>(e[2]);
    s += static_cast<char>(e[1]);
    s += static_cast<char>(e[0]);
    s += '\0';
  }
  const int32_t rows = b.height > 0 ? b.height : -b.height;
  // A negative height marks a picture stored top row first, so its rows go out as they stand. With
  // height 2, k = 0 takes row 1 and k = 1 takes row 0.
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t t = b.height > 0 ? rows - 1 - k : k;   // stored bottom row first
    std::string line;
    for (int32_t c = 0; c < b.width; ++c) {
      const uint8_t v = b.pixels[static_cast<size_t>(t) * b.width + c];
      if (b.bits == 8) {
        line += static_cast<char>(v);
      } else if (c % 2 == 0) {
        line += static_cast<char>(v << 4);
      } else {
        line.back() = static_cast<char>(line.back() | (v & 0x0F));
      }
    }
    line.resize(static_cast<size_t>(row), '\0');
    s += line;
  }
  return s;
}

std::vector<std::array<uint8_t, 3>> StandardPalette16() {
  static const uint8_t six[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                     {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::vector<std::array<uint8_t, 3>> p;
  // The 8-bit value whose v * 63 / 255 gives the 6-bit one back.
  auto up = [](int v) { return static_cast<uint8_t>((v * 255 + 62) / 63); };
  // 42 becomes 10772 / 63 = 170, and 170 * 63 / 255 is 42 again.
  for (const auto& e : six) p.push_back({up(e[0]), up(e[1]), up(e[2])});
  return p;
}

Bmp StandardBmp(int bits, int32_t width, int32_t height, const std::function<int(int c, int t)>& pixel) {
  Bmp b;
  b.bits = bits;
  b.width = width;
  b.height = height;
  b.palette = StandardPalette16();
  if (bits == 8)
    for (int i = 16; i < 256; ++i) b.palette.push_back(b.palette[static_cast<size_t>(i % 16)]);
  for (int32_t t = 0; t < height; ++t)
    for (int32_t c = 0; c < width; ++c) b.pixels.push_back(static_cast<uint8_t>(pixel(c, t)));
  return b;
}

std::ostream& operator<<(std::ostream& os, const BmpShape& c) {
  return os << c.width << " x " << c.height << " at " << c.bits << " bits";
}

}   // namespace testkit
