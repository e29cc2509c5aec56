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

// Draws small generated bitmaps through the widget and compares the screen with the pixels that
// went into the file, or with a plain GWindow box where nothing may be drawn. The pattern repeats
// colours 1 to 15 and shifts by 5 from row to row, so a swapped or displaced row shows. Tests open
// the screen first, since the widget paints as it is constructed, and take their reference
// snapshots before or apart from that.
testkit::Bmp Pattern(int bits, int32_t width, int32_t height) {
  return testkit::StandardBmp(bits, width, height, [](int c, int t) { return (c + 5 * t) % 15 + 1; });
}

using RowCase = testkit::BmpShape;

TEST(DBitMapDrawing, NaturalSizeFromTheBoxCornerOneRowDown) {
  // Widths whose rows have 0 to 3 padding bytes; a wrong row length shifts every row after the first.
  const RowCase cases[] = {{4, 3, 2}, {4, 5, 3}, {4, 8, 3}, {4, 9, 3}, {8, 5, 3}, {8, 8, 3}, {8, 6, 4}, {8, 7, 2}};
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c);
    const testkit::Bmp b = Pattern(c.bits, c.width, c.height);
    const std::string path = testkit::TempFile("rows.bmp", testkit::BmpBytes(b));
    testkit::OpenScreen(0);
    GSAttr a{100, 50, 130, 80, 15, 0};
    // Taken before the widget exists: its box may change, anything outside it may not.
    const testkit::Screen before = testkit::ScreenNow();
    DBitMap d(&a, path.c_str());
    // Row 0 of b.pixels is the top one and lands on y = 51. The screen colour is compared with the
    // palette index itself, so the standard palette has to map 1 to 15 onto the same display
    // numbers.
    for (int t = 0; t < c.height; ++t)
      for (int col = 0; col < c.width; ++col)
        ASSERT_EQ(pixel(100 + col, 51 + t), b.pixels[static_cast<size_t>(t * c.width + col)]) << col << "," << t;
    EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), {100, 50, 130, 80}), "");
  }
}

TEST(DBitMapDrawing, ThreeByTwoAtHundredFiftyCoversItsSixPixels) {
  const std::string path = testkit::TempFile("three.bmp", testkit::BmpBytes(Pattern(4, 3, 2)));
  testkit::OpenScreen(0);
  GSAttr a{100, 50, 130, 80, 15, 0};
  DBitMap d(&a, path.c_str());
  // Kept as a copy, because the screen is opened again below for the bare box.
  const testkit::Screen drawn = testkit::ScreenNow();
  // The box under the picture, without it.
  testkit::OpenScreen(0);
  GWindow box(&a, 15);
  int changed = 0;
  for (int y = 50; y <= 80; ++y)
    for (int x = 100; x <= 130; ++x)
      if (drawn.At(x, y) != pixel(x, y)) {
        // Only x 100 to 102 and y 51 to 52 may differ. The count is merely required to be above 0,
        // as a picture pixel in the box's own colour would not register as a change.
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
    std::string bytes = testkit::BmpBytes(b);
    // Bytes 22 to 25 are the header's height field. Clearing them after the file is built leaves
    // two rows of pixel data that the header denies.
    if (height == 0) bytes[22] = bytes[23] = bytes[24] = bytes[25] = 0;
    const std::string path = testkit::TempFile("flat.bmp", bytes);
    GSAttr a{100, 50, 130, 80, 15, 0};
    testkit::OpenScreen(0);
    GWindow box(&a, 15);
    const testkit::Screen plain = testkit::ScreenNow();
    DBitMap d(&a, path.c_str());
    // The constructor and a later repaint must both leave the box plain.
    d.Repaint();
    EXPECT_EQ(testkit::Diff(plain, testkit::ScreenNow()), "");
  }
}

TEST(DBitMapColours, ColourMapIsThePictureWidgetsOne) {
  testkit::Bmp b = Pattern(8, 4, 4);
  for (int i = 0; i < 256; ++i)
    b.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>((i * 7) & 0xFF)};
  const std::string path = testkit::TempFile("map.bmp", testkit::BmpBytes(b));
  testkit::OpenScreen(0);
  // Changed before either widget is built, so that both match against the same altered table.
  setrgbpalette(3, 10, 50, 20);
  setrgbpalette(40, 60, 0, 30);
  GSAttr a{100, 50, 200, 150, 15, 0};
  DBitMap d(&a, path.c_str());
  GPicture p(&a, path.c_str());
  for (int k = 0; k < 256; ++k) ASSERT_EQ(d.ColorsMask[k], p.ColorsMask[k]) << k;
  int uses40 = 0;
  // Palette index 243 is one that lands here: 243,12,165 scales to 60,2,40, which is 12 away from
  // entry 40 and 22 from magenta at 42,0,42. A search of just 16 entries could not return 40.
  for (int k = 0; k < 256; ++k) uses40 += d.ColorsMask[k] == 40;
  EXPECT_GT(uses40, 0) << "the changed entry 40 is a candidate for an 8-bit bitmap";
}

TEST(DBitMapFailures, MissingOrShortFileIsReportedAndTheBoxStaysEmpty) {
  const std::string missing = testkit::TempPath("not-there.bmp");
  // 30 bytes open fine but end inside the 54 bytes of the two BMP headers, so the read fails
  // instead.
  const std::string short_file = testkit::TempFile("short.bmp", std::string(30, 'B'));
  const struct {
    std::string path, message;
  } cases[] = {{missing, "\a Error: can not open file " + missing},
               {short_file, "\a Error: can not read file " + short_file}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    GSAttr a{100, 50, 130, 80, 15, 0};
    testkit::OpenScreen(0);
    GWindow box(&a, 15);
    const testkit::Screen plain = testkit::ScreenNow();
    DBitMap d(&a, c.path.c_str());
    EXPECT_EQ(platform::headless::stdout_text(), c.message);
    // Also null when the file did open but was too short, so the two calls below meet the same
    // state in both cases and must draw nothing.
    EXPECT_EQ(d.File, nullptr);
    d.SetPallete();
    d.Repaint();
    EXPECT_EQ(testkit::Diff(plain, testkit::ScreenNow()), "");
  }
}

}   // namespace
