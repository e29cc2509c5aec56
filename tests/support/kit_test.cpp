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

// Tests the test helpers themselves, so that a check which passes everything would be caught. The
// screen comparisons run on Screen values changed in memory, while the capture and text tests draw
// on the headless screen and read it back with ScreenNow. Those tests call OpenScreen before
// drawing, since the screen is shared state. The remaining tests cover scratch folders, whole-file
// reads and writes, and the exact bytes of a small BMP. Tables of cases print through operator<<,
// which names the failing case in the trace.
struct PixelCase {
  int x, y;
};
std::ostream& operator<<(std::ostream& os, const PixelCase& c) { return os << "(" << c.x << "," << c.y << ")"; }

TEST(ScreenComparisons, FindOneChangedPixelAnywhereAndNameIt) {
  const PixelCase cases[] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}};
  const Screen plain(2);
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    Screen changed = plain;
    changed.Set(c.x, c.y, 5);
    // Corners are inclusive. The box holds the changed pixel and its left neighbour, as {638, 0,
    // 639, 0} for (639, 0); at x = 0 there is no neighbour, so the box is the changed pixel alone.
    const Rect around{c.x - 1 < 0 ? 0 : c.x - 1, c.y, c.x, c.y};
    // A single pixel that differs from the changed one in both coordinates: (1, 1) for (0, 0), and
    // (0, 1) for (639, 0).
    const Rect elsewhere{c.x == 0 ? 1 : 0, c.y == 0 ? 1 : 0, c.x == 0 ? 1 : 0, c.y == 0 ? 1 : 0};

    EXPECT_FALSE(changed == plain);
    EXPECT_EQ(testkit::Diff(plain, plain), "");
    EXPECT_EQ(testkit::Diff(plain, changed),
              "1 pixel differs, first (" + std::to_string(c.x) + "," + std::to_string(c.y) + ") 2 -> 5");
    EXPECT_EQ(testkit::CountDifferences(plain, changed), 1);

    // Passes as all 5 only when the box is one pixel wide, which is the case at x = 0.
    EXPECT_EQ(testkit::RegionNot(changed, around, 5).empty(), around.x == c.x) << "a second pixel in the box is 2";
    EXPECT_NE(testkit::RegionNot(changed, {0, 0, 639, 479}, 2), "");
    EXPECT_EQ(testkit::RegionNot(changed, elsewhere, 2), "");

    EXPECT_EQ(testkit::OutsideNot(changed, around, 2), "");
    EXPECT_NE(testkit::OutsideNot(changed, elsewhere, 2), "");
    EXPECT_EQ(testkit::DiffOutside(plain, changed, around), "");
    EXPECT_NE(testkit::DiffOutside(plain, changed, elsewhere), "");
    EXPECT_NE(testkit::DiffOutside(plain, changed, {0, 0, -1, -1}), "") << "an empty rectangle leaves all";
  }
}

TEST(ScreenComparisons, DiffCountsEveryPixelAndShowsTheFirstFew) {
  Screen a, b;
  for (int x = 0; x < 7; ++x) b.Set(100 + x, 10, 9);
  // Seven pixels differ but five are listed: the count must go on after the list stops.
  EXPECT_EQ(testkit::Diff(a, b),
            "7 pixels differ, first (100,10) 0 -> 9, (101,10) 0 -> 9, (102,10) 0 -> 9, (103,10) 0 -> 9, "
            "(104,10) 0 -> 9");
  EXPECT_EQ(testkit::CountDifferences(a, b), 7);
}

TEST(ScreenCapture, ReadsTheHeadlessScreenAndPutsItBack) {
  testkit::OpenScreen(3);
  putpixel(10, 20, 7);
  const Screen s = testkit::ScreenNow();
  EXPECT_EQ(s.At(10, 20), 7);
  EXPECT_EQ(s.At(11, 20), 3);
  EXPECT_EQ(s.At(639, 479), 3);

  testkit::PaintPattern(0, 0, 639, 479);
  const Screen pattern = testkit::ScreenNow();
  // One pixel in 16 has the colour of (0, 0), so a plain screen of that colour differs in 307200 -
  // 19200 = 288000 places.
  EXPECT_EQ(testkit::CountDifferences(pattern, Screen(pattern.At(0, 0))), 640 * 480 - 640 * 480 / 16);
  // Clears the pattern first, so that finding it again below can only be the work of Show.
  testkit::OpenScreen();
  EXPECT_EQ(testkit::Diff(Screen(0), testkit::ScreenNow()), "") << "a fresh screen is black";
  testkit::Show(pattern);
  EXPECT_EQ(testkit::Diff(pattern, testkit::ScreenNow()), "");
}

// The position and colours are what the check is asked to find; what gets drawn stays the same in
// each case, apart from the flipped pixel.
struct TextCase {
  const char* what;
  int x, y, fg, bg;
  std::optional<PixelCase> flipped;   // one pixel of the box given another colour
  bool matches;
};
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.what; }

TEST(TextChecks, TellTheDrawnTextFromANearMiss) {
  const TextCase cases[] = {
      {"as drawn", 100, 100, 15, 1, std::nullopt, true},
      {"one place to the right", 101, 100, 15, 1, std::nullopt, false},
      {"one row lower", 100, 101, 15, 1, std::nullopt, false},
      {"other ink", 100, 100, 14, 1, std::nullopt, false},
      {"other paper", 100, 100, 15, 2, std::nullopt, false},
      {"the first pixel of the box changed", 100, 100, 15, 1, PixelCase{100, 100}, false},
      {"the last pixel of the box changed", 100, 100, 15, 1, PixelCase{115, 107}, false},
  };
  // "Ab" fills a box 16 pixels wide and 8 high, so from (100, 100) its last pixel is (115, 107).
  const testkit::TextMask mask = testkit::TextMaskOf("Ab");
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    testkit::OpenScreen(1);
    setcolor(15);
    outtextxy(100, 100, "Ab");
    // Colour 4 is neither the ink nor the paper drawn here, so the flip shows whichever of the two
    // the pixel held.
    if (c.flipped) putpixel(c.flipped->x, c.flipped->y, 4);
    const Screen s = testkit::ScreenNow();
    EXPECT_EQ(testkit::TextMismatch(s, c.x, c.y, mask, c.fg, c.bg).empty(), c.matches);
    EXPECT_EQ(testkit::TextAt(s, "Ab", c.x, c.y, c.fg, c.bg).empty(), c.matches);
  }
  testkit::OpenScreen(1);
  // Blank text would match any plain paper, so it has to be reported instead of passing.
  EXPECT_EQ(testkit::TextAt(testkit::ScreenNow(), "", 10, 10, 15, 1), "the text draws no pixel");
}

TEST(ScratchFolders, GoWithTheirOwnerEvenWhenMadeReadOnly) {
  std::filesystem::path kept;
  {
    const testkit::ScratchFolder dir("kit");
    kept = dir.Path();
    ASSERT_TRUE(std::filesystem::is_directory(kept));
    EXPECT_NE(kept.filename().string().find("tonmera-kit-"), std::string::npos);
    ASSERT_TRUE(testkit::WriteFile(dir / "a.bin", std::string("x\0y", 3)));
    EXPECT_EQ(testkit::ReadFile(dir / "a.bin"), std::string("x\0y", 3));
    // Without write permission an ordinary user cannot delete a.bin, so the destructor has to
    // restore it first.
    chmod(kept.c_str(), 0500);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(ScratchFiles, AFileNotThereReadsEmptyAndAWriteIntoNoFolderFails) {
  EXPECT_EQ(testkit::ReadFile(testkit::TempPath("never written")), "");
  EXPECT_FALSE(testkit::WriteFile(testkit::TempPath("no/such/folder/x"), "x"));
  // The first text is the longer one, so bytes left over from it would show.
  const std::string path = testkit::TempFile("twice", "first, longer");
  testkit::TempFile("twice", "second");
  EXPECT_EQ(testkit::ReadFile(path), "second") << "a write replaces the whole file";
}

TEST(BmpBytes, HeaderSizesPaddedRowsAndBottomRowFirst) {
  // 3 x 2 at 4 bits: rows of 2 bytes padded to 4, the bottom row first.
  const testkit::Bmp b = testkit::StandardBmp(4, 3, 2, [](int c, int t) { return 1 + c + 3 * t; });
  const std::string s = testkit::BmpBytes(b);
  ASSERT_EQ(s.size(), 54u + 16 * 4 + 2 * 4);
  EXPECT_EQ(s.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(s[2]) | static_cast<uint8_t>(s[3]) << 8, static_cast<int>(s.size()));
  // Two pixels share a byte, the left one in the high half: 4 5 6 gives 45 60, with the unused
  // half zero, then two bytes of padding.
  EXPECT_EQ(s.substr(54 + 64), std::string("\x45\x60\0\0\x12\x30\0\0", 8));
  // Palette entries are stored blue, green, red, 0; colour 1 is blue.
  EXPECT_EQ(s.substr(54 + 4, 4), std::string("\xAA\0\0\0", 4));
}

}   // namespace
