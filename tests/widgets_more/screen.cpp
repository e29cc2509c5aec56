/*
 * Gives the widget tests a black screen to start from, ways to paint it, and whole-screen copies
 * to compare. A copy is stored row by row, so the pixel (x, y) is at y * width + x. The comparison
 * turns an index back into coordinates by the same rule.
 */
#include "screen.h"

#include <sstream>

#include "bgi.h"
#include "platform/headless.h"
#include "platform/machine.h"

namespace widgets_test {

void OpenGraphics() {
  platform::headless::reset();
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
}

Screen Snapshot() {
  Screen s(platform::kScreenWidth * platform::kScreenHeight);
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x)
      s[y * platform::kScreenWidth + x] = platform::headless::pixel(x, y);
  return s;
}

void FillScreen(int color) {
  setfillstyle(SOLID_FILL, color);
  bar(0, 0, getmaxx(), getmaxy());
}

void PaintPattern(int x, int y, int x1, int y1) {
  // Colours step by 7 along a row and by 3 down a column, modulo 16, so direct neighbours always
  // differ.
  for (int py = y; py <= y1; ++py)
    for (int px = x; px <= x1; ++px) putpixel(px, py, (px * 7 + py * 3) % 16);
}

std::string FirstDifference(const Screen& a, const Screen& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      std::ostringstream out;
      out << "pixel (" << i % platform::kScreenWidth << ", " << i / platform::kScreenWidth << ") is "
          << int(b[i]) << ", expected " << int(a[i]);
      return out.str();
    }
  }
  // Different sizes are reported only when the common part is equal.
  return a.size() == b.size() ? std::string() : "screens of different sizes";
}

int CountDifferences(const Screen& a, const Screen& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace widgets_test
