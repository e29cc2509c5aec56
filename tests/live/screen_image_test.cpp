// SPDX-License-Identifier: GPL-2.0-or-later
// The picture the window shows, built from the machine's screen state.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "bgi.h"
#include "console.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "screen_image.h"

namespace {

// ---- The picture ---------------------------------------------------------

uint32_t Rgb6(int r, int g, int b) {
  // The casts keep bits 6 and 7, so 127 reaches dac_to_xrgb whole and the masking is tested there,
  // not done here.
  const uint8_t v[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
  return platform::live::dac_to_xrgb(v);
}

TEST(ScreenImage, ColourTableValuesReachFullIntensity) {
  struct DacCase {
    int r, g, b;
    uint32_t xrgb;
  };
  // Expected bytes are v * 255 / 63 rounded down: 32 gives 129 (0x81) and 62 gives 250 (0xFA). A
  // plain shift by two would leave 63 at 252.
  const DacCase cases[] = {
      {0, 0, 0, 0x000000},   {63, 63, 63, 0xFFFFFF},    {42, 21, 0, 0xAA5500},
      {1, 32, 62, 0x0481FA}, {64 + 63, 0, 0, 0xFF0000},   // only the low 6 bits count
  };
  for (const DacCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    EXPECT_EQ(Rgb6(c.r, c.g, c.b), c.xrgb);
  }
}

class ScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::reset_machine(); }
  // Renders with a pitch wider than the picture, to show rows are placed by it.
  void Render() {
    // The filler is no colour a test expects, so a pixel that rendering skipped can't pass for
    // black.
    pixels_.assign(size_t(kPitch) * 480, 0xDEADBEEF);
    platform::live::render_screen(pixels_.data(), kPitch);
  }
  uint32_t At(int x, int y) const { return pixels_[size_t(y) * kPitch + x]; }
  // Reads the palette as it stands at the call, three bytes an entry, so a changed entry yields
  // its new colour.
  static uint32_t Standard(int c) {
    const uint8_t* e = platform::palette() + 3 * c;
    return Rgb6(e[0], e[1], e[2]);
  }
  static constexpr int kPitch = 700;
  std::vector<uint32_t> pixels_;
};

TEST_F(ScreenImageTest, GraphicsPixelsShowThroughTheirColourTableEntries) {
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  setrgbpalette(3, 10, 20, 30);
  struct Dot {
    int x, y, colour;
  };
  // Four corners and the middle: a wrong row length or an offset by one moves at least one of
  // them.
  const Dot dots[] = {{0, 0, 15}, {639, 0, 4}, {0, 479, 3}, {639, 479, 9}, {320, 240, 14}};
  for (const Dot& d : dots) putpixel(d.x, d.y, d.colour);
  Render();
  for (const Dot& d : dots) {
    SCOPED_TRACE("pixel " + std::to_string(d.x) + "," + std::to_string(d.y));
    // Colour 3 is compared with the values given to setrgbpalette, not with the palette read back,
    // so a change that never reached the palette shows up.
    EXPECT_EQ(At(d.x, d.y), d.colour == 3 ? Rgb6(10, 20, 30) : Standard(d.colour));
  }
  EXPECT_EQ(At(1, 0), 0u);
  EXPECT_EQ(At(640, 0), 0xDEADBEEFu) << "nothing written past the row";
}

TEST_F(ScreenImageTest, TextCellsShowGlyphsAttributesAndTheCursor) {
  clrscr();
  struct CellCase {
    int col, row;
    uint8_t attr;
    char ch;
    int fg, bg;   // colours expected
  };
  // The low four bits of attr are the foreground and the high four the background: 0xCE gives 14
  // on 12.
  const CellCase cells[] = {
      {0, 0, 0x1F, 'A', 15, 1},
      {78, 24, 0x07, 'z', 7, 0},         // (the last cell would scroll the screen)
      {40, 12, 0xCE, '#', 14, 12},       // bit 7 brightens the background
      {1, 0, 0x4E, char(0x8E), 14, 4},   // a Cyrillic letter (О)
  };
  for (const CellCase& c : cells) {
    textcolor(c.attr & 0x0F);
    textbackground((c.attr >> 4) & 0x0F);
    gotoxy(c.col + 1, c.row + 1);
    cprintf("%c", c.ch);
  }
  _setcursortype(_NOCURSOR);
  Render();
  // The 25 rows of 16 lines fill 400 of the 480, so the first and last line of the band above and
  // of the band below must be black.
  for (int x = 0; x < 640; x += 7) {
    EXPECT_EQ(At(x, 0), 0u);
    EXPECT_EQ(At(x, platform::live::kTextTop - 1), 0u);
    EXPECT_EQ(At(x, platform::live::kTextTop + 400), 0u);
    EXPECT_EQ(At(x, 479), 0u);
  }
  for (const CellCase& c : cells) {
    SCOPED_TRACE("cell " + std::to_string(c.col) + "," + std::to_string(c.row));
    // The cast matters for 0x8E, which is negative where char is signed.
    const uint8_t* glyph = platform::text_glyph(uint8_t(c.ch));
    int lit = 0;
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        // Bit 7 is the leftmost pixel of a glyph row, hence the shift from 0x80.
        const bool on = glyph[gy] & (0x80 >> gx);
        lit += on;
        ASSERT_EQ(At(c.col * 8 + gx, platform::live::kTextTop + c.row * 16 + gy), on ? Standard(c.fg) : Standard(c.bg))
            << "glyph pixel " << gx << "," << gy;
      }
    // An empty glyph would match the background everywhere and pass the loop above.
    EXPECT_GT(lit, 8) << "the glyph has pixels";
  }

  struct CursorCase {
    int type;
    int first_row;   // first glyph row the cursor covers; 16 for none
  };
  // The sampled column is pixel 3 of text column 10, row 2. The cell is blank, so lit pixels come
  // from the cursor, in the cell's foreground 7: rows 14 and 15 for the normal cursor, all 16 for
  // the solid one.
  for (const CursorCase k : {CursorCase{_NOCURSOR, 16}, CursorCase{_NORMALCURSOR, 14}, CursorCase{_SOLIDCURSOR, 0}}) {
    SCOPED_TRACE("cursor type " + std::to_string(k.type));
    _setcursortype(k.type);
    gotoxy(11, 3);   // a blank cell, attribute 0x07
    Render();
    for (int gy = 0; gy < 16; ++gy)
      EXPECT_EQ(At(10 * 8 + 3, platform::live::kTextTop + 2 * 16 + gy), gy >= k.first_row ? Standard(7) : 0u)
          << "row " << gy;
  }
}

}   // namespace
