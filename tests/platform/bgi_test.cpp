// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics with BGI semantics, checked on small regions of the framebuffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bgi.h"
#include "cp866.h"
#include "platform/headless.h"
#include "support/screen.h"

namespace hl = platform::headless;

namespace {

// The region as rows of hex digits, '.' for colour 0.
std::string Dump(int x0, int y0, int w, int h) {
  // Reads absolute screen coordinates, so a viewport set by the test doesn't move the region.
  // Colours must be 0 to 15, as they index the digit string.
  std::string s;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) s += hl::pixel(x, y) ? "0123456789ABCDEF"[hl::pixel(x, y)] : '.';
    s += '\n';
  }
  return s;
}

// Ends every row with a newline, the last one too, just as Dump does, so that the two strings can
// be compared whole.
std::string Rows(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + '\n';
  return s;
}

// Gives each test a reset platform and freshly initialised graphics. Tests that loop over cases
// call SetUp again themselves, so that pixels, colours, styles and viewport of one case don't
// reach the next.
class Bgi : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::reset();
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
  }
};

// draw runs right after SetUp, so what it doesn't set has its default: pen 15, solid white fill,
// the viewport covering the whole screen with clipping on.
struct DrawCase {
  const char* name;
  std::function<void()> draw;
  std::string expected;   // the 10x6 region at the screen origin
};
std::ostream& operator<<(std::ostream& os, const DrawCase& c) { return os << c.name; }

TEST_F(Bgi, DrawsWithInclusiveCornersStylesAndClipping) {
  const DrawCase cases[] = {
      {"putpixel cuts the colour to 4 bits",
       [] {
         // Only the low four bits are stored: 255 becomes 15 (F) and 0x1C becomes 12 (C).
         putpixel(1, 1, 255);
         putpixel(2, 1, 0x1C);
       },
       Rows({"..........", ".FC.......", "..........", "..........", "..........", ".........."})},
      {"horizontal line, both ends drawn",
       [] {
         setcolor(4);
         line(1, 1, 5, 1);
       },
       Rows({"..........", ".44444....", "..........", "..........", "..........", ".........."})},
      {"steep line",
       [] {
         setcolor(2);
         // Here y is the longer axis, so each of the six rows gets one pixel. x grows by 0.4 a
         // row: 1, 1.4, 1.8, 2.2, 2.6, 3, rounded to 1, 1, 2, 2, 3, 3.
         line(1, 0, 3, 5);
       },
       Rows({".2........", ".2........", "..2.......", "..2.......", "...2......", "...2......"})},
      {"single point line", [] { line(2, 2, 2, 2); },
       Rows({"..........", "..........", "..F.......", "..........", "..........", ".........."})},
      {"dotted line counts from its first point",
       [] {
         // The dots run two on, two off. The second line is drawn from right to left, so its
         // pattern starts at x = 8: 8 and 7 on, 6 and 5 off, and so on down to a lone pixel at 0.
         setlinestyle(DOTTED_LINE, 1, 1);
         line(0, 0, 9, 0);
         line(8, 2, 0, 2);
       },
       Rows({"FF..FF..FF", "..........", "F..FF..FF.", "..........", "..........", ".........."})},
      {"solid again after the dotted style",
       [] {
         setlinestyle(DOTTED_LINE, 1, 1);
         setlinestyle(SOLID_LINE, 0, 0);
         line(0, 0, 9, 0);
       },
       Rows({"FFFFFFFFFF", "..........", "..........", "..........", "..........", ".........."})},
      {"rectangle is four inclusive edges",
       [] {
         setcolor(9);
         rectangle(1, 1, 5, 4);
       },
       Rows({"..........", ".99999....", ".9...9....", ".9...9....", ".99999....", ".........."})},
      {"bar normalises its corners and has no outline",
       [] {
         // The pen differs from the fill, so an outline would show as 1. The corners come in
         // reversed and still cover columns 1 to 5 and rows 2 to 4.
         setcolor(1);
         setfillstyle(SOLID_FILL, 10);
         bar(5, 4, 1, 2);
       },
       Rows({"..........", "..........", ".AAAAA....", ".AAAAA....", ".AAAAA....", ".........."})},
      {"empty fill paints background 0",
       [] {
         // The sevens make the empty fill visible: it overwrites them with 0 and disregards its
         // own colour argument, 7.
         setfillstyle(SOLID_FILL, 7);
         bar(0, 0, 9, 5);
         setfillstyle(EMPTY_FILL, 7);
         bar(2, 1, 4, 2);
       },
       Rows({"7777777777", "77...77777", "77...77777", "7777777777", "7777777777", "7777777777"})},
      {"clipping on cuts lines and bars at the viewport",
       [] {
         // The viewport is columns 2 to 5 and rows 1 to 3. The line lands on screen row 2 and is
         // cut to those columns. The bar would cover columns 1 and 2, but only column 2 is inside,
         // where it paints over the line's first pixel in the white default fill.
         setviewport(2, 1, 5, 3, 1);
         setcolor(3);
         line(-10, 1, 10, 1);
         bar(-1, -1, 0, 5);
       },
       Rows({"..........", "..F.......", "..F333....", "..F.......", "..........", ".........."})},
      {"clipping off draws past the viewport",
       [] {
         // The last argument, 0, turns clipping off, yet coordinates still count from the
         // viewport's corner: x from -2 to 7 becomes 0 to 9, and y = 1 becomes row 2.
         setviewport(2, 1, 5, 3, 0);
         setcolor(3);
         line(-2, 1, 7, 1);
       },
       Rows({"..........", "..........", "3333333333", "..........", "..........", ".........."})},
      {"drawing past the screen edge is dropped",
       [] {
         setcolor(6);
         line(-5, 3, 2, 3);
         bar(-3, -3, 1, 0);
         // x = -1 must not wrap round to the end of a neighbouring row in the framebuffer.
         putpixel(-1, 0, 15);
       },
       Rows({"FF........", "..........", "..........", "666.......", "..........", ".........."})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    // The fixture ran SetUp once for the whole test; every case needs its own clean start.
    SetUp();
    c.draw();
    EXPECT_EQ(Dump(0, 0, 10, 6), c.expected);
  }
}

TEST_F(Bgi, InitgraphSetsTheDefaults) {
  // Moves the pen, fill and viewport away from their defaults first, so that the second initgraph
  // has something to put back.
  setcolor(3);
  setfillstyle(EMPTY_FILL, 2);
  setviewport(10, 10, 20, 20, 0);
  bar(0, 0, 5, 5);
  // Both are read and written: DETECT goes in, and the driver and mode chosen come out.
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(gd, VGA);
  EXPECT_EQ(gm, VGAHI);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_TRUE(hl::graphics_active());
  EXPECT_EQ(getcolor(), 15);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(testkit::ViewportNow(), (testkit::Viewport{0, 0, 639, 479, 1}));
  EXPECT_EQ(hl::pixel(12, 12), 0) << "the screen is cleared";
  // Corners are inclusive, so equal corners still paint one pixel, enough to show the fill colour
  // and style.
  bar(0, 0, 0, 0);
  EXPECT_EQ(hl::pixel(0, 0), 15) << "solid fill in white";
}

TEST_F(Bgi, KeepsColourNumbersAsGiven) {
  // 0x1F4 is 500. getcolor gives back the whole number, while drawing uses its low four bits, 4;
  // the cut belongs to the drawing, not to setcolor.
  setcolor(0x1F4);
  EXPECT_EQ(getcolor(), 0x1F4);
  line(0, 0, 0, 0);
  EXPECT_EQ(hl::pixel(0, 0), 4);
}

TEST_F(Bgi, RefusesABadViewportAndKeepsTheOldOne) {
  setviewport(10, 10, 20, 20, 1);
  // In order: left below 0, right past 639, left greater than right, bottom past 479.
  const int bad[][4] = {{-1, 0, 10, 10}, {0, 0, 640, 10}, {20, 0, 10, 10}, {0, 0, 10, 480}};
  for (const auto& b : bad) {
    SCOPED_TRACE(::testing::Message() << b[0] << "," << b[1] << "," << b[2] << "," << b[3]);
    setviewport(b[0], b[1], b[2], b[3], 1);
    EXPECT_EQ(graphresult(), grError);
    // Zeroed, so the 10 and 20 below can only have come from the call.
    viewporttype v{};
    getviewsettings(&v);
    EXPECT_EQ(v.left, 10);
    EXPECT_EQ(v.right, 20);
  }
}

TEST_F(Bgi, GetpixelIsViewportRelativeAndZeroOffScreen) {
  putpixel(639, 479, 5);
  // The offset is added before the bounds check: (39, 79) is screen pixel (639, 479), (40, 79) is
  // column 640, and (-700, -500) is (-100, -100).
  setviewport(600, 400, 639, 479, 1);
  EXPECT_EQ(getpixel(39, 79), 5u);
  EXPECT_EQ(getpixel(40, 79), 0u) << "past the screen's right edge";
  EXPECT_EQ(getpixel(-700, -500), 0u);
  putpixel(40, 0, 15);   // outside the viewport, clipped
  EXPECT_EQ(hl::pixel(640 - 1, 400), 0);
}

// The fill pattern belongs to the screen, not to the bar: the same screen
// pixel gets the same bit whatever the viewport and the bar's corners.
TEST_F(Bgi, UserPatternIsAlignedToTheScreenOrigin) {
  // Each byte is a row with its high bit leftmost, so the set bits form a diagonal. The cast on
  // 0x80 is needed where char is signed, since a braced list allows no narrowing.
  const char pattern[8] = {char(0x80), 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  struct Case {
    int vx, vy, left, top;
  };
  // The offsets are mostly not multiples of 8, so a pattern counted from the viewport or the bar
  // would be out of step. In the last case the bar starts at screen (103, 62): 103 & 7 is 7 and 62
  // & 7 is 6, so that pixel is 0, and the one below it is 12.
  const Case cases[] = {{0, 0, 0, 0}, {3, 2, 0, 0}, {0, 0, 5, 7}, {101, 53, 2, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "viewport at " << c.vx << "," << c.vy << " bar at " << c.left << "," << c.top);
    SetUp();
    // With 9 underneath, the clear bits of the pattern are seen to paint 0 and not to leave the
    // background.
    setfillstyle(SOLID_FILL, 9);
    bar(0, 0, 639, 479);
    setviewport(c.vx, c.vy, 639, 479, 1);
    setfillpattern(pattern, 12);
    bar(c.left, c.top, c.left + 20, c.top + 20);
    for (int y = c.vy + c.top; y <= c.vy + c.top + 20; ++y)
      for (int x = c.vx + c.left; x <= c.vx + c.left + 20; ++x)
        ASSERT_EQ(hl::pixel(x, y), (x & 7) == (y & 7) ? 12 : 0) << "at " << x << "," << y;
    EXPECT_EQ(hl::pixel(c.vx + c.left + 21, c.vy + c.top), 9) << "no outline, nothing past the corner";
  }
}

struct TextCase {
  const char* name;
  int size;
  const char* text;
  int width;
  int height;
};
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.name; }

TEST_F(Bgi, MeasuresText) {
  // A character takes 8 pixels times the size, and size 0 measures like size 1: "ab" at size 2 is
  // 2 * 8 * 2 = 32 wide and 16 high. An empty text still has a height. The Cyrillic word has four
  // letters, one byte each in CP866, hence 32.
  const TextCase cases[] = {
      {"empty", 0, "", 0, 8},          {"one letter", 0, "H", 8, 8}, {"Cyrillic counts bytes", 0, "Ноты"_cp866, 32, 8},
      {"size 1", 1, "Tonmera", 56, 8}, {"size 2", 2, "ab", 32, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, c.size);
    EXPECT_EQ(textwidth(c.text), c.width);
    EXPECT_EQ(textheight(c.text), c.height);
  }
}

// outtextxy puts the glyph's top-left pixel at (x, y), in the pen colour,
// leaving the background as it was.
TEST_F(Bgi, PlacesTextByItsTopLeftOverTheBackground) {
  setfillstyle(SOLID_FILL, 2);
  bar(0, 0, 639, 479);
  setcolor(14);
  setviewport(100, 50, 639, 479, 1);
  outtextxy(7, 3, "\xDB");   // the full block: an 8x8 square
  // The block covers 107 to 114 across and 53 to 60 down; the loops go beyond it on every side, to
  // catch stray pixels and a painted background.
  for (int y = 50; y < 66; ++y)
    for (int x = 100; x < 120; ++x) {
      const bool in = x >= 107 && x < 115 && y >= 53 && y < 61;
      ASSERT_EQ(hl::pixel(x, y), in ? 14 : 2) << "at " << x << "," << y;
    }
}

TEST_F(Bgi, ClipsTextPerPixel) {
  setcolor(14);
  // The viewport is only 4 x 3 pixels. The two blocks start two pixels above and left of it and
  // reach past its other edges, so both characters must be cut and not dropped whole.
  setviewport(100, 50, 103, 52, 1);
  outtextxy(-2, -2, "\xDB\xDB");
  EXPECT_EQ(Dump(98, 48, 8, 7),
            Rows({"........", "........", "..EEEE..", "..EEEE..", "..EEEE..", "........", "........"}));
}

TEST_F(Bgi, ScalesTextByWholeFactors) {
  setcolor(1);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  // The 8 x 8 block becomes 16 x 16, so pixel 15 is its last in each direction and 16 is already
  // outside.
  outtextxy(0, 0, "\xDB");
  EXPECT_EQ(hl::pixel(15, 15), 1);
  EXPECT_EQ(hl::pixel(16, 0), 0);
  EXPECT_EQ(hl::pixel(0, 16), 0);
}

TEST_F(Bgi, ImageRoundTripsThroughGetimageAndPutimage) {
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 17; ++x) putpixel(20 + x, 30 + y, (x * 3 + y) & 15);
  // Inclusive corners: columns 20 to 36 are 17 and rows 30 to 41 are 12. The check below is only a
  // lower bound, leaving room for a header and padding.
  const unsigned size = imagesize(20, 30, 36, 41);
  ASSERT_GE(size, 17u * 12u);
  std::vector<uint8_t> block(size);
  getimage(36, 41, 20, 30, block.data());   // corners in either order
  // putimage counts from the viewport, so the block lands at 200 + 5, 100 + 6. The two checks at
  // the end look one pixel past its right and bottom edges.
  setviewport(200, 100, 639, 479, 1);
  putimage(5, 6, block.data(), COPY_PUT);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(hl::pixel(205 + x, 106 + y), (x * 3 + y) & 15) << "at " << x << "," << y;
  EXPECT_EQ(hl::pixel(205 + 17, 106), 0);
  EXPECT_EQ(hl::pixel(205, 106 + 12), 0);
}

// Blocks that reach past the screen or the clipping viewport: the pixels
// outside are neither read nor written, the rest are.
TEST_F(Bgi, ImagesPastTheEdgesTouchOnlyPixelsInside) {
  setfillstyle(SOLID_FILL, 5);
  bar(630, 470, 639, 479);
  // Filled with 0xAA, so that pixels getimage should store as 0 can't pass merely because the
  // buffer began as zeros.
  std::vector<uint8_t> block(imagesize(630, 470, 649, 489), 0xAA);
  getimage(630, 470, 649, 489, block.data());   // 10x10 on screen, the rest stored as 0
  setfillstyle(SOLID_FILL, 7);
  bar(0, 0, 639, 479);
  // The block is 20 x 20 with fives only in its first ten columns and rows. Five columns fall off
  // the left, so five of fives and ten of zeros remain, and column 15 keeps its 7.
  putimage(-5, -5, block.data(), COPY_PUT);
  EXPECT_EQ(Dump(0, 0, 16, 3), Rows({"55555..........7", "55555..........7", "55555..........7"}));
  // Only the block's first 5 x 5 pixels fit on the screen here, all of them fives.
  putimage(635, 475, block.data(), COPY_PUT);
  EXPECT_EQ(Dump(634, 474, 6, 6), Rows({"777777", "755555", "755555", "755555", "755555", "755555"}));
  setviewport(100, 100, 104, 104, 1);
  // Drawn from screen (102, 102), and the viewport ends at 104, so 3 x 3 pixels remain.
  putimage(2, 2, block.data(), COPY_PUT);
  EXPECT_EQ(Dump(100, 100, 6, 6), Rows({"777777", "777777", "775557", "775557", "775557", "777777"}));
}

// Any line, clipped or not, is one pixel per step of its longer axis, within
// half a pixel of the true line, with both ends; a clipped line is exactly
// the part of the whole line that lies inside the clip rectangle.
TEST_F(Bgi, LinesAreBresenhamAndClipConsistently) {
  // A fixed seed repeats the same lines on each run with the same library, so a failure can be
  // reproduced from its trace.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-60, 700);
  for (int n = 0; n < 120; ++n) {
    // The remainder keeps the sign, so y runs from -60 to 479: lines may leave the screen at the
    // top, left and right.
    const int x1 = coord(rng), y1 = coord(rng) % 480, x2 = coord(rng), y2 = coord(rng) % 480;
    SCOPED_TRACE(::testing::Message() << "line " << x1 << "," << y1 << " - " << x2 << "," << y2);
    SetUp();
    setcolor(15);
    line(x1, y1, x2, y2);
    // What the full-screen viewport shows of the line. It is checked against geometry first and
    // then serves as the reference for the clipped drawing.
    std::set<std::pair<int, int>> whole;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (hl::pixel(x, y)) whole.insert({x, y});
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    // Ties count as x-major; at 45 degrees the distance is the same along either axis. If the
    // longer axis has no length the line is a single point, and the divisor 1 below avoids
    // dividing by zero.
    const bool x_major = std::abs(dx) >= std::abs(dy);
    for (auto [x, y] : whole) {
      // Distance along the minor axis from the ideal line.
      const double off = x_major ? std::abs(y - (y1 + dy * (x - x1) / (dx ? dx : 1)))
                                 : std::abs(x - (x1 + dx * (y - y1) / (dy ? dy : 1)));
      // Exactly half a pixel is allowed, since a tie may round either way; the tiny extra covers
      // floating-point error.
      ASSERT_LE(off, 0.5 + 1e-9) << "pixel " << x << "," << y;
    }
    auto on_screen = [](int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; };
    if (on_screen(x1, y1)) {
      EXPECT_TRUE(whole.count({x1, y1}));
    }
    if (on_screen(x2, y2)) {
      EXPECT_TRUE(whole.count({x2, y2}));
    }
    if (on_screen(x1, y1) && on_screen(x2, y2) && len > 0) {
      // One pixel per step plus the first: from (0, 0) to (3, 5) is 5 + 1 = 6. This holds only
      // when both ends are on the screen, as otherwise part of the line is missing from the set.
      EXPECT_EQ(whole.size(), size_t(std::max(std::abs(dx), std::abs(dy)) + 1));
    }

    SetUp();
    setviewport(150, 120, 400, 300, 1);
    // Taking off the viewport's corner puts the line on the same screen pixels as before. Clipping
    // must keep the rounding of the whole line: starting afresh at the clip edge could shift
    // pixels by one.
    line(x1 - 150, y1 - 120, x2 - 150, y2 - 120);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool in_view = x >= 150 && x <= 400 && y >= 120 && y <= 300;
        ASSERT_EQ(hl::pixel(x, y) != 0, in_view && whole.count({x, y}) > 0) << "pixel " << x << "," << y;
      }
  }
}

TEST_F(Bgi, HugeCoordinatesFinishAndDrawTheVisiblePart) {
  // The two ends are 4,000,000,000 apart, more than a 32-bit signed int holds, so the length must
  // be computed in a wider type.
  line(-2000000000, 5, 2000000000, 5);
  line(7, 2000000000, 7, -2000000000);
  int count = 0;
  for (int x = 0; x < 640; ++x) count += hl::pixel(x, 5) != 0;
  for (int y = 0; y < 480; ++y) count += hl::pixel(7, y) != 0;
  // 640 pixels across and 480 down; the pixel at (7, 5) is in both counts, so the sum is 1120.
  EXPECT_EQ(count, 640 + 480 - 1 + 1) << "the crossing pixel is counted twice";
  bar(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_EQ(hl::pixel(639, 479), 15);
}

TEST_F(Bgi, SetrgbpaletteCutsToSixBitsAndWrapsTheIndex) {
  // Index 259 wraps to 3. Each component keeps its low six bits: 74 becomes 10, 20 stays, and 255
  // becomes 63.
  setrgbpalette(256 + 3, 64 + 10, 20, 255);
  EXPECT_EQ(hl::palette_entry(3), (std::array<uint8_t, 3>{10, 20, 63}));
}

}   // namespace
