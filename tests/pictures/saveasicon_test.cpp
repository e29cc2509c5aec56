// SPDX-License-Identifier: GPL-2.0-or-later
// BMP to icon record: the bitmap drawn at natural size at (x + 4, y + 4),
// read back from the screen and written as one record; the record then shows
// at (300, 300). The icon widget reads back what was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgi.h"
#include "gicon.h"
#include "gpicture.h"
#include "platform/headless.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;

// A step right adds 3 and a step down adds 1, modulo 16, so a shifted, flipped or transposed
// picture doesn't match. Column 5 of row 1 gives 16 % 16 = 0. The values stay within the 16
// display colours.
testkit::Bmp Pattern(int bits, int32_t width, int32_t height) {
  return testkit::StandardBmp(bits, width, height, [](int c, int t) { return (3 * c + t) % 16; });
}

using RecordCase = testkit::BmpShape;

TEST(SaveAsIcon, WritesTheBitmapAsOneRecordOfDisplayColours) {
  // BMP rows are padded to four bytes. Sixteen pixels at 4 bits and eight at 8 bits fill their
  // rows exactly, while a width of 5 needs padding at either depth, which must not reach the
  // record.
  const RecordCase cases[] = {{4, 16, 16}, {4, 5, 3}, {8, 8, 3}, {8, 5, 2}, {8, 1, 1}};
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c);
    const testkit::Bmp b = Pattern(c.bits, c.width, c.height);
    const std::string bmp = testkit::TempFile("record.bmp", testkit::BmpBytes(b));
    const std::string icn = testkit::TempPath("record.icn");
    testkit::OpenScreen(0);
    GSAttr a{40, 60, 200, 200, 7, 0};
    GPicture p(&a, bmp.c_str());
    ASSERT_TRUE(p.SaveAsIcon(icn.c_str(), "wb"));
    const std::string record = testkit::ReadFile(icn);
    // Four bytes of size, then one byte for each pixel whatever the depth of the bitmap: 5 x 3
    // gives 19.
    ASSERT_EQ(record.size(), 4u + static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(record, testkit::IconRecord(static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), b.pixels));
    // The natural-size drawing stays, and the record shows at (300, 300).
    for (int t = 0; t < c.height; ++t)
      for (int col = 0; col < c.width; ++col) {
        // The pixels are indexed with the top row first. The drawing starts at 40 + 4 across and
        // 60 + 4 down, hence 44 and 64.
        const uint8_t v = b.pixels[static_cast<size_t>(t * c.width + col)];
        ASSERT_EQ(pixel(44 + col, 64 + t), v) << col << "," << t;
        ASSERT_EQ(pixel(300 + col, 300 + t), v) << col << "," << t;
      }
  }
}

TEST(SaveAsIcon, SixteenSquareFourBitMakesA260ByteFile) {
  const std::string bmp = testkit::TempFile("sixteen.bmp", testkit::BmpBytes(Pattern(4, 16, 16)));
  const std::string icn = testkit::TempPath("sixteen.icn");
  testkit::WriteFile(icn, std::string(1000, 'x'));   // "wb" replaces what was there
  testkit::OpenScreen(0);
  GSAttr a{0, 0, 23, 23, 7, 0};
  GPicture p(&a, bmp.c_str());
  ASSERT_TRUE(p.SaveAsIcon(icn.c_str(), "wb"));
  const std::string record = testkit::ReadFile(icn);
  // 4 + 16 * 16 = 260, so none of the 1000 old bytes may remain.
  ASSERT_EQ(record.size(), 260u);
  // Width and height are 16-bit numbers, low byte first. The explicit length 4 is needed because
  // the text holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(record.substr(0, 4), std::string("\x10\x00\x10\x00", 4));
}

TEST(SaveAsIcon, AppendingAddsRecordsAfterThoseThereAndTheIconShowsThem) {
  const std::string icn = testkit::TempPath("append.icn");
  // Two records of different sizes are there first. Records are numbered from 0, so the two
  // appended ones become 2 and 3.
  testkit::WriteFile(icn, testkit::PatternRecord(3, 3) + testkit::PatternRecord(2, 5));
  const testkit::Bmp first = Pattern(4, 6, 4);
  testkit::Bmp second = Pattern(8, 7, 3);
  second.palette[9] = {255, 0, 0};   // a colour the display lacks: stored as red, 4
  // The palette change affects each pixel of index 9; this puts one in the top-left corner as
  // well.
  second.pixels[0] = 9;
  const std::string bmp1 = testkit::TempFile("append1.bmp", testkit::BmpBytes(first));
  const std::string bmp2 = testkit::TempFile("append2.bmp", testkit::BmpBytes(second));
  testkit::OpenScreen(0);
  GSAttr a{10, 10, 100, 100, 7, 0};
  {
    // Each picture has a block of its own, so the first is destroyed before the second is made and
    // the second append starts from a finished file.
    GPicture p(&a, bmp1.c_str());
    ASSERT_TRUE(p.SaveAsIcon(icn.c_str(), "ab"));
  }
  {
    GPicture p(&a, bmp2.c_str());
    ASSERT_TRUE(p.SaveAsIcon(icn.c_str(), "ab"));
  }
  const struct {
    int16_t number;
    const testkit::Bmp* bmp;
  } shown[] = {{2, &first}, {3, &second}};
  for (const auto& s : shown) {
    SCOPED_TRACE(testing::Message() << "record " << s.number);
    // Opened anew for each record, so that the pixels checked below can't be left over from the
    // saving or from the previous icon.
    testkit::OpenScreen(9);
    // None of these numbers is a width or height of the two bitmaps, so the sizes checked below
    // must come from the chosen record.
    GSAttr ia{100, 100, 0, 0, 1, 0};
    GIcon icon(&ia, icn.c_str(), s.number);
    ASSERT_EQ(icon.Attr.width, s.bmp->width);
    ASSERT_EQ(icon.Attr.height, s.bmp->height);
    for (int t = 0; t < s.bmp->height; ++t)
      for (int c = 0; c < s.bmp->width; ++c) {
        const int index = s.bmp->pixels[static_cast<size_t>(t * s.bmp->width + c)];
        // Only the second bitmap has its entry 9 changed to red, so only there does index 9 show
        // as 4; in the first it stays 9.
        ASSERT_EQ(pixel(100 + c, 100 + t), index == 9 && s.bmp == &second ? 4 : index) << c << "," << t;
      }
  }
}

TEST(SaveAsIcon, RefusesWhatARecordCannotHoldAndLeavesTheFileAlone) {
  testkit::Bmp big = Pattern(4, 300, 300);      // 90,000 pixels: more than 16 bits count
  testkit::Bmp widest = Pattern(4, 256, 256);   // 65,536: one too many
  testkit::Bmp negative = Pattern(4, 8, 4);
  // Changed after the pixels are made, so the bitmap still carries all 8 x 4 of them and only the
  // stated height is negative.
  negative.height = -4;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"300 x 300", testkit::BmpBytes(big)},
               {"256 x 256", testkit::BmpBytes(widest)},
               {"negative height", testkit::BmpBytes(negative)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bmp = testkit::TempFile("refused.bmp", c.bytes);
    const std::string icn = testkit::TempPath("kept.icn");
    // A small valid record stands in the file first. Opening with "wb" would empty it, so the
    // bitmap has to be refused before the icon file is opened.
    testkit::WriteFile(icn, testkit::PatternRecord(2, 2));
    testkit::OpenScreen(0);
    GSAttr a{0, 0, 20, 20, 7, 0};
    GPicture p(&a, bmp.c_str());
    EXPECT_FALSE(p.SaveAsIcon(icn.c_str(), "wb"));
    EXPECT_EQ(testkit::ReadFile(icn), testkit::PatternRecord(2, 2));
  }
}

TEST(SaveAsIcon, AnIconFileThatCannotBeOpenedIsReported) {
  // The bitmap itself is good, so the only thing that can fail is opening the icon file.
  const std::string bmp = testkit::TempFile("fine.bmp", testkit::BmpBytes(Pattern(4, 4, 4)));
  testkit::OpenScreen(0);
  GSAttr a{0, 0, 20, 20, 7, 0};
  GPicture p(&a, bmp.c_str());
  // Taken after the picture is constructed, so only what SaveAsIcon draws would count as a
  // difference.
  const testkit::Screen before = testkit::ScreenNow();
  EXPECT_FALSE(p.SaveAsIcon(testkit::TempPath("no/such/folder.icn").c_str(), "wb"));
  EXPECT_EQ(testkit::Diff(before, testkit::ScreenNow()), "") << "nothing is drawn for a record not written";
}

}   // namespace
