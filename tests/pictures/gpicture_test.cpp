// SPDX-License-Identifier: GPL-2.0-or-later
// The BMP picture widget: the colour map, 8-bit pictures scaled into the
// box, 4-bit ones at natural size, the red cross of a missing file, and what
// it shows for bitmaps it cannot draw or files that are cut short or lie.
#include "gpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "bgi.h"
#include "dbitmap.h"
#include "platform/headless.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;

// Colours 1..14: never the white of the box, so that a pixel left undrawn shows.
int PatternColour(int c, int t) { return (c + 2 * t) % 14 + 1; }
testkit::Bmp Pattern(int bits, int32_t width, int32_t height) {
  return testkit::StandardBmp(bits, width, height, PatternColour);
}

// The screen with only the widget's box painted on it.
testkit::Screen PlainBox(GSAttr a, int background) {
  testkit::OpenScreen(background);
  GWindow box(&a, 15);
  return testkit::ScreenNow();
}

TEST(GPictureColours, PaletteIsMatchedToTheDisplayColours) {
  testkit::Bmp b = Pattern(4, 2, 1);
  b.palette[0] = {255, 0, 0};       // 63,0,0: nearest is red (4), not light red (12)
  b.palette[1] = {128, 128, 128};   // 31,31,31: dark grey
  b.palette[2] = {85, 255, 85};     // light green exactly
  b.palette[3] = {255, 255, 255};
  const std::string path = testkit::TempFile("colours.bmp", testkit::BmpBytes(b));
  testkit::OpenScreen(0);
  GSAttr a{10, 10, 60, 60, 15, 0};
  GPicture p(&a, path.c_str());
  EXPECT_EQ(p.have, 1);
  const int16_t expected[4] = {4, 8, 10, 15};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.ColorsMask[k], expected[k]) << "palette index " << k;
  for (int k = 16; k < 256; ++k) ASSERT_EQ(p.ColorsMask[k], k) << "entries past the palette keep their identity";
}

// The same bitmap with a longer information header (as image programs write
// them today: 108 or 124 bytes): the palette follows the header, wherever it
// ends. Both picture widgets must match the same colours as for the classic
// 40-byte header.
std::string WithHeaderOf(const std::string& classic, int32_t header_size) {
  std::string bytes = classic;
  const int32_t extra = header_size - 40;
  bytes.insert(54, std::string(static_cast<size_t>(extra), '\x55'));
  auto get32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)])} << (8 * i);
    return static_cast<int32_t>(v);
  };
  auto put32 = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(2, static_cast<int32_t>(bytes.size()));
  put32(10, get32(10) + extra);
  put32(14, header_size);
  return bytes;
}

TEST(GPictureColours, ThePaletteFollowsAHeaderOfAnyLength) {
  for (int bits : {4, 8}) {
    testkit::Bmp b = Pattern(bits, 6, 3);
    // Colours away from the display's, each nearest to a different one.
    b.palette[1] = {250, 5, 5};
    b.palette[2] = {5, 5, 160};
    b.palette[3] = {80, 250, 90};
    const std::string classic = testkit::BmpBytes(b);
    testkit::OpenScreen(0);
    GSAttr ca{10, 10, 60, 60, 15, 0};
    GPicture reference(&ca, testkit::TempFile("classic.bmp", classic).c_str());
    ASSERT_EQ(reference.ColorsMask[1], 4);
    ASSERT_EQ(reference.ColorsMask[2], 1);
    ASSERT_EQ(reference.ColorsMask[3], 10);
    for (int32_t header : {40, 52, 56, 108, 124}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, header of " << header << " bytes");
      const std::string path = testkit::TempFile("header.bmp", WithHeaderOf(classic, header));
      testkit::OpenScreen(0);
      GSAttr a{10, 10, 60, 60, 15, 0};
      GPicture p(&a, path.c_str());
      DBitMap d(&a, path.c_str());
      for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(p.ColorsMask[k], reference.ColorsMask[k]) << "GPicture, palette index " << k;
        ASSERT_EQ(d.ColorsMask[k], reference.ColorsMask[k]) << "DBitMap, palette index " << k;
      }
      // And the pixels come from bfOffs, after the palette.
      for (int t = 0; t < 3; ++t)
        for (int c = 0; c < 6; ++c)
          ASSERT_EQ(pixel(10 + c, 11 + t), reference.ColorsMask[b.pixels[static_cast<size_t>(t * 6 + c)]])
              << c << "," << t;
    }
  }
}

TEST(GPictureDrawing, EightBitPictureIsScaledWithOneFactorIntoTheBox) {
  const std::string path = testkit::TempFile("scaled.bmp", testkit::BmpBytes(Pattern(8, 100, 50)));
  testkit::OpenScreen(0);
  GSAttr a{100, 100, 304, 304, 15, 0};   // 200 / 100 and 200 / 50: the factor is 2
  GPicture p(&a, path.c_str());
  for (int t = 0; t < 50; ++t)
    for (int c = 0; c < 100; ++c)   // the pixel of a block no neighbour overlaps
      ASSERT_EQ(pixel(103 + 2 * c, 103 + 2 * t), PatternColour(c, t)) << c << "," << t;
  EXPECT_EQ(pixel(302, 202), PatternColour(99, 49)) << "the last block ends on (x + 202, y + 102)";
  EXPECT_EQ(pixel(102, 102), PatternColour(0, 0));
  EXPECT_EQ(testkit::RegionNot(testkit::ScreenNow(), {104, 203, 300, 300}, 15), "") << "below the picture the box stays";
}

TEST(GPictureDrawing, FourBitPictureIsDrawnAtNaturalSizeAndNotCut) {
  const std::string path = testkit::TempFile("natural.bmp", testkit::BmpBytes(Pattern(4, 30, 7)));
  testkit::OpenScreen(0);
  GSAttr a{200, 100, 220, 110, 15, 0};   // smaller than the picture
  GPicture p(&a, path.c_str());
  for (int t = 0; t < 7; ++t)
    for (int c = 0; c < 30; ++c) ASSERT_EQ(pixel(204 + c, 104 + t), PatternColour(c, t)) << c << "," << t;
  EXPECT_EQ(pixel(234, 104), 0) << "nothing right of the picture";
}

TEST(GPictureDrawing, RepaintDrawsTheSamePictureFromTheFileAgain) {
  const std::string path = testkit::TempFile("again.bmp", testkit::BmpBytes(Pattern(8, 10, 10)));
  testkit::OpenScreen(0);
  GSAttr a{50, 50, 100, 100, 15, 0};
  GPicture p(&a, path.c_str());
  const testkit::Screen built = testkit::ScreenNow();
  setfillstyle(SOLID_FILL, 15);
  bar(54, 54, 96, 96);
  p.Repaint();
  EXPECT_EQ(testkit::Diff(built, testkit::ScreenNow()), "");
}

TEST(GPictureDrawing, MissingFileShowsARedCrossOverTheBox) {
  testkit::OpenScreen(0);
  GSAttr a{100, 100, 160, 160, 15, 0};
  GPicture p(&a, testkit::TempPath("no-such.bmp").c_str());
  EXPECT_EQ(p.have, 0);
  for (int k = 0; k <= 52; ++k) {
    ASSERT_EQ(pixel(104 + k, 104 + k), 4) << k;
    ASSERT_EQ(pixel(156 - k, 104 + k), 4) << k;
  }
  EXPECT_EQ(pixel(130, 110), 15);
  // Its other operations have nothing to work on.
  const testkit::Screen cross = testkit::ScreenNow();
  p.SetPallete();
  p.Repaint();
  EXPECT_EQ(testkit::Diff(cross, testkit::ScreenNow()), "");
  EXPECT_FALSE(p.SaveAsIcon(testkit::TempPath("never.icn").c_str(), "wb"));
  EXPECT_EQ(testkit::ReadFile(testkit::TempPath("never.icn")), "");
}

// Bitmaps the widget cannot draw, and files that are cut short or lie about
// their sizes: never a read past the end, never a hang.
struct BadCase {
  const char* what;
  std::string bytes;
  enum { Cross, Box, BottomHalf } shows;
};
std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.what; }

std::string WithField(std::string bytes, int offset, int32_t value, int size = 4) {
  std::string field;
  for (int i = 0; i < size; ++i) field += static_cast<char>((value >> (8 * i)) & 0xFF);
  // Written in place: GCC 12 takes replace() for an overlapping copy (-Wrestrict).
  const auto at = static_cast<size_t>(offset);
  if (bytes.size() < at + field.size()) bytes.resize(at + field.size());
  std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

TEST(GPictureBadFiles, EachShowsTheBoxTheCrossOrWhatTheFileHolds) {
  const std::string four = testkit::BmpBytes(Pattern(4, 8, 4));   // rows of 4 bytes
  const std::string eight = testkit::BmpBytes(Pattern(8, 8, 4));
  testkit::Bmp negative = Pattern(4, 8, 4);
  negative.height = -4;
  testkit::Bmp compressed = Pattern(8, 8, 4);
  compressed.compression = 1;
  const BadCase cases[] = {
      {"shorter than its headers", four.substr(0, 40), BadCase::Cross},
      {"empty file", "", BadCase::Cross},
      {"pixels cut after two rows", four.substr(0, four.size() - 8), BadCase::BottomHalf},
      {"negative height: rows stored top first", testkit::BmpBytes(negative), BadCase::Box},
      {"compressed", testkit::BmpBytes(compressed), BadCase::Box},
      {"24 bits per pixel", WithField(four, 28, 24, 2), BadCase::Box},
      {"1 bit per pixel", WithField(four, 28, 1, 2), BadCase::Box},
      {"width 0", WithField(eight, 18, 0), BadCase::Box},
      {"height 0", WithField(eight, 22, 0), BadCase::Box},
      {"negative width", WithField(four, 18, -8), BadCase::Box},
      {"pixel data past the end", WithField(four, 10, 1 << 20), BadCase::Box},
      {"negative pixel offset", WithField(four, 10, -100), BadCase::Box},
      {"huge height, pixel data past the end", WithField(WithField(four, 22, 0x7FFFFFFF), 10, 5000), BadCase::Box},
      {"huge width and height, 8-bit, no pixels",
       WithField(WithField(eight.substr(0, 54 + 1024), 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), BadCase::Box},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c);
    const std::string path = testkit::TempFile("bad.bmp", c.bytes);
    GSAttr a{100, 100, 160, 160, 15, 0};
    const testkit::Screen box = PlainBox(a, 0);
    testkit::OpenScreen(0);
    {
      GPicture p(&a, path.c_str());
      EXPECT_EQ(p.have, c.shows == BadCase::Cross ? 0 : 1);
      p.Repaint();   // and again: the same
    }
    switch (c.shows) {
      case BadCase::Cross:
        EXPECT_EQ(pixel(104, 104), 4);
        EXPECT_EQ(pixel(156, 104), 4);
        break;
      case BadCase::Box: EXPECT_EQ(testkit::Diff(box, testkit::ScreenNow()), ""); break;
      case BadCase::BottomHalf:
        for (int t = 0; t < 4; ++t)
          for (int col = 0; col < 8; ++col)
            ASSERT_EQ(pixel(104 + col, 104 + t), t >= 2 ? PatternColour(col, t) : 15) << col << "," << t;
        break;
    }
  }
}

TEST(GPictureBadFiles, HugeSizesWithSomePixelsDrawOnlyWhatTheFileHolds) {
  // 8-bit, 2^31 - 1 square: scaled to almost nothing, every block falls on
  // one pixel at the box's bottom-left (the first row read is the bottom
  // one); 120 bytes are there, then the file ends.
  std::string bytes = testkit::BmpBytes(Pattern(8, 10, 10));
  bytes = WithField(WithField(bytes, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF);
  const std::string path = testkit::TempFile("huge.bmp", bytes);
  GSAttr a{100, 100, 160, 160, 15, 0};
  const testkit::Screen box = PlainBox(a, 0);
  testkit::OpenScreen(0);
  GPicture p(&a, path.c_str());
  EXPECT_EQ(testkit::DiffOutside(box, testkit::ScreenNow(), {102, 158, 102, 158}), "");
  EXPECT_EQ(pixel(102, 158), 0) << "the last byte of the file, a row's padding, is the last block drawn";
}

// A box narrower or lower than its 4-pixel frame has no room for the picture:
// nothing is drawn, whatever size the bitmap claims (a huge claimed size once
// made the block offsets overflow their integers).
struct TinyBoxCase {
  GSAttr box;
  int32_t width, height;   // written into the header; 0 keeps the bitmap's 10
};
std::ostream& operator<<(std::ostream& os, const TinyBoxCase& c) {
  return os << "box (" << c.box.x << "," << c.box.y << ")-(" << c.box.x1 << "," << c.box.y1 << "), claimed " << c.width
            << " x " << c.height;
}

TEST(GPictureBadFiles, ABoxWithNoRoomInsideItsFrameDrawsNothing) {
  const std::string bytes = testkit::BmpBytes(Pattern(8, 10, 10));
  const TinyBoxCase cases[] = {
      {{100, 100, 103, 160, 15, 0}, 0, 0},
      {{100, 100, 160, 103, 15, 0}, 0, 0},
      {{100, 100, 103, 160, 15, 0}, 1, 0x7FFFFFFF},   // the scale is -1: row offsets far below INT_MIN
      {{100, 100, 160, 101, 15, 0}, 0x7FFFFFFF, 1},
      {{100, 100, 101, 101, 15, 0}, 0x7FFFFFFF, 0x7FFFFFFF},
      {{100, 100, 100, 160, 15, 0}, 1, 0x7FFFFFFF},
      {{100, 100, 40, 40, 15, 0}, 1, 0x7FFFFFFF},
      {{100, 100, 103, 103, 15, 0}, 1 << 24, 1 << 24},
  };
  for (const TinyBoxCase& c : cases) {
    SCOPED_TRACE(c);
    std::string file = bytes;
    if (c.width != 0) file = WithField(file, 18, c.width);
    if (c.height != 0) file = WithField(file, 22, c.height);
    const std::string path = testkit::TempFile("tiny.bmp", file);
    GSAttr a = c.box;
    const testkit::Screen box = PlainBox(a, 0);
    testkit::OpenScreen(0);
    GPicture p(&a, path.c_str());
    ASSERT_EQ(p.have, 1);
    p.Repaint();
    EXPECT_EQ(testkit::Diff(box, testkit::ScreenNow()), "");
  }
}

}   // namespace
