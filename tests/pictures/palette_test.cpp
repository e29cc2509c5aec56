// SPDX-License-Identifier: GPL-2.0-or-later
// Palette files: 256 entries of 8-bit red, green, blue into the colour table.
#include "palette.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bgi.h"
#include "platform/headless.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Byte i is (i * 37 + 11) & 0xFF, so the file starts 11, 48, 85. As 37 is odd, no value repeats
// within 256 bytes, and an entry read from the wrong place shows up.
std::string Ramp(size_t bytes) {
  std::string s;
  for (size_t i = 0; i < bytes; ++i) s += static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}
// Works out entry i from Ramp's formula instead of reading the file, so the two formulas must
// change together. Entry 0 comes from 11, 48, 85 and is 2, 12, 21 after the shift.
Rgb RampEntry(int i) {
  const auto v = [](size_t k) { return static_cast<uint8_t>(((k * 37 + 11) & 0xFF) >> 2); };
  return {v(3 * i), v(3 * i + 1), v(3 * i + 2)};
}

TEST(LoadPalette, KeepsTheTopSixBitsOfEachByte) {
  const std::string path = testkit::TempPath("first.pal");
  // 3 + 765 bytes make exactly 256 entries. Shifted right by two, 0xFF gives 63, 0x80 gives 32 and
  // 0x03 gives 0.
  testkit::WriteFile(path, std::string("\xFF\x80\x03", 3) + std::string(765, '\0'));
  testkit::OpenScreen(0);
  EXPECT_TRUE(LoadPalette(path.c_str()));
  EXPECT_EQ(platform::headless::palette_entry(0), (Rgb{63, 32, 0}));
  EXPECT_EQ(platform::headless::palette_entry(255), (Rgb{0, 0, 0}));
}

struct LengthCase {
  size_t bytes;
  int entries_set;   // from entry 0; the rest keep their colours
};
std::ostream& operator<<(std::ostream& os, const LengthCase& c) { return os << c.bytes << " bytes"; }

TEST(LoadPalette, SetsTheEntriesTheFileHoldsInFull) {
  // 767 bytes leave entry 255 one byte short, so it must stay as it was; 31 bytes are ten entries
  // and a stray byte; the 32 bytes past 768 are ignored.
  const LengthCase cases[] = {{768, 256}, {800, 256}, {767, 255}, {30, 10}, {31, 10}, {2, 0}, {0, 0}};
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c);
    const std::string path = testkit::TempPath("length.pal");
    testkit::WriteFile(path, Ramp(c.bytes));
    testkit::OpenScreen(0);
    std::array<Rgb, 256> before;
    // Taken after the screen opens and before the load, so it holds the colours that a short file
    // must leave in place.
    for (int i = 0; i < 256; ++i) before[static_cast<size_t>(i)] = platform::headless::palette_entry(i);
    // A short or even an empty file still counts as loaded.
    EXPECT_TRUE(LoadPalette(path.c_str()));
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(platform::headless::palette_entry(i), i < c.entries_set ? RampEntry(i) : before[static_cast<size_t>(i)])
          << "entry " << i;
  }
}

TEST(LoadPalette, MissingFileClosesGraphicsAndSaysSo) {
  const std::string path = testkit::TempPath("no.pal");
  testkit::OpenScreen(0);
  // Gives entry 5 a known colour, to show below that the failed load closes graphics without
  // touching the palette.
  setrgbpalette(5, 1, 2, 3);
  EXPECT_FALSE(LoadPalette(path.c_str()));
  EXPECT_FALSE(platform::headless::graphics_active());
  EXPECT_EQ(platform::headless::stdout_text(), "Can't open file " + path);
  EXPECT_EQ(platform::headless::palette_entry(5), (Rgb{1, 2, 3}));
}

}   // namespace
