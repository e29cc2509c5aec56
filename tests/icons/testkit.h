// Helpers for the icon and picture tests: a fresh headless screen, files in a
// private temporary folder, icon records and small BMP files made in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kit {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

// A fresh machine in graphics mode with the whole screen in one colour.
void OpenScreen(int background = 0);

uint8_t Px(int x, int y);
using Snapshot = std::vector<uint8_t>;
Snapshot Capture();
// "" when equal, else the first differing pixels.
std::string Diff(const Snapshot& a, const Snapshot& b);

// Inclusive rectangle.
struct Rect {
  int x, y, x1, y1;
  bool Contains(int px, int py) const { return px >= x && px <= x1 && py >= y && py <= y1; }
};
std::ostream& operator<<(std::ostream& os, const Rect& r);
// "" when every pixel of r has colour c, else the first that does not.
std::string AllOf(const Rect& r, int c);
// "" when every pixel outside `inside` is as in `before`.
std::string UnchangedOutside(const Snapshot& before, const Rect& inside);

// A path in this test run's own temporary folder.
std::string TempPath(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
// Writes bytes to TempPath(name) and gives that path.
std::string TempFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& path);

// One icon-file record: width, height (16-bit LE) and the pixel bytes.
std::string IconRecord(int16_t width, int16_t height, const std::vector<uint8_t>& pixels);
// A record whose pixel (c, r) is (c + 3 * r) % 16, so that neighbours differ.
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

}  // namespace kit
