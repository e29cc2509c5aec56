// SPDX-License-Identifier: GPL-2.0-or-later
// The menu: its panel, the rows of entries and separators, the highlight bar
// and the pointer-driven Goto.
#include "gmenu.h"

#include <gtest/gtest.h>

#include <string>

#include "bgi.h"
#include "platform/headless.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;
using testkit::Diff;
using testkit::Screen;
using testkit::ScreenNow;

// Builds menus in fixed rectangles, fills them with entries and checks the pixels together with
// the selected number and the entry count. The expected picture is drawn by hand, made by another
// menu, or captured before the step under test, and is then compared with the screen. A test that
// draws its reference first must clear the screen before it builds the real menu. PrintSelected
// and Goto work on the same selection, and a new highlight first undoes the old one, so the order
// of calls within a test matters.
constexpr int kBody = 7;
constexpr int kText = 0;

// A menu at (100, 100)-(300, 300): with the 8-pixel font entry i's text is at
// (108, 108 + 13i) and its bar covers (103, 103 + 13i)-(296, 117 + 13i).
class MenuTest : public testkit::ScreenTest {
 protected:
  GSAttr rect_{100, 100, 300, 300, kBody, 0};

  // A bar is 15 rows high, from BarTop(i) to BarTop(i) + 14, but entries are only 13 rows apart.
  // Neighbouring bars therefore share two rows: bar 0 covers 103 to 117 and bar 1 starts at 116.
  static int BarTop(int i) { return 103 + 13 * i; }
};

TEST_F(MenuTest, PanelIsARaisedEdgeAroundAFlatFace) {
  GMenu menu(&rect_, kText);
  EXPECT_EQ(pixel(100, 100), 7);
  EXPECT_EQ(pixel(101, 101), 15);
  EXPECT_EQ(pixel(300, 300), 0);
  EXPECT_EQ(pixel(299, 299), 8);
  for (int y = 102; y <= 298; ++y)
    for (int x = 102; x <= 298; ++x) ASSERT_EQ(pixel(x, y), kBody) << "at (" << x << ", " << y << ")";
  EXPECT_EQ(menu.GetSelected(), -1);
  EXPECT_EQ(menu.GetNumber(), 0);
}

TEST_F(MenuTest, EntryRowGeometry) {
  {
    // This menu supplies just the empty panel, and the labels go over it by hand. The snapshot
    // follows the end of the block, so it relies on the destructor leaving the picture alone.
    GMenu menu(&rect_, kText);
    setcolor(kText);
    outtextxy(108, 108, "One");
    outtextxy(108, 121, "Two");
    outtextxy(108, 134, "Three");
  }
  const Screen expected = ScreenNow();
  testkit::OpenScreen();
  GMenu menu(&rect_, kText);
  menu.AddToMenu("One");
  menu.AddToMenu("Two");
  menu.AddToMenu("Three");
  EXPECT_EQ(menu.GetNumber(), 3);
  EXPECT_EQ(Diff(expected, ScreenNow()), "");
}

TEST_F(MenuTest, SeparatorIsAnEngravedLine) {
  GMenu menu(&rect_, kText);
  menu.AddToMenu("One");
  const Screen before = ScreenNow();
  menu.AddToMenu(MenuSeparator);
  const Screen after = ScreenNow();
  for (int x = 103; x <= 297; ++x) {
    EXPECT_EQ(pixel(x, 125), 8) << x;
    EXPECT_EQ(pixel(x, 126), 15) << x;
  }
  // The loop covers 195 columns in two rows, so a count of 390 leaves no room for a change
  // anywhere else.
  EXPECT_EQ(testkit::CountDifferences(before, after), 2 * (297 - 103 + 1));
}

TEST_F(MenuTest, SeparatorMarkerIsExactBytes) {
  const unsigned char bytes[] = {0xDB, 0xD9, 0xC4, 0x7A, 0x91, 0x24, 0x3C, 0x3E, 0x3F,
                                 0x44, 0x7B, 0x41, 0x58, 0x43, 0x20, 0x45, 0x57, 0};
  EXPECT_STREQ(MenuSeparator, reinterpret_cast<const char*>(bytes));
  // A text that only resembles it is an entry.
  GMenu menu(&rect_, kText);
  const Screen before = ScreenNow();
  menu.AddToMenu("\xDB\xD9\xC4zC$<>?D{AXC EW");   // Latin C where the marker has Cyrillic
  EXPECT_NE(pixel(103, 125), 8);
  EXPECT_NE(Diff(before, ScreenNow()), "");
}

TEST_F(MenuTest, HighlightRecoloursTheBar) {
  GMenu menu(&rect_, kText);
  for (const char* name : {"One", "Two", "Three", "Four"}) menu.AddToMenu(name);
  // Colour 4 is neither body nor text, so this pixel reaches the last branch of the scan below,
  // where the bar must leave it unchanged.
  putpixel(150, BarTop(2) + 1, 4);   // another colour inside the bar
  const Screen before = ScreenNow();
  menu.PrintSelected(2);
  EXPECT_EQ(menu.GetSelected(), 2);
  const Screen after = ScreenNow();
  int text_pixels = 0;
  // The old colour decides the new one: inside the bar 7 becomes 1, 0 becomes 15 and other colours
  // stay. Scanning the whole screen also catches a bar that is a pixel too large; for entry 2 it
  // spans rows 103 + 26 = 129 to 143.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int was = before.At(x, y), now = after.At(x, y);
      const bool in_bar = x >= 103 && x <= 296 && y >= 129 && y <= 143;
      if (!in_bar) {
        ASSERT_EQ(now, was) << "outside the bar at (" << x << ", " << y << ")";
      } else if (was == kBody) {
        ASSERT_EQ(now, 1) << "body pixel at (" << x << ", " << y << ")";
      } else if (was == kText) {
        ASSERT_EQ(now, 15) << "text pixel at (" << x << ", " << y << ")";
        ++text_pixels;
      } else {
        ASSERT_EQ(now, was) << "other colour at (" << x << ", " << y << ")";
      }
    }
  EXPECT_GT(text_pixels, 0);
  EXPECT_EQ(pixel(150, BarTop(2) + 1), 4);
}

// With text colour 1 the two recolouring steps meet. The body goes from 7 to 1 and can then no
// longer be told from the text, so the step from 1 to 15 takes the whole bar. A single lookup on
// the old colours would leave the body at 1 and fail here.
TEST_F(MenuTest, BlueTextHighlightsAllWhite) {
  GMenu menu(&rect_, 1);
  menu.AddToMenu("One");
  menu.PrintSelected(0);
  for (int y = 103; y <= 117; ++y)
    for (int x = 103; x <= 296; ++x) ASSERT_EQ(pixel(x, y), 15) << "at (" << x << ", " << y << ")";
}

// The reference menu has had only row 3 highlighted. The second menu passes through row 1 first,
// so the pictures match only if moving on restores row 1 completely.
TEST_F(MenuTest, NextHighlightPutsThePreviousRowBack) {
  GSAttr same = rect_;
  {
    GMenu fresh(&same, kText);
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) fresh.AddToMenu(name);
    fresh.PrintSelected(3);
  }
  const Screen only_three = ScreenNow();
  testkit::OpenScreen();
  GMenu menu(&rect_, kText);
  for (const char* name : {"One", "Two", "Three", "Four", "Five"}) menu.AddToMenu(name);
  menu.PrintSelected(1);
  menu.PrintSelected(3);
  EXPECT_EQ(menu.GetSelected(), 3);
  EXPECT_EQ(Diff(only_three, ScreenNow()), "");
}

// Requests for a separator or for no entry remove the bar and leave nothing
// highlighted.
struct NoEntryCase {
  const char* name;
  int16_t number;
};

std::ostream& operator<<(std::ostream& out, const NoEntryCase& c) { return out << c.name << " (" << c.number << ")"; }

class MenuNoEntry : public MenuTest, public ::testing::WithParamInterface<NoEntryCase> {};

TEST_P(MenuNoEntry, RemovesTheBar) {
  GMenu menu(&rect_, kText);
  menu.AddToMenu("One");
  menu.AddToMenu(MenuSeparator);
  menu.AddToMenu("Three");
  const Screen plain = ScreenNow();
  menu.PrintSelected(2);
  ASSERT_NE(Diff(plain, ScreenNow()), "");
  menu.PrintSelected(GetParam().number);
  EXPECT_EQ(menu.GetSelected(), -1);
  EXPECT_EQ(Diff(plain, ScreenNow()), "");
  // With nothing highlighted the next request puts nothing back.
  menu.PrintSelected(GetParam().number);
  EXPECT_EQ(Diff(plain, ScreenNow()), "");
}

// Slot 1 holds the separator, so only 0 and 2 can be highlighted. Number 3 equals the entry count
// and tests the upper bound exactly.
INSTANTIATE_TEST_SUITE_P(Table, MenuNoEntry,
                         ::testing::Values(NoEntryCase{"separator", 1}, NoEntryCase{"none", -1},
                                           NoEntryCase{"one past the last", 3}, NoEntryCase{"far past", 32000},
                                           NoEntryCase{"far below", -32000}));

TEST_F(MenuTest, RepaintShowsNoBarButKeepsTheSelection) {
  GMenu menu(&rect_, kText);
  menu.AddToMenu("One");
  menu.AddToMenu("Two");
  const Screen plain = ScreenNow();
  menu.PrintSelected(1);
  setfillstyle(SOLID_FILL, 2);
  bar(rect_.x, rect_.y, rect_.x1, rect_.y1);
  // Repaint draws the plain rows but leaves the selected number at 1, so the picture and
  // GetSelected disagree until a row is highlighted again.
  menu.Repaint();
  EXPECT_EQ(menu.GetSelected(), 1);
  EXPECT_EQ(Diff(plain, ScreenNow()), "");
}

TEST_F(MenuTest, ThirtyFirstEntryIsRefused) {
  GMenu menu(&rect_, kText);
  std::string names[31];
  for (int i = 0; i < 30; ++i) {
    names[i] = std::string("e").append(std::to_string(i));
    menu.AddToMenu(names[i].c_str());
  }
  EXPECT_EQ(menu.GetNumber(), 30);
  const Screen full = ScreenNow();
  names[30] = "extra";
  menu.AddToMenu(names[30].c_str());
  EXPECT_EQ(menu.GetNumber(), 30);
  EXPECT_EQ(Diff(full, ScreenNow()), "");
  menu.PrintSelected(30);
  EXPECT_EQ(menu.GetSelected(), -1);
}

// Goto highlights the entry under a screen row: rows 103 to 296 of the face,
// 13 rows per entry from row 104.
struct GotoCase {
  int16_t row;
  int16_t selected;   // -1: nothing highlighted
};

std::ostream& operator<<(std::ostream& out, const GotoCase& c) { return out << "row " << c.row; }

class MenuGoto : public MenuTest, public ::testing::WithParamInterface<GotoCase> {};

TEST_P(MenuGoto, HighlightsTheEntryUnderTheRow) {
  GMenu menu(&rect_, kText);
  for (const char* name : {"One", "Two", MenuSeparator, "Four"}) menu.AddToMenu(name);
  const Screen plain = ScreenNow();
  menu.Goto(150, GetParam().row);
  EXPECT_EQ(menu.GetSelected(), GetParam().selected);
  if (GetParam().selected < 0) {
    EXPECT_EQ(Diff(plain, ScreenNow()), "");
  } else {
    const int top = BarTop(GetParam().selected);
    EXPECT_EQ(pixel(103, top), 1);
    EXPECT_EQ(pixel(296, top + 14), 1);
  }
}

// The expected slot is (row - 104) / 13 with the fraction dropped: 116 gives 0, 117 gives 1, and
// 103 gives -1 / 13, which C++ also cuts to 0. Row 130 hits the separator in slot 2, and 156 would
// be slot 4, past the last entry. Row 117 still lies in bar 0 but selects entry 1.
INSTANTIATE_TEST_SUITE_P(Table, MenuGoto,
                         ::testing::Values(GotoCase{102, -1}, GotoCase{103, 0}, GotoCase{116, 0}, GotoCase{117, 1},
                                           GotoCase{129, 1}, GotoCase{130, -1}, GotoCase{143, 3}, GotoCase{155, 3},
                                           GotoCase{156, -1}, GotoCase{296, -1}, GotoCase{297, -1},
                                           GotoCase{-32000, -1}));

TEST_F(MenuTest, GotoRehighlightsOnlyWhenTheRowChanges) {
  GMenu menu(&rect_, kText);
  menu.AddToMenu("One");
  menu.AddToMenu("Two");
  const Screen plain = ScreenNow();
  // Column 0 lies left of the panel and still selects an entry, so Goto goes by the row alone.
  menu.Goto(0, 110);
  // A mark inside the bar shows whether the bar was drawn anew.
  putpixel(200, 105, 4);
  menu.Goto(0, 112);
  EXPECT_EQ(pixel(200, 105), 4) << "the same row draws nothing";
  menu.Goto(0, 298);
  EXPECT_EQ(pixel(200, 105), 4) << "a row outside the face changes nothing";
  EXPECT_EQ(menu.GetSelected(), 0);
  menu.Goto(0, 120);
  EXPECT_EQ(menu.GetSelected(), 1);
  // Recolouring the bar in reverse would have kept the mark of colour 4. The row must come back
  // without it.
  EXPECT_EQ(pixel(200, 105), kBody) << "row 0 is back to its plain look";
  menu.Goto(0, 110);
  EXPECT_EQ(menu.GetSelected(), 0);
  EXPECT_EQ(pixel(200, 105), 1);

  // After PrintSelected and Repaint the row under the pointer counts as new.
  menu.PrintSelected(-1);
  EXPECT_EQ(Diff(plain, ScreenNow()), "");
  menu.Goto(0, 110);
  EXPECT_EQ(menu.GetSelected(), 0);
  menu.Repaint();
  menu.Goto(0, 110);
  EXPECT_EQ(pixel(200, 105), 1) << "the bar shows again after Repaint";
}

// Each menu remembers its own last row. If they shared it, right.Goto(0, 120) would look like a
// repeat of the left menu's row and leave the right one at -1.
TEST_F(MenuTest, TwoMenusKeepTheirOwnRows) {
  GSAttr other{350, 100, 550, 300, kBody, 0};
  GMenu left(&rect_, kText), right(&other, kText);
  for (GMenu* m : {&left, &right}) {
    m->AddToMenu("One");
    m->AddToMenu("Two");
  }
  left.Goto(0, 120);
  right.Goto(0, 120);
  EXPECT_EQ(left.GetSelected(), 1);
  EXPECT_EQ(right.GetSelected(), 1);
  right.Goto(0, 110);
  left.Goto(0, 120);
  EXPECT_EQ(left.GetSelected(), 1);
  EXPECT_EQ(right.GetSelected(), 0);
}

TEST_F(MenuTest, DestructionLeavesThePicture) {
  auto* menu = new GMenu(&rect_, kText);
  menu->AddToMenu("One");
  menu->PrintSelected(0);
  const Screen shown = ScreenNow();
  delete menu;
  EXPECT_EQ(Diff(shown, ScreenNow()), "");
}

}   // namespace
