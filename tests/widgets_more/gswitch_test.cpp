// SPDX-License-Identifier: GPL-2.0-or-later
// The switch group: its flat panel, the marks and labels of its items, the
// choice, and what deleting and destroying do.
#include "gswitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bgi.h"
#include "platform/headless.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;
using testkit::Diff;
using testkit::Screen;
using testkit::ScreenNow;

// Builds switch groups item by item and checks the pixels along with the public fields of the
// group and its items. NewItem allocates the items; once AddItem accepts one the group owns and
// frees it, while a refused item stays with the test. AddItem gives an item its slot number and
// the normal look, 3. ClickButton changes that to the chosen look, 2, and releases the item chosen
// before, and RestoreButton goes back to 3. Used runs against its name: zero marks a filled slot,
// nonzero an empty one.
constexpr int kBody = 7;

Switch_typ* NewItem(int x, int y, int x1, int y1, const char* name, int color = 0) {
  auto* s = new Switch_typ{};
  s->x = int16_t(x);
  s->y = int16_t(y);
  s->x1 = int16_t(x1);
  s->y1 = int16_t(y1);
  s->color = int16_t(color);
  // The braces above zeroed the record, so copying at most size - 1 characters leaves a
  // terminating zero even when the name is too long.
  std::strncpy(s->Name, name, sizeof s->Name - 1);
  return s;
}

// The 13x13 mark at (x, y) as it is on the screen, compared with a table.
std::string MarkDifference(int x, int y, const uint8_t* mark) {
  // The table is stored row by row with 13 values each, so column c of row r is at r * 13 + c. The
  // first mismatch ends the scan.
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 13; ++c)
      if (pixel(x + c, y + r) != mark[r * 13 + c])
        return "mark pixel (" + std::to_string(c) + ", " + std::to_string(r) + ") is " +
               std::to_string(pixel(x + c, y + r)) + ", expected " + std::to_string(mark[r * 13 + c]);
  return "";
}

bool AreaIs(int x, int y, int x1, int y1, int color) {
  for (int py = y; py <= y1; ++py)
    for (int px = x; px <= x1; ++px)
      if (pixel(px, py) != color) return false;
  return true;
}

class SwitchTest : public testkit::ScreenTest {
 protected:
  GSAttr rect_{50, 30, 400, 300, kBody, 0};
};

TEST_F(SwitchTest, NewGroupIsOneFlatArea) {
  GSwitch group(&rect_, 3);
  EXPECT_TRUE(AreaIs(50, 30, 400, 300, kBody));
  EXPECT_EQ(pixel(49, 30), 0);
  EXPECT_EQ(pixel(401, 300), 0);
  EXPECT_EQ(group.number_of_switches, 0);
  EXPECT_EQ(group.selected, 0);
  testkit::FillScreen(2);
  group.Repaint();
  EXPECT_TRUE(AreaIs(50, 30, 400, 300, kBody));
}

TEST_F(SwitchTest, TheMarkTablesDifferByTheDiamondOnly) {
  // The pairs are column first, then row. They form rows of 1, 3, 5, 3 and 1 cells centred on (6,
  // 6).
  const std::vector<std::pair<int, int>> diamond = {{6, 4}, {5, 5}, {6, 5}, {7, 5}, {4, 6}, {5, 6}, {6, 6},
                                                    {7, 6}, {8, 6}, {5, 7}, {6, 7}, {7, 7}, {6, 8}};
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 13; ++c) {
      bool in_diamond = false;
      for (auto [dc, dr] : diamond) in_diamond |= dc == c && dr == r;
      const int k = r * 13 + c;
      if (in_diamond) {
        EXPECT_EQ(ClickedSwitchBitMap[k], 0) << c << ", " << r;
        EXPECT_EQ(SwitchBitMap[k], 15) << c << ", " << r;
      } else {
        EXPECT_EQ(ClickedSwitchBitMap[k], SwitchBitMap[k]) << c << ", " << r;
      }
    }
}

// Labels are drawn by PrintText in the area (x + 10, y - 3)-(x1, y1), so the
// text of an item at (100, 50) starts at (115, 52).
struct LabelCase {
  const char* name;
  const char* label;
  int x1, y1;
  std::vector<std::string> lines;   // drawn from (115, 52), 10 rows apart
};

std::ostream& operator<<(std::ostream& out, const LabelCase& c) {
  return out << c.name << ": \"" << c.label << "\" to (" << c.x1 << ", " << c.y1 << ")";
}

class SwitchLabel : public SwitchTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(SwitchLabel, MarkAndLabelPlacement) {
  const LabelCase& c = GetParam();
  {
    GSwitch group(&rect_, 3);
    for (int r = 0; r < 13; ++r)
      for (int col = 0; col < 13; ++col) putpixel(100 + col, 50 + r, SwitchBitMap[r * 13 + col]);
    setcolor(1);
    for (std::size_t i = 0; i < c.lines.size(); ++i) outtextxy(115, 52 + 10 * int(i), c.lines[i].c_str());
  }
  const Screen expected = ScreenNow();

  testkit::OpenScreen();
  GSwitch group(&rect_, 3);
  Switch_typ* item = NewItem(100, 50, c.x1, c.y1, c.label, 1);
  // Both fields get wrong values beforehand, so the checks below prove that AddItem sets them
  // itself.
  item->selected = 0;
  item->number = 9;
  group.AddItem(item);
  EXPECT_EQ(Diff(expected, ScreenNow()), "");
  EXPECT_EQ(item->number, 0);
  EXPECT_EQ(item->selected, 3);
  EXPECT_EQ(group.Used[0], 0);
  EXPECT_EQ(group.number_of_switches, 1);
}

// The label area starts at (110, 47). Its least width, 144 - 110 = 34, is three 8-pixel cells and
// a margin of 5 on both sides; 143 misses it by one. In height 66 - 47 = 19 shows one line and 18
// shows none. With x1 = 160 the usable width is 50 - 10 = 40, which the five cells of "ab cd"
// would fill to the very end, so the second word wraps.
INSTANTIATE_TEST_SUITE_P(Table, SwitchLabel,
                         ::testing::Values(LabelCase{"fits", "Hi", 300, 100, {"Hi"}},
                                           LabelCase{"wraps", "ab cd", 160, 100, {"ab", "cd"}},
                                           LabelCase{"area too narrow", "Hi", 143, 100, {}},
                                           LabelCase{"three cells wide", "Hi", 144, 100, {"Hi"}},
                                           LabelCase{"area too low", "Hi", 300, 65, {}},
                                           LabelCase{"one line high", "Hi", 300, 66, {"Hi"}}));

TEST_F(SwitchTest, ClickShowsTheDotAndRestoreTheEmptyMark) {
  GSwitch group(&rect_, 3);
  Switch_typ* a = NewItem(100, 50, 300, 100, "A");
  Switch_typ* b = NewItem(100, 100, 300, 150, "B");
  group.AddItem(a);
  group.AddItem(b);
  const Screen added = ScreenNow();

  group.ClickButton(b);
  EXPECT_EQ(MarkDifference(100, 100, ClickedSwitchBitMap), "");
  EXPECT_EQ(MarkDifference(100, 50, SwitchBitMap), "");
  EXPECT_EQ(b->selected, 2);
  EXPECT_EQ(group.selected, 1);

  group.RestoreButton(b);
  EXPECT_EQ(b->selected, 3);
  EXPECT_EQ(Diff(added, ScreenNow()), "");
}

// A radio group shows one choice: choosing an item gives the previous one its
// normal look again.
TEST_F(SwitchTest, ChoosingAnotherItemReleasesThePreviousOne) {
  GSwitch group(&rect_, 3);
  Switch_typ* items[3];
  for (int i = 0; i < 3; ++i) {
    items[i] = NewItem(100, 50 + 40 * i, 300, 80 + 40 * i, "item");
    group.AddItem(items[i]);
  }
  // Item 1 comes twice in a row: the item to release is then also the item to choose, and it must
  // end up chosen. Starting with 2 moves away from the group's initial selected value of 0, which
  // no click has set.
  const int order[] = {2, 0, 1, 1, 2};
  for (int chosen : order) {
    SCOPED_TRACE("choosing item " + std::to_string(chosen));
    group.ClickButton(items[chosen]);
    EXPECT_EQ(group.selected, chosen);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i]->selected, i == chosen ? 2 : 3) << "item " << i;
      EXPECT_EQ(MarkDifference(100, 50 + 40 * i, i == chosen ? ClickedSwitchBitMap : SwitchBitMap), "") << "item " << i;
    }
  }
}

TEST_F(SwitchTest, ItemWithAnotherLookGetsItsLabelButNoMark) {
  GSwitch group(&rect_, 3);
  Switch_typ* item = NewItem(100, 50, 300, 100, "");
  group.AddItem(item);
  setfillstyle(SOLID_FILL, 4);
  bar(100, 50, 112, 62);
  std::strcpy(item->Name, "Hi");
  // A look of 5 is neither normal nor chosen, so DrawSwitch has no mark to draw and the painted
  // square must survive. The name was empty when the item was added, so ink found below comes from
  // this call.
  item->selected = 5;
  group.DrawSwitch(0);
  EXPECT_TRUE(AreaIs(100, 50, 112, 62, 4));
  bool label = false;
  for (int y = 52; y < 60; ++y)
    for (int x = 115; x < 131; ++x) label |= pixel(x, y) == 0;
  EXPECT_TRUE(label);
}

TEST_F(SwitchTest, TwentiethItemIsIgnored) {
  GSwitch group(&rect_, 3);
  // Two columns and steps of 25 rows keep the 19 items inside the panel: the last one, i = 18,
  // ends at row 64 + 225 = 289.
  for (int i = 0; i < 19; ++i)
    group.AddItem(NewItem(60 + 160 * (i % 2), 40 + 25 * (i / 2), 200 + 160 * (i % 2), 64 + 25 * (i / 2), "x"));
  EXPECT_EQ(group.number_of_switches, 19);
  const Screen full = ScreenNow();

  Switch_typ* extra = NewItem(300, 280, 390, 299, "extra");
  // A slot number cannot be -7, so finding it again later shows that the refused item was not
  // touched.
  extra->number = -7;
  group.AddItem(extra);
  EXPECT_EQ(group.number_of_switches, 19);
  EXPECT_EQ(group.Switch[19], nullptr);
  EXPECT_NE(group.Used[19], 0);
  EXPECT_EQ(extra->number, -7);
  EXPECT_EQ(Diff(full, ScreenNow()), "");
  delete extra;   // refused, so still the caller's
}

TEST_F(SwitchTest, AnItemAddedAgainIsIgnored) {
  GSwitch group(&rect_, 3);
  Switch_typ* first = NewItem(100, 50, 300, 80, "first");
  group.AddItem(first);
  group.ClickButton(first);
  const Screen chosen = ScreenNow();
  group.AddItem(first);   // the group owns it already: one slot, freed once
  EXPECT_EQ(group.number_of_switches, 1);
  EXPECT_EQ(group.Switch[1], nullptr);
  EXPECT_EQ(first->number, 0);
  EXPECT_EQ(first->selected, 2) << "it keeps its chosen look";
  EXPECT_EQ(Diff(chosen, ScreenNow()), "");
}

TEST_F(SwitchTest, DeletedItemIsSkippedByRepaint) {
  GSwitch group(&rect_, 3);
  for (int i = 0; i < 3; ++i) group.AddItem(NewItem(100, 50 + 40 * i, 300, 80 + 40 * i, "item"));
  const Screen before = ScreenNow();

  group.DeleteItem(1);
  EXPECT_EQ(Diff(before, ScreenNow()), "") << "deleting draws nothing";
  EXPECT_EQ(group.Switch[1], nullptr);
  EXPECT_NE(group.Used[1], 0);
  // The count covers slots, not live items: deleting slot 1 leaves a hole and the count at 3. A
  // loop up to number_of_switches must therefore expect null entries.
  EXPECT_EQ(group.number_of_switches, 3);

  testkit::FillScreen(2);
  group.Repaint();
  EXPECT_EQ(MarkDifference(100, 50, SwitchBitMap), "");
  EXPECT_EQ(MarkDifference(100, 130, SwitchBitMap), "");
  EXPECT_TRUE(AreaIs(60, 85, 390, 125, kBody)) << "slot 1 is not drawn";
  // Deleting again and destroying the group free nothing twice.
  group.DeleteItem(1);
}

TEST_F(SwitchTest, RepaintRedrawsEveryItem) {
  GSwitch group(&rect_, 3);
  Switch_typ* a = NewItem(100, 50, 300, 100, "first");
  group.AddItem(a);
  group.AddItem(NewItem(100, 100, 300, 150, "second"));
  // One item is chosen and the other is not, so Repaint has to bring back both looks from the
  // state of the items.
  group.ClickButton(a);
  const Screen shown = ScreenNow();
  setfillstyle(SOLID_FILL, 2);
  bar(rect_.x, rect_.y, rect_.x1, rect_.y1);
  group.Repaint();
  EXPECT_EQ(Diff(shown, ScreenNow()), "");
}

TEST_F(SwitchTest, DestructionDrawsNothing) {
  auto* group = new GSwitch(&rect_, 3);
  group->AddItem(NewItem(100, 50, 300, 100, "item"));
  const Screen shown = ScreenNow();
  delete group;
  EXPECT_EQ(Diff(shown, ScreenNow()), "");
}

}   // namespace
