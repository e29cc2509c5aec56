// SPDX-License-Identifier: GPL-2.0-or-later
// The kit's own checks: each comparison finds a single changed pixel wherever
// it lies and says where, the text check tells a drawn text from a near miss,
// scratch folders go with their owner, and the BMP bytes have their layout.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "bgi.h"
#include "platform/headless.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using testkit::Rect;
using testkit::Screen;

// Runs the test helpers against answers worked out by hand. The comparison tests change Screen
// values directly, while the capture and text tests draw with the graphics calls and read the
// headless screen back, so they begin with open_screen. The remaining tests use real files and the
// exact bytes of a tiny BMP. Case tables print through operator<<, so that SCOPED_TRACE names the
// row that failed.
struct PixelCase {
  int x, y;
};
std::ostream& operator<<(std::ostream& os, const PixelCase& c) { return os << "(" << c.x << "," << c.y << ")"; }

TEST(ScreenComparisons, FindOneChangedPixelAnywhereAndNameIt) {
  // The four corners and the middle: a loop bound that is off by one would miss a corner.
  const PixelCase cases[] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}};
  const Screen plain(2);
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    Screen changed = plain;
    changed.set(c.x, c.y, 5);
    // The changed pixel and its left neighbour; at x = 0 there is no neighbour, and the box is one
    // pixel.
    const Rect around{c.x - 1 < 0 ? 0 : c.x - 1, c.y, c.x, c.y};
    // A single pixel that is never the changed one: (0,0) gives (1,1), (639,0) gives (0,1) and
    // (320,240) gives (0,0).
    const Rect elsewhere{c.x == 0 ? 1 : 0, c.y == 0 ? 1 : 0, c.x == 0 ? 1 : 0, c.y == 0 ? 1 : 0};

    EXPECT_FALSE(changed == plain);
    EXPECT_EQ(testkit::diff(plain, plain), "");
    EXPECT_EQ(testkit::diff(plain, changed),
              "1 pixel differs, first (" + std::to_string(c.x) + "," + std::to_string(c.y) + ") 2 -> 5");
    EXPECT_EQ(testkit::count_differences(plain, changed), 1);

    // Only the one-pixel box at the left edge holds nothing but 5; the wider box also has a pixel
    // of 2.
    EXPECT_EQ(testkit::region_not(changed, around, 5).empty(), around.x == c.x) << "a second pixel in the box is 2";
    EXPECT_NE(testkit::region_not(changed, {0, 0, 639, 479}, 2), "");
    EXPECT_EQ(testkit::region_not(changed, elsewhere, 2), "");

    // Leaving out the box hides the change; leaving out some other pixel must not.
    EXPECT_EQ(testkit::outside_not(changed, around, 2), "");
    EXPECT_NE(testkit::outside_not(changed, elsewhere, 2), "");
    EXPECT_EQ(testkit::diff_outside(plain, changed, around), "");
    EXPECT_NE(testkit::diff_outside(plain, changed, elsewhere), "");
    EXPECT_NE(testkit::diff_outside(plain, changed, {0, 0, -1, -1}), "") << "an empty rectangle leaves all";
  }
}

TEST(ScreenComparisons, DiffCountsEveryPixelAndShowsTheFirstFew) {
  Screen a, b;
  // Seven changes are two more than the message lists, so the count and the list are checked
  // apart.
  for (int x = 0; x < 7; ++x) b.set(100 + x, 10, 9);
  EXPECT_EQ(testkit::diff(a, b),
            "7 pixels differ, first (100,10) 0 -> 9, (101,10) 0 -> 9, (102,10) 0 -> 9, (103,10) 0 -> 9, "
            "(104,10) 0 -> 9");
  EXPECT_EQ(testkit::count_differences(a, b), 7);
}

TEST(ScreenCapture, ReadsTheHeadlessScreenAndPutsItBack) {
  testkit::open_screen(3);
  putpixel(10, 20, 7);
  const Screen s = testkit::screen();
  EXPECT_EQ(s.at(10, 20), 7);
  EXPECT_EQ(s.at(11, 20), 3);
  EXPECT_EQ(s.at(639, 479), 3);

  testkit::paint_pattern(0, 0, 639, 479);
  const Screen pattern = testkit::screen();
  // Since 7 is odd, 16 neighbours in a row take all 16 colours once, and 640 is 40 such runs. Each
  // colour thus covers 19200 of the 307200 pixels, and 288000 differ from any one colour.
  EXPECT_EQ(testkit::count_differences(pattern, Screen(pattern.at(0, 0))), 640 * 480 - 640 * 480 / 16);
  // Clears the pattern, so that the last comparison can match only through show().
  testkit::open_screen();
  EXPECT_EQ(testkit::diff(Screen(0), testkit::screen()), "") << "a fresh screen is black";
  testkit::show(pattern);
  EXPECT_EQ(testkit::diff(pattern, testkit::screen()), "");
}

// x, y, fg and bg are what the check is told to look for. The text itself is drawn at (100,100) in
// 15 on 1 for every row, so a row that asks for anything else must fail.
struct TextCase {
  const char* what;
  int x, y, fg, bg;
  std::optional<PixelCase> flipped;   // one pixel of the box given another colour
  bool matches;
};
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.what; }

TEST(TextChecks, TellTheDrawnTextFromANearMiss) {
  // The box of "Ab" is 16 x 8, so from (100,100) its last pixel is (115,107).
  const TextCase cases[] = {
      {"as drawn", 100, 100, 15, 1, std::nullopt, true},
      {"one place to the right", 101, 100, 15, 1, std::nullopt, false},
      {"one row lower", 100, 101, 15, 1, std::nullopt, false},
      {"other ink", 100, 100, 14, 1, std::nullopt, false},
      {"other paper", 100, 100, 15, 2, std::nullopt, false},
      {"the first pixel of the box changed", 100, 100, 15, 1, PixelCase{100, 100}, false},
      {"the last pixel of the box changed", 100, 100, 15, 1, PixelCase{115, 107}, false},
  };
  // text_mask opens and closes the screen itself, so it runs before the cases open theirs.
  const testkit::TextMask mask = testkit::text_mask("Ab");
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    testkit::open_screen(1);
    setcolor(15);
    outtextxy(100, 100, "Ab");
    // Colour 4 is neither ink nor paper, so the pixel is wrong whether the glyph lights it or not.
    if (c.flipped) putpixel(c.flipped->x, c.flipped->y, 4);
    // Captured before text_at, which draws over the live screen to find the glyph pixels.
    const Screen s = testkit::screen();
    EXPECT_EQ(testkit::text_mismatch(s, c.x, c.y, mask, c.fg, c.bg).empty(), c.matches);
    EXPECT_EQ(testkit::text_at(s, "Ab", c.x, c.y, c.fg, c.bg).empty(), c.matches);
  }
  testkit::open_screen(1);
  // A text without lit pixels would match bare paper, so text_at reports it instead.
  EXPECT_EQ(testkit::text_at(testkit::screen(), "", 10, 10, 15, 1), "the text draws no pixel");
}

TEST(ScratchFolders, GoWithTheirOwnerEvenWhenMadeReadOnly) {
  std::filesystem::path kept;
  {
    // The inner scope destroys the folder before the last check looks for it.
    const testkit::ScratchFolder dir("kit");
    kept = dir.path();
    ASSERT_TRUE(std::filesystem::is_directory(kept));
    EXPECT_NE(kept.filename().string().find("tonmera-kit-"), std::string::npos);
    // The explicit length keeps the zero byte and what follows, where a bare literal would end at
    // "x".
    ASSERT_TRUE(testkit::write_file(dir / "a.bin", std::string("x\0y", 3)));
    EXPECT_EQ(testkit::read_file(dir / "a.bin"), std::string("x\0y", 3));
    // Without write permission an ordinary user cannot delete a.bin, so the destructor has to
    // restore it first.
    chmod(kept.c_str(), 0500);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(ScratchFiles, AFileNotThereReadsEmptyAndAWriteIntoNoFolderFails) {
  EXPECT_EQ(testkit::read_file(testkit::temp_path("never written")), "");
  // Opening for writing creates a file but no folders on the way to it.
  EXPECT_FALSE(testkit::write_file(testkit::temp_path("no/such/folder/x"), "x"));
  const std::string path = testkit::temp_file("twice", "first, longer");
  testkit::temp_file("twice", "second");
  EXPECT_EQ(testkit::read_file(path), "second") << "a write replaces the whole file";
}

TEST(BmpBytes, HeaderSizesPaddedRowsAndBottomRowFirst) {
  // 3 x 2 at 4 bits: rows of 2 bytes padded to 4, the bottom row first.
  const testkit::Bmp b = testkit::standard_bmp(4, 3, 2, [](int c, int t) { return 1 + c + 3 * t; });
  const std::string s = testkit::bmp_bytes(b);
  ASSERT_EQ(s.size(), 54u + 16 * 4 + 2 * 4);
  EXPECT_EQ(s.substr(0, 2), "BM");
  // The size is 54 + 64 + 8 = 126, so the low two bytes of the field are enough.
  EXPECT_EQ(static_cast<uint8_t>(s[2]) | static_cast<uint8_t>(s[3]) << 8, static_cast<int>(s.size()));
  // The bottom row 4 5 6 packs to 45 60, the top row 1 2 3 to 12 30, each with two bytes of
  // padding.
  EXPECT_EQ(s.substr(54 + 64), std::string("\x45\x60\0\0\x12\x30\0\0", 8));
  // Palette entries are stored blue, green, red, 0; colour 1 is blue.
  EXPECT_EQ(s.substr(54 + 4, 4), std::string("\xAA\0\0\0", 4));
}

}   // namespace
