// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "bgi.h"
#include "platform/headless.h"

namespace testkit {

namespace hl = platform::headless;

// Puts the headless graphics screen into a known state, copies its pixels into Screen values and
// turns comparisons into text for gtest. A test typically opens a screen, lets the code draw,
// takes ScreenNow and hands the copy to the comparison functions, where an empty string means a
// match. The live screen and the BGI settings are shared state: TextAt draws over its box and
// TextMaskOf resets the machine, so take the copy before calling either. The headless machine is
// reset ahead of initgraph, so nothing carries over from an earlier test.
void OpenScreen() {
  hl::reset();
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
}

void OpenScreen(int background) {
  OpenScreen();
  FillScreen(background);
}

void FillScreen(int color) {
  // bar works in viewport coordinates, so this covers the whole screen only while the viewport
  // does.
  setfillstyle(SOLID_FILL, color);
  bar(0, 0, kWidth - 1, kHeight - 1);
}

void PaintPattern(int x, int y, int x1, int y1) {
  // 7 is odd, so any 16 neighbours in a row take all 16 colours: (0,0) is 0, (1,0) is 7, (2,0) is
  // 14 and (3,0) is 21 % 16 = 5.
  for (int py = y; py <= y1; ++py)
    for (int px = x; px <= x1; ++px) putpixel(px, py, (px * 7 + py * 3) % 16);
}

void PrintTo(const Screen& s, std::ostream* os) {
  int colours[16] = {};
  // The mask keeps the index inside the 16 counters whatever byte a Screen holds.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ++colours[s.At(x, y) & 15];
  *os << "screen of";
  for (int c = 0; c < 16; ++c)
    if (colours[c] > 0) *os << " " << colours[c] << " x colour " << c;
}

Screen ScreenNow() {
  Screen s;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) s.Set(x, y, hl::pixel(x, y));
  return s;
}

void Show(const Screen& s) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) putpixel(x, y, s.At(x, y));
}

std::ostream& operator<<(std::ostream& os, const Viewport& v) {
  return os << "viewport (" << v.left << "," << v.top << ")-(" << v.right << "," << v.bottom << ")"
            << (v.clip ? " clipped" : " unclipped");
}

Viewport ViewportNow() {
  viewporttype v{};
  getviewsettings(&v);
  return {v.left, v.top, v.right, v.bottom, v.clip};
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << "," << r.y << ")-(" << r.x1 << "," << r.y1 << ")";
}

namespace {

// The differing pixels of the two screens where `counts` says so: their
// number and the first few, "was -> now".
template <typename Counts>
std::string Differences(const Screen& before, const Screen& after, Counts counts) {
  std::ostringstream os;
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t a = before.At(x, y), b = after.At(x, y);
      if (a == b || !counts(x, y)) continue;
      // Only five pixels are spelled out while n goes on counting, so the text stays short and the
      // total exact. The casts make the bytes print as numbers, not characters.
      if (n < 5) os << (n == 0 ? ", first " : ", ") << "(" << x << "," << y << ") " << int(a) << " -> " << int(b);
      ++n;
    }
  if (n == 0) return {};
  return std::to_string(n) + (n == 1 ? " pixel differs" : " pixels differ") + os.str();
}

}   // namespace

std::string Diff(const Screen& before, const Screen& after) {
  return Differences(before, after, [](int, int) { return true; });
}

int CountDifferences(const Screen& a, const Screen& b) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

std::string RegionNot(const Screen& s, Rect r, int color) {
  // Both ends are inclusive; an empty rectangle never enters the loops and so counts as a match.
  for (int y = r.y; y <= r.y1; ++y)
    for (int x = r.x; x <= r.x1; ++x)
      if (s.At(x, y) != color) {
        std::ostringstream os;
        os << "in " << r << " pixel (" << x << "," << y << ") is " << int(s.At(x, y)) << ", not " << color;
        return os.str();
      }
  return {};
}

std::string OutsideNot(const Screen& s, Rect r, int background) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (r.Contains(x, y)) continue;
      if (s.At(x, y) != background) {
        std::ostringstream os;
        os << "outside " << r << " pixel (" << x << "," << y << ") is " << int(s.At(x, y)) << ", not " << background;
        return os.str();
      }
    }
  return {};
}

std::string DiffOutside(const Screen& before, const Screen& after, Rect r) {
  const std::string d = Differences(before, after, [&r](int x, int y) { return !r.Contains(x, y); });
  // The prefix must not be added to an empty result, or a match would read as a failure.
  if (d.empty()) return d;
  std::ostringstream os;
  os << "outside " << r << ": " << d;
  return os.str();
}

std::ostream& operator<<(std::ostream& os, const RegionCase& c) { return os << c.what << " " << c.r; }

void ExpectRegions(const Screen& s, const std::vector<RegionCase>& cases) {
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    // EXPECT, not ASSERT: one wrong region does not hide the ones after it.
    EXPECT_EQ(RegionNot(s, c.r, c.color), "");
  }
}

TextMask TextMaskOf(const char* text) {
  OpenScreen();
  setcolor(15);
  outtextxy(0, 0, text);
  TextMask m;
  // CP866 has one byte per character, so bytes times 8 is the width: 4 letters give 32 pixels.
  m.width = 8 * static_cast<int>(std::strlen(text));
  m.height = 8;
  m.lit.resize(static_cast<std::size_t>(m.width) * m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) m.lit[static_cast<std::size_t>(y) * m.width + x] = hl::pixel(x, y) == 15;
  closegraph();
  return m;
}

std::string TextMismatch(const Screen& s, int x, int y, const TextMask& mask, int fg, int bg, int top_bg) {
  for (int j = 0; j < mask.height; ++j)
    for (int i = 0; i < mask.width; ++i) {
      const int want = mask.At(i, j) ? fg : bg;
      const int got = s.At(x + i, y + j);
      // An unlit pixel of row 0 may also show top_bg. With the default -1 this never applies, as
      // got comes from an unsigned byte.
      if (got != want && !(j == 0 && !mask.At(i, j) && got == top_bg)) {
        std::ostringstream os;
        os << "text at (" << x << "," << y << "): pixel (" << x + i << "," << y + j << ") is " << got << ", not "
           << want;
        return os.str();
      }
    }
  return {};
}

std::string TextAt(const Screen& s, const char* text, int x, int y, int fg, int bg) {
  viewporttype saved;
  getviewsettings(&saved);
  // With the viewport at the origin, x and y mean the same pixels here as in the copy s.
  setviewport(0, 0, kWidth - 1, kHeight - 1, 1);
  TextMask mask;
  mask.width = textwidth(text);
  mask.height = textheight(text);
  // The glyph mask: the text alone, in white on black, in the same place.
  setfillstyle(SOLID_FILL, 0);
  // Clearing the box first keeps white pixels already there from being taken for glyphs.
  bar(x, y, x + mask.width - 1, y + mask.height - 1);
  setcolor(15);
  outtextxy(x, y, text);
  // Only the viewport is put back; the black fill and the white drawing colour stay set.
  setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
  bool any = false;
  for (int j = 0; j < mask.height; ++j)
    for (int i = 0; i < mask.width; ++i) {
      const bool on = hl::pixel(x + i, y + j) == 15;
      mask.lit.push_back(on);
      any |= on;
    }
  // Without this, a blank text would match any flat area in colour bg.
  if (!any) return "the text draws no pixel";
  return TextMismatch(s, x, y, mask, fg, bg);
}

}   // namespace testkit
