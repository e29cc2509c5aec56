// SPDX-License-Identifier: GPL-2.0-or-later
// The icon widget: which record it loads, how it fits the caller's record,
// its bare, framed and pressed looks, and the files it refuses.
#include "gicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bgi.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;
using testkit::Rect;

// Three records of different sizes; record k's pixels are the pattern plus k.
std::string ThreeRecordFile() {
  // With 4 header bytes and one byte a pixel, the records start at bytes 0, 16 and 34. Reaching
  // the third therefore needs two correct skips, of 16 and 18 bytes.
  std::string f;
  const int16_t sizes[3][2] = {{4, 3}, {7, 2}, {5, 6}};
  for (int k = 0; k < 3; ++k) {
    std::vector<uint8_t> p;
    // Row by row from the top, left to right within a row. Adding k shifts every colour, so the
    // right pixels from the wrong record cannot match.
    for (int r = 0; r < sizes[k][1]; ++r)
      for (int c = 0; c < sizes[k][0]; ++c) p.push_back(static_cast<uint8_t>((testkit::PatternPixel(c, r) + k) % 16));
    f += testkit::IconRecord(sizes[k][0], sizes[k][1], p);
  }
  return f;
}

// Width and height repeat what ThreeRecordFile gives the expected record. The sizes differ from
// one another, so they too reveal which record was loaded.
struct LoadCase {
  int16_t number;
  int record;   // the record expected on the screen
  int16_t width, height;
};
// SCOPED_TRACE streams its argument, so each case type in these tests needs such an operator.
std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << "number " << c.number; }

TEST(GIconLoad, NumberSelectsTheRecordAndBelowZeroMeansTheFirst) {
  const std::string path = testkit::TempFile("three.icn", ThreeRecordFile());
  const LoadCase cases[] = {{0, 0, 4, 3}, {-1, 0, 4, 3}, {-300, 0, 4, 3}, {1, 1, 7, 2}, {2, 2, 5, 6}};
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c);
    // A fresh screen for each case, so that pixels left by the icon before cannot satisfy the
    // checks.
    testkit::OpenScreen(9);
    GSAttr a{30, 40, 55, 445, 1, 0};
    GIcon icon(&a, path.c_str(), c.number);
    EXPECT_EQ(icon.Attr.width, c.width);
    EXPECT_EQ(icon.Attr.height, c.height);
    // Colour 1 in the caller's record makes the icon bare, so the picture starts exactly at the
    // record's x and y, with no inset for a frame.
    for (int r = 0; r < c.height; ++r)
      for (int col = 0; col < c.width; ++col)
        ASSERT_EQ(pixel(30 + col, 40 + r), (testkit::PatternPixel(col, r) + c.record) % 16) << col << "," << r;
  }
}

struct FitCase {
  GSAttr given;
  int16_t x1, y1;
};
std::ostream& operator<<(std::ostream& os, const FitCase& c) {
  return os << "record (" << c.given.x << "," << c.given.y << ")-(" << c.given.x1 << "," << c.given.y1 << ") colour "
            << c.given.color;
}

// The fitted corner is the record's x and y plus the picture's size plus 4: 20 + 10 + 4 = 34 and
// 440 + 6 + 4 = 450. A bare icon gets the same 4 as a framed one, and the caller's x1 and y1 have
// no influence.
TEST(GIconLoad, RecordIsFittedToThePictureWhateverItHeld) {
  const std::string path = testkit::TempFile("fit.icn", testkit::PatternRecord(10, 6));
  const FitCase cases[] = {
      {{20, 440, 55, 445, 1, 3}, 34, 450},      // the placeholders of the play panel
      {{100, 100, 300, 300, 7, 0}, 114, 110},   // framed, larger than the picture
      {{200, 50, -7, -7, 1, 0}, 214, 60},       // nonsense corners
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c);
    testkit::OpenScreen(0);
    // The constructor writes the fitted corner into the record it is given, so each case works on
    // a copy and keeps the original for comparison.
    GSAttr a = c.given;
    // The last argument picks the record in the file, not the number field of the caller's record:
    // the first case has 3 there, though the file holds a single record.
    GIcon icon(&a, path.c_str(), 0);
    EXPECT_EQ(a.x1, c.x1);
    EXPECT_EQ(a.y1, c.y1);
    // Fitting moves just the lower right corner; the position and the number must come through
    // unchanged.
    EXPECT_EQ(a.x, c.given.x);
    EXPECT_EQ(a.y, c.given.y);
    EXPECT_EQ(a.number, c.given.number);
    // The base part knows the record too, so that the hit tests can take an icon.
    EXPECT_EQ(icon.Attributes, &a);
    EXPECT_EQ(icon.locked, 0);
  }
}

// A record of width or height 0 holds no pixels: it draws nothing, is still
// fitted, and the record after it is read from the right place.
TEST(GIconLoad, EmptyPictureDrawsNothingButIsFitted) {
  // The two empty records are headers of 4 bytes each, so the third starts at byte 8. The sizes 0
  // x 5 and 7 x 0 test each dimension being zero by itself.
  const std::string path = testkit::TempFile(
      "empty.icn", testkit::IconRecord(0, 5, {}) + testkit::IconRecord(7, 0, {}) + testkit::PatternRecord(3, 2));
  for (int16_t number : {0, 1}) {
    SCOPED_TRACE(number);
    testkit::OpenScreen(5);
    const testkit::Screen before = testkit::ScreenNow();
    GSAttr a{50, 60, 0, 0, 1, 0};
    GIcon icon(&a, path.c_str(), number);
    // The non-zero dimension still counts: 50 + 0 + 4 = 54 and 60 + 5 + 4 = 69 for record 0, 50 +
    // 7 + 4 = 61 and 60 + 0 + 4 = 64 for record 1.
    EXPECT_EQ(a.x1, number == 0 ? 54 : 61);
    EXPECT_EQ(a.y1, number == 0 ? 69 : 64);
    // Rectangles include both corners, so one ending at -1 contains no pixel and the whole screen
    // is compared.
    EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), {0, 0, -1, -1}), "");
  }
  testkit::OpenScreen(5);
  GSAttr a{50, 60, 0, 0, 1, 0};
  GIcon third(&a, path.c_str(), 2);
  // The picture's corner is colour 0 on a background of 5, so this fails if nothing was drawn.
  EXPECT_EQ(pixel(50, 60), testkit::PatternPixel(0, 0));
  EXPECT_EQ(a.x1, 57);
}

TEST(GIconLooks, BareIconDrawsEveryPixelIncludingBlackAndNothingElse) {
  // The record holds colour 0 at its top-left.
  const std::string path = testkit::TempFile("bare.icn", testkit::PatternRecord(10, 6));
  // The background must not be 0: if black pixels were treated as transparent, colour 5 would show
  // through and the loop below would fail.
  testkit::OpenScreen(5);
  const testkit::Screen before = testkit::ScreenNow();
  GSAttr a{50, 60, 0, 0, 1, 0};
  GIcon icon(&a, path.c_str(), 0);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 10; ++c) ASSERT_EQ(pixel(50 + c, 60 + r), testkit::PatternPixel(c, r)) << c << "," << r;
  // The rectangle is the 10 x 6 picture itself, not the fitted one to (64,70), so the extra 4
  // columns and rows must keep the background.
  EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), {50, 60, 59, 65}), "");
}

// One expected colour along a line or over a region.
struct LineCase {
  Rect r;
  int color;
  const char* what;
};

// Across the fitted box, column 100 is ring 0, 101 is ring 1, 102 to 111 are the picture, 112 is
// light grey, 113 is ring 1 and 114 is ring 0. The rows follow the same plan from 100 to 110.
TEST(GIconLooks, FramedIconSitsInALightGreyBoxInsideTheRaisedRings) {
  const std::string path = testkit::TempFile("framed.icn", testkit::PatternRecord(10, 6));
  testkit::OpenScreen(0);
  // Larger than the picture: the box is first painted over this rectangle.
  GSAttr a{100, 100, 160, 160, 4, 0};
  GIcon icon(&a, path.c_str(), 0);
  ASSERT_EQ(a.x1, 114);
  ASSERT_EQ(a.y1, 110);
  // The two rings push the picture 2 pixels right and down from the record's position.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 10; ++c) ASSERT_EQ(pixel(102 + c, 102 + r), testkit::PatternPixel(c, r)) << c << "," << r;
  // The ranges also fix who owns the shared corners: the top and left lines run their full length,
  // so (114,100) and (100,110) are light grey, and the bottom and right lines start one pixel
  // later.
  const LineCase regions[] = {
      {{100, 100, 114, 100}, 7, "ring 0 top"},
      {{100, 100, 100, 110}, 7, "ring 0 left"},
      {{101, 110, 114, 110}, 0, "ring 0 bottom"},
      {{114, 101, 114, 110}, 0, "ring 0 right"},
      {{101, 101, 113, 101}, 15, "ring 1 top"},
      {{101, 101, 101, 109}, 15, "ring 1 left"},
      {{102, 109, 113, 109}, 8, "ring 1 bottom"},
      {{113, 102, 113, 109}, 8, "ring 1 right"},
      {{112, 102, 112, 108}, 7, "light grey column right of the picture"},
      {{102, 108, 112, 108}, 7, "light grey row below the picture"},
      {{120, 104, 156, 156}, 4, "the first box, beyond the fitted one, keeps the record's colour"},
      {{161, 100, 200, 160}, 0, "nothing beyond the caller's rectangle"},
  };
  const testkit::Screen shown = testkit::ScreenNow();
  for (const auto& reg : regions) EXPECT_EQ(testkit::RegionNot(shown, reg.r, reg.color), "") << reg.what;
}

// 0x1C gives 12, 0xFF gives 15, 0x80 gives 0 and 0x7A gives 10. The background of 5 differs from
// all four results, so an undrawn pixel shows up, even where black is expected.
TEST(GIconLooks, ColourNumbersAboveFifteenShowTheirLowFourBits) {
  const std::string path = testkit::TempFile("high.icn", testkit::IconRecord(4, 1, {0x1C, 0xFF, 0x80, 0x7A}));
  testkit::OpenScreen(5);
  GSAttr a{10, 10, 0, 0, 1, 0};
  GIcon icon(&a, path.c_str(), 0);
  EXPECT_EQ(pixel(10, 10), 12);
  EXPECT_EQ(pixel(11, 10), 15);
  EXPECT_EQ(pixel(12, 10), 0);
  EXPECT_EQ(pixel(13, 10), 10);
}

TEST(GIconLooks, PressedLookSinksTheOuterRingsAndRestoreRaisesThem) {
  const std::string path = testkit::TempFile("press.icn", testkit::PatternRecord(10, 6));
  testkit::OpenScreen(0);
  GSAttr a{100, 100, 0, 0, 7, 0};
  GIcon icon(&a, path.c_str(), 0);
  // Taken before the press, as the reference both for what the press may touch and for the exact
  // return to the raised look.
  const testkit::Screen raised = testkit::ScreenNow();
  icon.ClickButton();
  // Pressing exchanges light and shadow on the same lines: the outer top and left go from 7 to 0
  // and the inner ones from 15 to 8, while the outer right and bottom go from 0 to 7 and the inner
  // ones from 8 to 15.
  const LineCase lines[] = {
      {{100, 100, 114, 100}, 0, "top, black"},           {{100, 100, 100, 110}, 0, "left, black"},
      {{101, 101, 113, 101}, 8, "inner top, dark grey"}, {{101, 101, 101, 109}, 8, "inner left, dark grey"},
      {{114, 101, 114, 110}, 7, "right, light grey"},    {{101, 110, 114, 110}, 7, "bottom, light grey"},
      {{113, 102, 113, 109}, 15, "inner right, white"},  {{102, 109, 113, 109}, 15, "inner bottom, white"},
  };
  const testkit::Screen shown = testkit::ScreenNow();
  for (const LineCase& l : lines) EXPECT_EQ(testkit::RegionNot(shown, l.r, l.color), "") << l.what;
  // The current drawing colour is state shared with later drawing calls; after a press it is the
  // white of the inner lines.
  EXPECT_EQ(getcolor(), 15);
  EXPECT_EQ(testkit::DiffOutside(raised, testkit::ScreenNow(), {100, 100, 114, 110}), "");
  icon.RestoreButton();
  // The whole screen is compared, so restoring must bring back the rings and leave no trace of the
  // press on the picture.
  EXPECT_EQ(testkit::Diff(raised, testkit::ScreenNow()), "");
}

// Pressing draws its lines along the fitted rectangle even for a bare icon, and there they cross
// the picture. Restoring brings back the picture but no rings, so whatever lies outside its 10 x 6
// pixels stays on the screen.
TEST(GIconLooks, BareIconRestoredCoversOnlyThePartsOfTheLinesOnThePicture) {
  const std::string path = testkit::TempFile("pressbare.icn", testkit::PatternRecord(10, 6));
  testkit::OpenScreen(9);
  GSAttr a{50, 50, 0, 0, 1, 0};   // fitted to (50,50)-(64,60)
  GIcon icon(&a, path.c_str(), 0);
  icon.ClickButton();
  icon.RestoreButton();
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 10; ++c) ASSERT_EQ(pixel(50 + c, 50 + r), testkit::PatternPixel(c, r)) << c << "," << r;
  // The picture covers columns 50 to 59 and rows 50 to 55. Of the top line, columns 60 to 64 are
  // left, and of the left line, rows 56 to 60; the right lines lie wholly beyond it and keep their
  // full length.
  const LineCase left[] = {
      {{60, 50, 64, 50}, 0, "black top line beyond the picture"},
      {{50, 56, 50, 60}, 0, "black left line below the picture"},
      {{64, 51, 64, 60}, 7, "light grey right line"},
      {{63, 52, 63, 59}, 15, "white inner right line"},
  };
  const testkit::Screen shown = testkit::ScreenNow();
  for (const LineCase& l : left) EXPECT_EQ(testkit::RegionNot(shown, l.r, l.color), "") << l.what;
}

TEST(GIconLoad, TwoIconsOfOneFileHoldTheirOwnPictures) {
  const std::string path = testkit::TempFile("two.icn", ThreeRecordFile());
  testkit::OpenScreen(9);
  GSAttr a{10, 10, 0, 0, 1, 0};
  GSAttr b{10, 30, 0, 0, 1, 0};
  GIcon first(&a, path.c_str(), 0);
  GIcon third(&b, path.c_str(), 2);
  // Each icon needs a buffer of its own; with a shared one the second load would replace the first
  // picture.
  ASSERT_NE(first.image, third.image);
  std::remove(path.c_str());   // repainting never goes back to the file
  testkit::OpenScreen(9);
  // Repaint takes the position from the caller's record at the time of the call, so moving the
  // record moves the icon. The caller must therefore keep the record alive as long as the icon is
  // used.
  a.x = b.x = 300;
  first.Repaint();
  third.Repaint();
  EXPECT_EQ(pixel(301, 10), testkit::PatternPixel(1, 0));
  EXPECT_EQ(pixel(301, 30), (testkit::PatternPixel(1, 0) + 2) % 16);
  // Column 4 of row 5 is the last pixel of the 5 x 6 record, so the picture was kept to its end.
  EXPECT_EQ(pixel(304, 35), (testkit::PatternPixel(4, 5) + 2) % 16);
  EXPECT_EQ(pixel(304, 12), 9);   // the first record is 4 wide and 3 high
}

struct RefusalCase {
  const char* what;
  std::string bytes;   // the file; no file at all when `missing`
  int16_t number;
  // The complete text expected on standard output, with {} in the place of the file's path.
  std::string message;
  bool missing = false;
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.what; }

TEST(GIconRefusal, FilesItCannotUseEndTheProgramInTextModeWithAMessage) {
  // 10 + 8 = 18 bytes, so a third record would start at byte 18. Ending exactly there means that
  // the record does not exist; ending later but too early means that it is cut short.
  const std::string two = testkit::PatternRecord(3, 2) + testkit::PatternRecord(2, 2);
  // Records that are skipped are checked as well, and the message names the record at fault, not
  // the one asked for. The size bound applies to the product: 300 x 300 is 90,000, and 3 x 21846
  // is 65,538, which would wrap to 2 in 16 bits.
  const RefusalCase cases[] = {
      {"missing file", "", 0, "\a File not found {}\n", true},
      {"empty file", "", 0, "\a Bad icon file {}: it has no record 0, it ends after 0 records\n"},
      {"two records, the third asked for", two, 2,
       "\a Bad icon file {}: it has no record 2, it ends after 2 records\n"},
      {"header cut short", two + std::string("\x05\x00", 2), 2, "\a Bad icon file {}: record 2 is cut short\n"},
      {"pixels cut short", testkit::PatternRecord(3, 2).substr(0, 8), 0,
       "\a Bad icon file {}: record 0 is cut short\n"},
      {"a skipped record cut short", testkit::PatternRecord(3, 2).substr(0, 9), 1,
       "\a Bad icon file {}: record 0 is cut short\n"},
      {"negative width", testkit::IconRecord(-3, 5, {}), 0,
       "\a Bad icon file {}: record 0 has an impossible size of -3 x 5\n"},
      {"negative height", two + testkit::IconRecord(4, -2, {1, 2, 3, 4}), 2,
       "\a Bad icon file {}: record 2 has an impossible size of 4 x -2\n"},
      {"more than 65,535 pixels", testkit::IconRecord(300, 300, std::vector<uint8_t>(1000, 1)), 0,
       "\a Bad icon file {}: record 0 has an impossible size of 300 x 300\n"},
      {"more than 65,535 pixels in a long shape",
       testkit::IconRecord(1, 32767, std::vector<uint8_t>(32767, 1)) + testkit::IconRecord(3, 21846, {}), 1,
       "\a Bad icon file {}: record 1 has an impossible size of 3 x 21846\n"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c);
    const std::string path = testkit::TempPath("refused.icn");
    // All cases share one path, so an earlier file has to go before the case that needs it
    // missing.
    std::remove(path.c_str());
    if (!c.missing) testkit::WriteFile(path, c.bytes);
    testkit::OpenScreen(9);
    GSAttr a{20, 440, 55, 445, 1, 0};
    // Stays -1 if the constructor returns normally, which the check for 1 then reports.
    int code = -1;
    // In this harness the program's exit arrives as an exception, so the test can go on and look
    // at what the exit left behind.
    try {
      GIcon icon(&a, path.c_str(), c.number);
    } catch (const dos::ProgramExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(platform::headless::graphics_active());
    // The whole output is compared after the path is filled in, so an extra line would fail too.
    // Each message must contain {}, or replace would throw.
    std::string expected = c.message;
    expected.replace(expected.find("{}"), 2, path);
    EXPECT_EQ(platform::headless::stdout_text(), expected);
  }
}

// Any shape the format holds is a record: wider or taller than the screen,
// or empty and long. What lies beyond the screen is cut; the visible part is
// the picture's, and nothing else on the screen changes.
struct LargeCase {
  int16_t width, height;
  int16_t x, y;
  int16_t color;    // 1 bare, else framed
  int16_t x1, y1;   // the fitted corner
};
std::ostream& operator<<(std::ostream& os, const LargeCase& c) {
  return os << c.width << " x " << c.height << " at (" << c.x << "," << c.y << ")"
            << (c.color == 1 ? " bare" : " framed");
}

// The fitted corner is x + width + 4 and y + height + 4, held at INT16_MAX: 20 + 700 + 4 = 724,
// but 40 + 32767 + 4 = 32811 does not fit and becomes 32767.
TEST(GIconLarge, EveryShapeWithinTheRecordBoundLoadsAndIsCutAtTheScreenEdge) {
  const LargeCase cases[] = {
      {700, 10, 20, 30, 1, 724, 44},         {700, 10, 20, 30, 7, 724, 44},
      {1, 600, 5, 100, 1, 10, 704},          {0, 1000, 40, 40, 1, 44, 1044},
      {0, 32767, 40, 40, 7, 44, INT16_MAX},  {32767, 2, 600, 470, 1, INT16_MAX, 476},
      {2, 32767, 630, 2, 1, 636, INT16_MAX}, {640, 102, 0, 0, 1, 644, 106},
  };
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c);
    const std::string path = testkit::TempFile("large.icn", testkit::PatternRecord(c.width, c.height));
    testkit::OpenScreen(9);
    const testkit::Screen before = testkit::ScreenNow();
    // Passing the fitted corner as the caller's keeps that first box within the rectangle checked
    // at the end.
    GSAttr a{c.x, c.y, c.x1, c.y1, c.color, 0};   // a framed box is painted over this first
    GIcon icon(&a, path.c_str(), 0);
    EXPECT_EQ(icon.Attr.width, c.width);
    EXPECT_EQ(icon.Attr.height, c.height);
    EXPECT_EQ(a.x1, c.x1);
    EXPECT_EQ(a.y1, c.y1);
    const int inset = c.color == 1 ? 0 : 2;
    const int left = c.x + inset, top = c.y + inset;
    // The last visible column and row. At x = 20 a width of 700 gives min(720, 640) - 1 = 639. A
    // width of 0 gives a right edge one less than the left, so the loops do not run and the
    // rectangle below is empty.
    const int right = std::min(left + c.width, testkit::kWidth) - 1;
    const int bottom = std::min(top + c.height, testkit::kHeight) - 1;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        ASSERT_EQ(pixel(x, y), testkit::PatternPixel(x - left, y - top)) << x << "," << y;
    if (c.color == 1) {
      // A bare icon, empty ones included, draws its pixels and nothing else.
      EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), {left, top, right, bottom}), "");
    } else {
      const Rect fitted{c.x, c.y, std::min<int>(a.x1, 639), std::min<int>(a.y1, 479)};
      EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), fitted), "");
    }
  }
}

TEST(GIconRefusal, LargestPossibleRecordLoads) {
  // 255 x 257 = 65,535 pixels: the most a record can hold.
  const std::string path = testkit::TempFile("largest.icn", testkit::PatternRecord(255, 257));
  testkit::OpenScreen(9);
  GSAttr a{0, 0, 0, 0, 1, 0};
  GIcon icon(&a, path.c_str(), 0);
  EXPECT_EQ(a.x1, 259);
  EXPECT_EQ(a.y1, 261);
  // The very last pixel of the record, still on the screen, shows that the full 65,535 were read
  // and drawn.
  EXPECT_EQ(pixel(254, 256), testkit::PatternPixel(254, 256));
}

}   // namespace
