// SPDX-License-Identifier: GPL-2.0-or-later
// The plain BMP widget: natural size with the top-left pixel on (x, y + 1),
// the same colour map as the picture widget, and its messages.
#include "dbitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "bgi.h"
#include "gpicture.h"
#include "platform/headless.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;

// Writes small BMP files, shows them with DBitMap and compares the framebuffer with the source
// pixels or with an earlier screen. The constructor already draws, so the screen has to be opened
// first and any reference screen taken before the widget is made or on a screen opened anew. A
// GWindow painted alone gives the empty box to compare with. The pattern's colours run from 1 to
// 15, so a pixel left at 0 never passes for a drawn one.
testkit::Bmp Pattern(int bits, int32_t width, int32_t height) {
  return testkit::standard_bmp(bits, width, height, [](int c, int t) { return (c + 5 * t) % 15 + 1; });
}

using RowCase = testkit::BmpShape;

TEST(DBitMapDrawing, NaturalSizeFromTheBoxCornerOneRowDown) {
  // Widths whose rows have 0 to 3 padding bytes; a wrong row length shifts every row after the first.
  const RowCase cases[] = {{4, 3, 2}, {4, 5, 3}, {4, 8, 3}, {4, 9, 3}, {8, 5, 3}, {8, 8, 3}, {8, 6, 4}, {8, 7, 2}};
  // At 4 bits a row of 3 pixels takes 2 bytes and 2 of padding, and a row of 9 takes 5 and 3.
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c);
    const testkit::Bmp b = Pattern(c.bits, c.width, c.height);
    const std::string path = testkit::temp_file("rows.bmp", testkit::bmp_bytes(b));
    testkit::open_screen(0);
    // The box is 31 pixels each way, larger than the biggest case, so a correct picture leaves
    // nothing for diff_outside to find.
    GSAttr a{100, 50, 130, 80, 15, 0};
    const testkit::Screen before = testkit::screen();
    DBitMap d(&a, path.c_str());
    for (int t = 0; t < c.height; ++t)
      for (int col = 0; col < c.width; ++col)
        ASSERT_EQ(pixel(100 + col, 51 + t), b.pixels[static_cast<size_t>(t * c.width + col)]) << col << "," << t;
    EXPECT_EQ(testkit::diff_outside(before, testkit::screen(), {100, 50, 130, 80}), "");
  }
}

TEST(DBitMapDrawing, ThreeByTwoAtHundredFiftyCoversItsSixPixels) {
  const std::string path = testkit::temp_file("three.bmp", testkit::bmp_bytes(Pattern(4, 3, 2)));
  testkit::open_screen(0);
  GSAttr a{100, 50, 130, 80, 15, 0};
  DBitMap d(&a, path.c_str());
  // Kept as a copy because the next open_screen starts over; from then on pixel() sees the box
  // alone.
  const testkit::Screen drawn = testkit::screen();
  // The box under the picture, without it.
  testkit::open_screen(0);
  GWindow box(&a, 15);
  int changed = 0;
  for (int y = 50; y <= 80; ++y)
    for (int x = 100; x <= 130; ++x)
      if (drawn.at(x, y) != pixel(x, y)) {
        // Three columns from 100 and two rows from 51. A picture pixel that has the box's own
        // colour is not seen as a change, which is why the count below is just required to be
        // above zero.
        EXPECT_TRUE(x <= 102 && y >= 51 && y <= 52) << x << "," << y;
        ++changed;
      }
  EXPECT_GT(changed, 0);
}

TEST(DBitMapDrawing, HeightOfZeroOrBelowDrawsNothing) {
  for (int32_t height : {0, -2}) {
    SCOPED_TRACE(testing::Message() << "height " << height);
    testkit::Bmp b = Pattern(4, 3, 2);
    b.height = height == 0 ? 2 : -2;
    std::string bytes = testkit::bmp_bytes(b);
    // Bytes 22 to 25 are the height field of the BMP header. The file is built with height 2 and
    // zeroed afterwards, so it still holds pixel rows that could be drawn by mistake.
    if (height == 0) bytes[22] = bytes[23] = bytes[24] = bytes[25] = 0;
    const std::string path = testkit::temp_file("flat.bmp", bytes);
    GSAttr a{100, 50, 130, 80, 15, 0};
    testkit::open_screen(0);
    GWindow box(&a, 15);
    const testkit::Screen plain = testkit::screen();
    DBitMap d(&a, path.c_str());
    d.Repaint();
    EXPECT_EQ(testkit::diff(plain, testkit::screen()), "");
  }
}

TEST(DBitMapColours, ColourMapIsThePictureWidgetsOne) {
  testkit::Bmp b = Pattern(8, 4, 4);
  for (int i = 0; i < 256; ++i)
    b.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>((i * 7) & 0xFF)};
  const std::string path = testkit::temp_file("map.bmp", testkit::bmp_bytes(b));
  testkit::open_screen(0);
  // Both changes come before the widgets are made, so the maps have to be matched to the table as
  // it is now and not to the standard colours.
  setrgbpalette(3, 10, 50, 20);
  setrgbpalette(40, 60, 0, 30);
  GSAttr a{100, 50, 200, 150, 15, 0};
  DBitMap d(&a, path.c_str());
  GPicture p(&a, path.c_str());
  for (int k = 0; k < 256; ++k) ASSERT_EQ(d.ColorsMask[k], p.ColorsMask[k]) << k;
  int uses40 = 0;
  for (int k = 0; k < 256; ++k) uses40 += d.ColorsMask[k] == 40;
  // Palette entry 240, for example, is 59,3,35 in 6 bits: 9 away from entry 40 (60,0,30) by the
  // city-block rule, but 27 from magenta (42,0,42).
  EXPECT_GT(uses40, 0) << "the changed entry 40 is a candidate for an 8-bit bitmap";
}

TEST(DBitMapFailures, MissingOrShortFileIsReportedAndTheBoxStaysEmpty) {
  const std::string missing = testkit::temp_path("not-there.bmp");
  // 30 bytes are fewer than the 54 of the two BMP headers, so the file opens but the headers
  // cannot be read in full.
  const std::string short_file = testkit::temp_file("short.bmp", std::string(30, 'B'));
  const struct {
    std::string path, message;
  } cases[] = {{missing, "\a Error: can not open file " + missing},
               {short_file, "\a Error: can not read file " + short_file}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    GSAttr a{100, 50, 130, 80, 15, 0};
    testkit::open_screen(0);
    GWindow box(&a, 15);
    const testkit::Screen plain = testkit::screen();
    DBitMap d(&a, c.path.c_str());
    // The captured output is compared whole, so the message has to appear exactly once and nothing
    // of the case before may remain.
    EXPECT_EQ(platform::headless::stdout_text(), c.message);
    EXPECT_EQ(d.File, nullptr);
    // With File null both calls have to return without reading or drawing.
    d.SetPallete();
    d.Repaint();
    EXPECT_EQ(testkit::diff(plain, testkit::screen()), "");
  }
}

}   // namespace
