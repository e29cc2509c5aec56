// SPDX-License-Identifier: GPL-2.0-or-later
// The program's data files as built: every record of icons.dat loads, the
// clock and the playing picture fit where the screen shows them, and the
// pointer of mouse.dat has its hot spot at the tip and reads on every
// background of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bgi.h"
#include "cp866.h"
#include "gdecwindow.h"
#include "gicon.h"
#include "ginput.h"
#include "mouse.h"
#include "platform/headless.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;

const std::string kIcons = TONMERA_DATA_DIR "/icons.dat";
const std::string kPointers = TONMERA_DATA_DIR "/mouse.dat";

TEST(IconsDat, EveryRecordLoadsAndFitsItsPicture) {
  for (int16_t n = 0; n <= 5; ++n) {
    SCOPED_TRACE(testing::Message() << "record " << n);
    testkit::OpenScreen(9);
    GSAttr a{100, 100, 0, 0, 1, 0};
    GIcon icon(&a, kIcons.c_str(), n);
    EXPECT_GT(icon.Attr.width, 0);
    EXPECT_GT(icon.Attr.height, 0);
    EXPECT_EQ(a.x1, 100 + icon.Attr.width + 4);
    EXPECT_EQ(a.y1, 100 + icon.Attr.height + 4);
    // Drawn on light grey panels: the picture's own edge is light grey, so it
    // shows no seam there.
    for (int c = 0; c < icon.Attr.width; ++c) {
      ASSERT_EQ(pixel(100 + c, 100), 7) << "top edge, column " << c;
      ASSERT_EQ(pixel(100 + c, 100 + icon.Attr.height - 1), 7) << "bottom edge, column " << c;
    }
    for (int r = 0; r < icon.Attr.height; ++r) {
      ASSERT_EQ(pixel(100, 100 + r), 7) << "left edge, row " << r;
      ASSERT_EQ(pixel(100 + icon.Attr.width - 1, 100 + r), 7) << "right edge, row " << r;
    }
    // A picture, not a blank.
    std::set<int> colours;
    for (int i = 0; i < icon.Attr.width * icon.Attr.height; ++i) colours.insert(icon.image[i]);
    EXPECT_GE(colours.size(), 2u);
  }
}

TEST(IconsDat, ClockSitsInThePlayPanelLeftOfTheLengthField) {
  testkit::OpenScreen(0);
  GSAttr panel_attr{10, 400, 350, 470, 15, 0};
  GWindow panel(&panel_attr, 1);
  setfillstyle(SOLID_FILL, 7);
  bar(12, 402, 348, 468);
  char text[8] = "400";
  GSAttr delay_attr{40, 440, 130, 460, 1, 0};
  GInput delay(&delay_attr, text, 4);
  const testkit::Screen before = testkit::ScreenNow();

  GSAttr clock_attr{20, 440, 55, 445, 1, 0};
  GIcon clock(&clock_attr, kIcons.c_str(), 2);
  const testkit::Rect picture{20, 440, clock_attr.x1 - 5, clock_attr.y1 - 5};
  EXPECT_LE(picture.x1, 39) << "the field starts at column 40";
  EXPECT_LE(picture.y1, 468) << "the panel's light grey ends at row 468";
  EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), picture), "");
}

TEST(IconsDat, PlayingPictureFitsTheClientAreaOfTheNotePlayingWindow) {
  testkit::OpenScreen(0);
  GSAttr window_attr{100, 100, 250, 180, 7, 0};
  GDecWindow window(&window_attr, "Проигрывание"_cp866, 1);
  const testkit::Screen before = testkit::ScreenNow();
  GSAttr icon_attr{105, 130, 205, 205, 1, 0};
  GIcon icon(&icon_attr, kIcons.c_str(), 5);
  const testkit::Rect picture{105, 130, icon_attr.x1 - 5, icon_attr.y1 - 5};
  EXPECT_LE(picture.x1, 245) << "the frame's inner rings start at column 246";
  EXPECT_LE(picture.y1, 176) << "the frame's inner rings start at row 177";
  EXPECT_EQ(testkit::DiffOutside(before, testkit::ScreenNow(), picture), "");
}

// The note pattern of the wallpaper, dark grey on black.
void Wallpaper() {
  const char pattern[8] = {0x00, 0x10, 0x18, 0x14, 0x14, 0x30, 0x60, 0x00};
  setfillpattern(pattern, 8);
  bar(0, 0, 639, 479);
}

struct Background {
  const char* name;
  int fill;                 // -1: the wallpaper
  std::vector<int> shows;   // the colours the background is made of
};
std::ostream& operator<<(std::ostream& os, const Background& b) { return os << b.name; }

TEST(MouseDat, ArrowHasItsHotSpotAtTheTipAndReadsOnEveryBackground) {
  const Background backgrounds[] = {
      {"light grey panel", 7, {7}},
      {"white panel", 15, {15}},
      {"blue title bar", 1, {1}},
      {"wallpaper", -1, {0, 8}},
  };
  for (const Background& bg : backgrounds) {
    SCOPED_TRACE(bg);
    testkit::OpenScreen(bg.fill < 0 ? 0 : bg.fill);
    if (bg.fill < 0) Wallpaper();
    Mouse m;
    m.SetCursor(kPointers.c_str(), 0);
    const int w = m.MWAH->width, h = m.MWAH->height;
    EXPECT_EQ(m.MWAH->seg_x, 0);
    EXPECT_EQ(m.MWAH->seg_y, 0);
    EXPECT_LE(w, 12);
    EXPECT_LE(h, 17);
    ASSERT_NE(m.MouseIcon[0], 0) << "the tip itself is drawn";

    m.mousex = m.px = 203;   // the pattern's phase differs from the origin's
    m.mousey = m.py = 101;
    m.ShowMouse();
    ASSERT_EQ(pixel(203, 101), m.MouseIcon[0]) << "the tip lies on the pointer position";
    // The silhouette's edge and its inside, as drawn on the screen.
    auto opaque = [&](int c, int r) { return c >= 0 && r >= 0 && c < w && r < h && m.MouseIcon[r * w + c] != 0; };
    // The edge: pixels beside a transparent one; the body: pixels with no
    // transparent pixel among their eight neighbours.
    bool edge_reads = true, inside_reads = true;
    int inside = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        if (!opaque(c, r)) continue;
        const bool on_edge = !opaque(c - 1, r) || !opaque(c + 1, r) || !opaque(c, r - 1) || !opaque(c, r + 1);
        bool in_body = true;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) in_body &= opaque(c + dc, r + dr);
        const int shown = pixel(203 + c, 101 + r);
        const bool stands_out = std::find(bg.shows.begin(), bg.shows.end(), shown) == bg.shows.end();
        if (on_edge) edge_reads &= stands_out;
        if (in_body) {
          inside_reads &= stands_out;
          ++inside;
        }
      }
    EXPECT_GT(inside, 20) << "a body, not a bare outline";
    EXPECT_TRUE(edge_reads || inside_reads) << "neither the outline nor the body stands out";
  }
}

}   // namespace
