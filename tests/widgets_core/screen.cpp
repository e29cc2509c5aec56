/*
 * Turns the headless machine's framebuffer into values that tests can compare. Open resets the
 * machine and must come before any drawing; Capture then copies the pixels row by row into a
 * Snapshot, with pixel (x, y) at y * kWidth + x. The checks return an empty string on success and
 * a description on failure, so comparing the result with "" makes gtest print the reason. TextAt
 * also draws on the live screen, so its snapshot must be captured beforehand.
 */
#include "screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "bgi.h"
#include "platform/headless.h"

namespace screen {

void Open(int background) {
  platform::headless::reset();
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  setfillstyle(SOLID_FILL, background);
  // The corners of bar are inclusive, hence the last column 639 and the last row 479.
  bar(0, 0, kWidth - 1, kHeight - 1);
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << "," << r.y << ")-(" << r.x1 << "," << r.y1 << ")";
}

Snapshot Capture() {
  Snapshot s(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) s[static_cast<size_t>(y) * kWidth + x] = platform::headless::pixel(x, y);
  return s;
}

std::string Diff(const Snapshot& before, const Snapshot& after) {
  std::ostringstream os;
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t a = At(before, x, y), b = At(after, x, y);
      if (a == b) continue;
      // Only five pixels are spelled out, but n goes on counting: seven differences give five
      // entries and "[7 pixels differ]".
      if (n < 5) os << "(" << x << "," << y << ") " << int(a) << "->" << int(b) << " ";
      ++n;
    }
  if (n > 0) os << "[" << n << " pixels differ]";
  return os.str();
}

std::string RegionNot(const Snapshot& s, Rect r, int color) {
  for (int y = r.y; y <= r.y1; ++y)
    for (int x = r.x; x <= r.x1; ++x)
      if (At(s, x, y) != color) {
        std::ostringstream os;
        os << "in " << r << " pixel (" << x << "," << y << ") is " << int(At(s, x, y)) << ", not " << color;
        return os.str();
      }
  return {};
}

std::string OutsideNot(const Snapshot& s, Rect r, int background) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (x >= r.x && x <= r.x1 && y >= r.y && y <= r.y1) continue;
      if (At(s, x, y) != background) {
        std::ostringstream os;
        os << "outside " << r << " pixel (" << x << "," << y << ") is " << int(At(s, x, y));
        return os.str();
      }
    }
  return {};
}

std::string TextAt(const Snapshot& s, const char* text, int x, int y, int fg, int bg) {
  viewporttype saved;
  getviewsettings(&saved);
  // The coordinates are absolute, so a viewport left by the code under test would shift or clip
  // the mask. It is put back once the mask is drawn.
  setviewport(0, 0, kWidth - 1, kHeight - 1, 1);
  const int w = textwidth(text), h = textheight(text);
  // The glyph mask: the text alone, in white on black, in the same place.
  setfillstyle(SOLID_FILL, 0);
  bar(x, y, x + w - 1, y + h - 1);
  setcolor(15);
  outtextxy(x, y, text);
  setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
  int lit = 0;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) {
      const bool on = platform::headless::pixel(xx, yy) == 15;
      lit += on;
      const int want = on ? fg : bg;
      if (At(s, xx, yy) != want) {
        std::ostringstream os;
        os << "text at (" << x << "," << y << "): pixel (" << xx << "," << yy << ") is " << int(At(s, xx, yy))
           << ", not " << want;
        return os.str();
      }
    }
  // A text without lit pixels, such as a blank, would match any plain area of colour bg, so it
  // counts as a failure.
  if (lit == 0) return "the text draws no pixel";
  return {};
}

std::ostream& operator<<(std::ostream& os, const RegionCase& c) { return os << c.what << " " << c.r; }

void ExpectRegions(const Snapshot& s, const std::vector<RegionCase>& cases) {
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    EXPECT_EQ(RegionNot(s, c.r, c.color), "");
  }
}

}  // namespace screen
