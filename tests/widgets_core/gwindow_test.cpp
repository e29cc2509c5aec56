// SPDX-License-Identifier: GPL-2.0-or-later
// The widget base: its panel and 3-D frame, the engraved line, the record
// helpers and the do-nothing virtual operations.
#include "gwindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "bgi.h"
#include "support/screen.h"

namespace {

using testkit::ExpectRegions;
using testkit::Rect;
using testkit::RegionCase;

// Panel (10,400)-(350,470) in white: each ring's sides, the corners that the
// top/left lines own, and the body.
const std::vector<RegionCase> kPanelRings = {
    {{10, 400, 350, 400}, 7, "ring 0 top, to the top-right corner"},
    {{10, 400, 10, 470}, 7, "ring 0 left, to the bottom-left corner"},
    {{11, 470, 350, 470}, 0, "ring 0 bottom"},
    {{350, 401, 350, 470}, 0, "ring 0 right"},
    {{11, 401, 349, 401}, 15, "ring 1 top"},
    {{11, 401, 11, 469}, 15, "ring 1 left"},
    {{12, 469, 349, 469}, 8, "ring 1 bottom"},
    {{349, 402, 349, 469}, 8, "ring 1 right"},
    {{12, 402, 348, 402}, 8, "ring 2 top"},
    {{12, 402, 12, 468}, 8, "ring 2 left"},
    {{13, 468, 348, 468}, 7, "ring 2 bottom"},
    {{348, 403, 348, 468}, 7, "ring 2 right"},
    {{13, 403, 347, 403}, 0, "ring 3 top"},
    {{13, 403, 13, 467}, 0, "ring 3 left"},
    {{14, 467, 347, 467}, 15, "ring 3 bottom"},
    {{347, 404, 347, 467}, 15, "ring 3 right"},
    {{14, 404, 346, 466}, 15, "body"},
};

TEST(GWindowPanel, ConstructorDrawsFourRingsAroundTheRecordColour) {
  testkit::OpenScreen(2);
  GSAttr a{10, 400, 350, 470, 15, 0};
  // The body takes its colour from the record (15); the argument 4 is merely kept in Color.
  GWindow w(&a, 4);   // the colour argument plays no part in the picture
  const testkit::Screen s = testkit::ScreenNow();
  ExpectRegions(s, kPanelRings);
  // Colour 2 is the background OpenScreen painted, so any stray pixel outside the panel differs
  // from it.
  EXPECT_EQ(testkit::OutsideNot(s, {10, 400, 350, 470}, 2), "");
  EXPECT_EQ(w.Color, 4);
  // The widget keeps the pointer and not a copy, so the record must outlive it.
  EXPECT_EQ(w.Attributes, &a);
}

TEST(GWindowPanel, RepaintGivesTheConstructorsPicture) {
  testkit::OpenScreen(2);
  GSAttr a{10, 400, 350, 470, 15, 0};
  GWindow w(&a, 7);
  const testkit::Screen built = testkit::ScreenNow();
  // Scribble over the whole panel, so that Repaint has to draw every pixel.
  setfillstyle(SOLID_FILL, 5);
  // Colour 5 appears in none of the rings nor in the body, so a pixel that Repaint skipped would
  // differ from the first picture.
  bar(10, 400, 350, 470);
  w.Repaint();
  EXPECT_EQ(testkit::Diff(built, testkit::ScreenNow()), "");
}

TEST(GWindowPanel, RepaintFollowsTheRecord) {
  testkit::OpenScreen(2);
  GSAttr a{10, 400, 350, 470, 15, 0};
  GWindow w(&a, 7);
  a.color = 1;
  // Only the left edge moves. The four rings take columns 100 to 103, so the body now begins at
  // 104 while its right end stays at 346.
  a.x = 100;
  w.Repaint();
  const testkit::Screen s = testkit::ScreenNow();
  EXPECT_EQ(testkit::RegionNot(s, {104, 404, 346, 466}, 1), "");
  EXPECT_EQ(testkit::RegionNot(s, {100, 400, 350, 400}, 7), "");
  // The old picture is not erased.
  EXPECT_EQ(testkit::RegionNot(s, {10, 400, 10, 470}, 7), "");
}

TEST(GWindowFrame, Rectangle3DDrawsOnlyTheRingsAndLeavesWhiteSelected) {
  testkit::OpenScreen(2);
  // Colour 9 belongs to no ring, so it would show up if the record's colour were used.
  GSAttr a{10, 400, 350, 470, 9, 0};
  GWindow w;
  w.Rectangle3D(&a);
  const testkit::Screen s = testkit::ScreenNow();
  // Leaves out the last entry, the body. That entry has to stay at the end of kPanelRings for this
  // to work.
  ExpectRegions(s, std::vector<RegionCase>(kPanelRings.begin(), kPanelRings.end() - 1));
  EXPECT_EQ(testkit::RegionNot(s, {14, 404, 346, 466}, 2), "") << "the frame must not fill the body";
  // The drawing colour is shared state of the graphics layer, and code that draws after
  // Rectangle3D inherits white from it.
  EXPECT_EQ(getcolor(), 15);
}

struct Line3DCase {
  int x, y, x1, y1;
  std::vector<RegionCase> regions;
  // Catches pixels drawn outside the listed regions. The column from 405 to 465 has 61 pixels, and
  // with its white neighbour that makes 122.
  int changed;   // pixels that differ from the background afterwards
};
std::ostream& operator<<(std::ostream& os, const Line3DCase& c) {
  return os << "Line3D(" << c.x << "," << c.y << "," << c.x1 << "," << c.y1 << ")";
}

TEST(Line3D, DrawsDarkGreyThenWhiteBesideIt) {
  // The white line lies one pixel to the right of a vertical line and one pixel below a horizontal
  // one. A slanted line such as (0, 0)-(5, 5) draws nothing at all, and swapped ends give the same
  // pixels as ordered ones.
  const Line3DCase cases[] = {
      {135, 405, 135, 465, {{{135, 405, 135, 465}, 8, "dark column"}, {{136, 405, 136, 465}, 15, "white column"}}, 122},
      {20, 30, 60, 30, {{{20, 30, 60, 30}, 8, "dark row"}, {{20, 31, 60, 31}, 15, "white row"}}, 82},
      // A point is both vertical and horizontal; the horizontal pair comes last.
      {10,
       20,
       10,
       20,
       {{{10, 20, 10, 20}, 8, "the point"}, {{11, 20, 11, 20}, 15, "right"}, {{10, 21, 10, 21}, 15, "below"}},
       3},
      {0, 0, 5, 5, {}, 0},
      {300, 100, 200, 100, {{{200, 100, 300, 100}, 8, "reversed"}, {{200, 101, 300, 101}, 15, "reversed"}}, 202},
  };
  for (const Line3DCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    // A fresh screen for each case, or the pixel count would include the lines drawn before.
    testkit::OpenScreen(2);
    Line3D(int16_t(c.x), int16_t(c.y), int16_t(c.x1), int16_t(c.y1));
    const testkit::Screen s = testkit::ScreenNow();
    for (const RegionCase& r : c.regions) {
      SCOPED_TRACE(testing::Message() << r);
      EXPECT_EQ(testkit::RegionNot(s, r.r, r.color), "");
    }
    // The blank screen must have the same colour as the one opened above, or the whole background
    // would count as changed.
    EXPECT_EQ(testkit::CountDifferences(s, testkit::Screen(2)), c.changed);
  }
}

TEST(GSAttrHelpers, SetAttributesKeepsTheNumberAndReturnGSAttrHoldsTheCorners) {
  GSAttr a{1, 2, 3, 4, 5, 7};
  // Writes the corners and the colour but leaves number alone, so the 7 set above survives.
  SetAttributes(&a, 10, -20, 300, 400, 9);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, -20);
  EXPECT_EQ(a.x1, 300);
  EXPECT_EQ(a.y1, 400);
  EXPECT_EQ(a.color, 9);
  EXPECT_EQ(a.number, 7);
  // The corners are taken as they come, neither sorted nor clamped to the screen; the extremes of
  // int16_t pass through unchanged.
  const GSAttr b = ReturnGSAttr(-1, 32767, -32768, 639);
  EXPECT_EQ(b.x, -1);
  EXPECT_EQ(b.y, 32767);
  EXPECT_EQ(b.x1, -32768);
  EXPECT_EQ(b.y1, 639);
}

TEST(GWindowInterface, BaseOperationsDrawNothingAndReturnZero) {
  testkit::OpenScreen(2);
  GSAttr a{10, 10, 100, 100, 3, 0};
  GWindow w(&a, 3);
  // Taken after the constructor has drawn the panel, so the final comparison covers the calls
  // below and nothing else.
  const testkit::Screen before = testkit::ScreenNow();
  GWindow* g = &w;
  g->AddStatusBar("x");
  g->RepaintStatusBar();
  g->PopUpOn();
  g->PopUpOff();
  // The base versions ignore their arguments, which is why null is accepted here. That promises
  // nothing for a class that overrides them.
  g->AddItem(nullptr);
  g->SelectItem(nullptr);
  g->UnSelectItem(nullptr);
  g->CheckSwitchPressed();
  g->ClickButton();
  g->RestoreButton();
  g->AddToMenu("x");
  g->Call();
  g->PrintSelected(3);
  g->Goto(50, 50);
  g->Input();
  g->SetPosition(4);
  EXPECT_EQ(g->GetNumber(), 0);
  EXPECT_EQ(g->GetSelected(), 0);
  EXPECT_EQ(testkit::Diff(before, testkit::ScreenNow()), "");
}

// A derived widget's operations run through a GWindow pointer, and deleting
// it through one runs its destructor without touching the screen.
TEST(GWindowInterface, SlotsDispatchAndDeletionLeavesThePicture) {
  struct Probe : GWindow {
    int repaints = 0;
    // Starts at -1, a value the test never passes, so a call that fails to arrive is noticed.
    int16_t last_position = -1;
    // Points to a flag outside the object, since the object can't be read once it is deleted.
    bool* destroyed;
    explicit Probe(bool* d) : destroyed(d) {}
    ~Probe() override { *destroyed = true; }
    void Repaint() override { ++repaints; }
    void SetPosition(int16_t a) override { last_position = a; }
    int16_t GetNumber() override { return 5; }
  };
  testkit::OpenScreen(2);
  GSAttr a{10, 10, 100, 100, 3, 0};
  bool destroyed = false;
  // Puts a picture on the screen that the probe's calls or its destructor could spoil.
  GWindow panel(&a, 3);
  const testkit::Screen before = testkit::ScreenNow();
  auto* p = new Probe(&destroyed);
  GWindow* g = p;
  g->Repaint();
  g->SetPosition(9);
  EXPECT_EQ(p->repaints, 1);
  EXPECT_EQ(p->last_position, 9);
  EXPECT_EQ(g->GetNumber(), 5);
  // Probe doesn't override GetSelected, so the base answer 0 comes through beside its own
  // GetNumber.
  EXPECT_EQ(g->GetSelected(), 0);
  // Reaches ~Probe because the base destructor is virtual. Both p and g dangle from here on.
  delete g;
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(testkit::Diff(before, testkit::ScreenNow()), "");
}

TEST(GWindowInterface, PlainConstructorLeavesTheWidgetUnlocked) {
  // Such a widget has no record. Rectangle3D still works on it because it gets its record as an
  // argument.
  GWindow w;
  EXPECT_EQ(w.locked, 0);
  EXPECT_EQ(w.Attributes, nullptr);
}

}   // namespace
