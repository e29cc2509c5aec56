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

// Turns BMP files into icon records with GPicture::SaveAsIcon and checks the file's bytes, the
// pixels left on the screen and what GIcon shows from the record. Because the pixels pass through
// the screen, a record holds display colours and not the bitmap's palette numbers. The mode string
// decides whether the record replaces the file or is added to it. The pattern uses colours 0 to
// 15, so black pixels have to survive the trip as well.
testkit::Bmp Pattern(int bits, int32_t width, int32_t height) {
  return testkit::standard_bmp(bits, width, height, [](int c, int t) { return (3 * c + t) % 16; });
}

using RecordCase = testkit::BmpShape;

TEST(SaveAsIcon, WritesTheBitmapAsOneRecordOfDisplayColours) {
  const RecordCase cases[] = {{4, 16, 16}, {4, 5, 3}, {8, 8, 3}, {8, 5, 2}, {8, 1, 1}};
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c);
    const testkit::Bmp b = Pattern(c.bits, c.width, c.height);
    const std::string bmp = testkit::temp_file("record.bmp", testkit::bmp_bytes(b));
    const std::string icn = testkit::temp_path("record.icn");
    testkit::open_screen(0);
    // The box ends at 200, so the copy shown at (300, 300) does not cover the natural-size
    // drawing, which starts at (44, 64).
    GSAttr a{40, 60, 200, 200, 7, 0};
    GPicture p(&a, bmp.c_str());
    ASSERT_TRUE(p.SaveAsIcon(icn.c_str(), "wb"));
    const std::string record = testkit::read_file(icn);
    // Four bytes of width and height, then one byte a pixel with no row padding: 5 x 3 makes 19
    // bytes, although the BMP rows are padded.
    ASSERT_EQ(record.size(), 4u + static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(record, testkit::icon_record(static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), b.pixels));
    // The natural-size drawing stays, and the record shows at (300, 300).
    for (int t = 0; t < c.height; ++t)
      for (int col = 0; col < c.width; ++col) {
        const uint8_t v = b.pixels[static_cast<size_t>(t * c.width + col)];
        ASSERT_EQ(pixel(44 + col, 64 + t), v) << col << "," << t;
        ASSERT_EQ(pixel(300 + col, 300 + t), v) << col << "," << t;
      }
  }
}

TEST(SaveAsIcon, SixteenSquareFourBitMakesA260ByteFile) {
  const std::string bmp = testkit::temp_file("sixteen.bmp", testkit::bmp_bytes(Pattern(4, 16, 16)));
  const std::string icn = testkit::temp_path("sixteen.icn");
  testkit::write_file(icn, std::string(1000, 'x'));   // "wb" replaces what was there
  testkit::open_screen(0);
  // 24 pixels each way: the 16 of the picture and 4 on either side.
  GSAttr a{0, 0, 23, 23, 7, 0};
  GPicture p(&a, bmp.c_str());
  ASSERT_TRUE(p.SaveAsIcon(icn.c_str(), "wb"));
  const std::string record = testkit::read_file(icn);
  ASSERT_EQ(record.size(), 260u);
  // Width and height are 16-bit numbers, low byte first.
  EXPECT_EQ(record.substr(0, 4), std::string("\x10\x00\x10\x00", 4));
}

TEST(SaveAsIcon, AppendingAddsRecordsAfterThoseThereAndTheIconShowsThem) {
  const std::string icn = testkit::temp_path("append.icn");
  // These become records 0 and 1. Their sizes differ, 13 and 14 bytes, so record 2 is found at
  // byte 27 only if each record's own size is used to step over it.
  testkit::write_file(icn, testkit::pattern_record(3, 3) + testkit::pattern_record(2, 5));
  const testkit::Bmp first = Pattern(4, 6, 4);
  testkit::Bmp second = Pattern(8, 7, 3);
  second.palette[9] = {255, 0, 0};   // a colour the display lacks: stored as red, 4
  // Puts the changed palette entry into the top-left pixel, so the colour is sure to be used.
  second.pixels[0] = 9;
  const std::string bmp1 = testkit::temp_file("append1.bmp", testkit::bmp_bytes(first));
  const std::string bmp2 = testkit::temp_file("append2.bmp", testkit::bmp_bytes(second));
  testkit::open_screen(0);
  GSAttr a{10, 10, 100, 100, 7, 0};
  {
    // Each widget lives in its own block, so the first is gone before the second adds to the same
    // file.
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
    testkit::open_screen(9);
    // The box's second corner is left at 0, as width and height are expected to come from the
    // record.
    GSAttr ia{100, 100, 0, 0, 1, 0};
    GIcon icon(&ia, icn.c_str(), s.number);
    ASSERT_EQ(icon.Attr.width, s.bmp->width);
    ASSERT_EQ(icon.Attr.height, s.bmp->height);
    for (int t = 0; t < s.bmp->height; ++t)
      for (int c = 0; c < s.bmp->width; ++c) {
        const int index = s.bmp->pixels[static_cast<size_t>(t * s.bmp->width + c)];
        // Index 9 turns into 4 just for the second bitmap; the first keeps its standard palette,
        // where 9 stays 9.
        ASSERT_EQ(pixel(100 + c, 100 + t), index == 9 && s.bmp == &second ? 4 : index) << c << "," << t;
      }
  }
}

TEST(SaveAsIcon, RefusesWhatARecordCannotHoldAndLeavesTheFileAlone) {
  testkit::Bmp big = Pattern(4, 300, 300);      // 90,000 pixels: more than 16 bits count
  // In 16 bits this count would wrap to 0.
  testkit::Bmp widest = Pattern(4, 256, 256);   // 65,536: one too many
  testkit::Bmp negative = Pattern(4, 8, 4);
  negative.height = -4;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"300 x 300", testkit::bmp_bytes(big)},
               {"256 x 256", testkit::bmp_bytes(widest)},
               {"negative height", testkit::bmp_bytes(negative)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bmp = testkit::temp_file("refused.bmp", c.bytes);
    const std::string icn = testkit::temp_path("kept.icn");
    // Opening with "wb" empties a file at once, so for this record to survive the refusal has to
    // come before the icon file is opened.
    testkit::write_file(icn, testkit::pattern_record(2, 2));
    testkit::open_screen(0);
    GSAttr a{0, 0, 20, 20, 7, 0};
    GPicture p(&a, bmp.c_str());
    EXPECT_FALSE(p.SaveAsIcon(icn.c_str(), "wb"));
    EXPECT_EQ(testkit::read_file(icn), testkit::pattern_record(2, 2));
  }
}

TEST(SaveAsIcon, AnIconFileThatCannotBeOpenedIsReported) {
  const std::string bmp = testkit::temp_file("fine.bmp", testkit::bmp_bytes(Pattern(4, 4, 4)));
  testkit::open_screen(0);
  GSAttr a{0, 0, 20, 20, 7, 0};
  GPicture p(&a, bmp.c_str());
  // Taken after the constructor, which has already drawn the 4-bit picture at natural size. What
  // the comparison can catch is therefore mainly the copy at (300, 300).
  const testkit::Screen before = testkit::screen();
  // Mode "wb" creates a missing file but not a missing folder, so the open fails.
  EXPECT_FALSE(p.SaveAsIcon(testkit::temp_path("no/such/folder.icn").c_str(), "wb"));
  EXPECT_EQ(testkit::diff(before, testkit::screen()), "") << "nothing is drawn for a record not written";
}

}   // namespace
