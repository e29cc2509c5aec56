// SPDX-License-Identifier: GPL-2.0-or-later
// The nearest-colour rule: city-block distance on 6-bit components against
// the first N entries of the display's colour table, read through the DAC
// ports, the lowest number winning a tie.
#include "bmp.h"

#include <gtest/gtest.h>

#include <vector>

#include "bgi.h"
#include "platform/headless.h"
#include "ports.h"
#include "support/screen.h"

namespace {

// Checks the nearest-colour search and the two arithmetic helpers beside it, which scale
// components and size rows. A matching case opens the screen anew, lays its own entries over the
// standard table and then searches, so the order matters: changes made before OpenScreen would not
// count. The port test records one search and compares every access with the palette the headless
// display holds.
struct Entry {
  int index, r, g, b;
};
struct MatchCase {
  const char* what;
  std::vector<Entry> display;   // changes to the standard colour table
  int r, g, b;                  // the colour looked for, 6-bit
  int candidates;
  int16_t expected;
};
std::ostream& operator<<(std::ostream& os, const MatchCase& c) { return os << c.what; }

TEST(NearestColor, SmallestCityBlockDistanceLowestNumberOnATie) {
  // Worked distances: grey 31 is 3 * 10 = 30 from dark grey at 21 and 3 * 11 = 33 from light grey
  // at 42, so 8 wins; 12,10,10 is 2 away from both entry 3 and entry 5.
  const MatchCase cases[] = {
      {"exact match of light blue and of no lower colour", {}, 21, 21, 63, 16, 9},
      {"exact match of black", {}, 0, 0, 0, 16, 0},
      {"nearest, not exact: 31 grey is nearer dark grey", {}, 31, 31, 31, 16, 8},
      {"two entries identical to the colour: the lower", {{2, 21, 21, 63}}, 21, 21, 63, 16, 2},
      {"equally far from 3 and 5: 3",
       {{0, 63, 63, 63}, {1, 63, 63, 63}, {2, 63, 63, 63}, {3, 10, 10, 10}, {4, 63, 63, 63}, {5, 14, 10, 10}},
       12,
       10,
       10,
       16,
       3},
      {"a changed table is the one matched", {{7, 5, 6, 7}}, 5, 6, 7, 16, 7},
      {"an entry past the candidates is not looked at", {{20, 1, 2, 3}}, 1, 2, 3, 16, 0},
      {"256 candidates reach it", {{20, 1, 2, 3}}, 1, 2, 3, 256, 20},
      {"entries from 16 up copy 0..15 and lose ties to them", {}, 63, 63, 63, 256, 15},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c);
    testkit::OpenScreen(0);
    for (const Entry& e : c.display) setrgbpalette(e.index, e.r, e.g, e.b);
    EXPECT_EQ(bmp::NearestColor(c.r, c.g, c.b, c.candidates), c.expected);
  }
}

TEST(NearestColor, ReadsEachCandidateThroughTheDacPorts) {
  testkit::OpenScreen(0);
  platform::headless::trace_ports(true);
  // Emptied after OpenScreen, so that the trace holds the search's accesses alone.
  platform::headless::clear_port_trace();
  bmp::NearestColor(42, 42, 42, 16);
  platform::headless::trace_ports(false);
  const auto& trace = platform::headless::port_trace();
  // Five accesses an entry: mask, index, then red, green and blue. The size is asserted because
  // the loop indexes the trace by it.
  ASSERT_EQ(trace.size(), 16u * 5);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const auto* a = &trace[static_cast<size_t>(i) * 5];
    EXPECT_TRUE(a[0].write && a[0].port == dos::kDacPixelMask && a[0].value == 0xFF);
    EXPECT_TRUE(a[1].write && a[1].port == dos::kDacReadIndex && a[1].value == i);
    const auto expected = platform::headless::palette_entry(i);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FALSE(a[2 + k].write);
      EXPECT_EQ(a[2 + k].port, dos::kDacData);
      EXPECT_EQ(a[2 + k].value, expected[static_cast<size_t>(k)]);
    }
  }
}

TEST(NearestColor, EightBitComponentsScaleTo63Truncating) {
  // 128 * 63 / 255 is 31.6 and gives 31; 4 stays just below 1 and gives 0.
  const int cases[][2] = {{0, 0}, {4, 0}, {5, 1}, {128, 31}, {170, 42}, {254, 62}, {255, 63}};
  for (const auto& c : cases) EXPECT_EQ(bmp::Scale8to6(c[0]), c[1]) << c[0];
}

TEST(RowBytes, RowsArePaddedToWholeWords) {
  // A word here is 4 bytes: 9 pixels at 4 bits need 5 bytes and take 8.
  const int cases[][3] = {{5, 8, 8}, {8, 8, 8}, {9, 8, 12}, {5, 4, 4}, {8, 4, 4}, {9, 4, 8}, {1, 4, 4}, {0, 8, 0}};
  for (const auto& c : cases) EXPECT_EQ(bmp::RowBytes(c[0], c[1]), c[2]) << c[0] << " pixels at " << c[1] << " bits";
}

}   // namespace
