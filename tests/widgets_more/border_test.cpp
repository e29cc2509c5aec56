// SPDX-License-Identifier: GPL-2.0-or-later
// The movable frame: the dotted outline, and the pixels under it restored
// when it moves or goes.
#include "border.h"

#include <gtest/gtest.h>

#include "bgi.h"
#include "platform/headless.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;
using testkit::Diff;
using testkit::Screen;
using testkit::ScreenNow;

// Handed to Border as an argument; the color member of the records in these tests stays 0.
constexpr int kDots = 14;

// The outline as the graphics layer draws it: dotted lines, left, right, top,
// bottom, over the screen as it is.
void DrawDotted(int x, int y, int x1, int y1) {
  setcolor(kDots);
  setlinestyle(DOTTED_LINE, 1, 1);
  line(x, y, x, y1);
  line(x1, y, x1, y1);
  line(x, y, x1, y);
  line(x, y1, x1, y1);
  // The line style persists in the graphics layer, so it is set back to solid or later lines would
  // come out dotted.
  setlinestyle(SOLID_LINE, 0, 0);
}

class BorderTest : public testkit::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A pattern rather than a flat colour, so that pixels put back in the wrong place show up as
    // differences.
    testkit::PaintPattern(0, 0, 639, 479);
    background_ = ScreenNow();
  }
  Screen WithOutline(int x, int y, int x1, int y1) {
    const Screen now = ScreenNow();
    DrawDotted(x, y, x1, y1);
    Screen s = ScreenNow();
    // Puts the live screen back as it was. Callers can therefore pass WithOutline and ScreenNow to
    // one Diff, whichever is evaluated first.
    testkit::Show(now);
    return s;
  }
  Screen background_;
};

TEST_F(BorderTest, DrawsOnTheNormalisedRectangleAndRestoresOnDestruction) {
  const Screen expected = WithOutline(100, 50, 300, 200);
  // If the outline didn't show against the pattern, the comparisons below would pass without
  // proving anything.
  ASSERT_NE(Diff(background_, expected), "") << "the dotted outline shows";
  // The bottom-right corner comes first. Border keeps the sorted corners in Old and leaves this
  // record alone.
  GSAttr where{300, 200, 100, 50, 0, 0};
  // Allocated with new so that the test decides when the destructor puts the pixels back.
  auto* frame = new Border(&where, kDots);
  EXPECT_EQ(frame->Old->x, 100);
  EXPECT_EQ(frame->Old->y, 50);
  EXPECT_EQ(frame->Old->x1, 300);
  EXPECT_EQ(frame->Old->y1, 200);
  EXPECT_EQ(Diff(expected, ScreenNow()), "");
  EXPECT_EQ(where.x, 300) << "the caller's record is not written";
  delete frame;
  EXPECT_EQ(Diff(background_, ScreenNow()), "");
}

TEST_F(BorderTest, RepaintInPlaceChangesNothing) {
  GSAttr where{100, 50, 300, 200, 0, 0};
  Border frame(&where, kDots);
  const Screen once = ScreenNow();
  frame.Repaint();
  frame.Repaint();
  EXPECT_EQ(Diff(once, ScreenNow()), "");
}

struct MoveCase {
  const char* name;
  int dx, dy;
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) {
  return out << c.name << " (" << c.dx << ", " << c.dy << ")";
}

class BorderMove : public BorderTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(BorderMove, OldOutlineGoesNewOneIsDotted) {
  const MoveCase& c = GetParam();
  GSAttr where{100, 50, 300, 200, 0, 0};
  {
    // The frame reads its place from this record again on Repaint, so the record is declared
    // outside the block and outlives it.
    Border frame(&where, kDots);
    where.x = int16_t(where.x + c.dx);
    where.x1 = int16_t(where.x1 + c.dx);
    where.y = int16_t(where.y + c.dy);
    where.y1 = int16_t(where.y1 + c.dy);
    frame.Repaint();
    EXPECT_EQ(Diff(WithOutline(where.x, where.y, where.x1, where.y1), ScreenNow()), "");
  }
  // The frame was destroyed at the end of the block. Remains of either the first or the moved
  // outline would differ from the pattern.
  EXPECT_EQ(Diff(background_, ScreenNow()), "");
}

// Moving right by 10 keeps the top and bottom edges on rows 50 and 200, so old and new outlines
// share columns 110 to 300. The step of -200 puts the left edge at x -100, off the screen, and
// "far" ends at (600, 450), still inside it.
INSTANTIATE_TEST_SUITE_P(Table, BorderMove,
                         ::testing::Values(MoveCase{"right", 10, 0}, MoveCase{"down", 0, 10},
                                           MoveCase{"diagonal", 10, 10}, MoveCase{"partly off the screen", -200, 0},
                                           MoveCase{"by one", 1, 1}, MoveCase{"far", 300, 250}));

TEST_F(BorderTest, ResizeAndFlip) {
  GSAttr where{100, 50, 300, 200, 0, 0};
  Border frame(&where, kDots);
  // Drag the corner past the opposite one: the frame turns inside out.
  SetAttributes(&where, 100, 50, 40, 20, 0);
  // The record now reads (100, 50)-(40, 20), which has to be sorted to (40, 20)-(100, 50) before
  // drawing.
  frame.Repaint();
  EXPECT_EQ(Diff(WithOutline(40, 20, 100, 50), ScreenNow()), "");
  SetAttributes(&where, 100, 50, 100, 50, 0);   // a single point
  frame.Repaint();
  EXPECT_EQ(Diff(WithOutline(100, 50, 100, 50), ScreenNow()), "");
}

TEST_F(BorderTest, LineStyleIsSolidAfterRepaint) {
  GSAttr where{100, 50, 300, 200, 0, 0};
  Border frame(&where, kDots);
  setcolor(13);
  line(10, 300, 90, 300);
  // A dotted style left behind by the frame would leave gaps in this row, and the first gap stops
  // the test.
  for (int x = 10; x <= 90; ++x) ASSERT_EQ(pixel(x, 300), 13) << x;
}

TEST_F(BorderTest, MoveTakesTheRedrawnScreenAsBackground) {
  GSAttr where{100, 50, 300, 200, 0, 0};
  auto* frame = new Border(&where, kDots);
  // The owner redraws everything, the frame's outline with it.
  testkit::FillScreen(3);
  const Screen redrawn = ScreenNow();
  SetAttributes(&where, 150, 100, 350, 250, 0);
  // Takes the pixels at the new place as the saved background without putting the old ones back. A
  // Repaint straight after the redraw would restore pattern pixels over the owner's new picture.
  frame->Move();
  EXPECT_EQ(Diff(redrawn, ScreenNow()), "") << "Move draws nothing";
  frame->Repaint();
  EXPECT_EQ(Diff(WithOutline(150, 100, 350, 250), ScreenNow()), "");
  delete frame;
  // Compared with the redrawn screen and not with background_, since Move replaced what the frame
  // had saved.
  EXPECT_EQ(Diff(redrawn, ScreenNow()), "");
}

TEST_F(BorderTest, MoveWithCornersSwapped) {
  GSAttr where{100, 50, 300, 200, 0, 0};
  auto* frame = new Border(&where, kDots);
  testkit::FillScreen(3);
  const Screen redrawn = ScreenNow();
  SetAttributes(&where, 350, 250, 150, 100, 0);
  // Move has to sort the corners as well: saving from (350, 250)-(150, 100) must cover the same
  // pixels as the ordered rectangle, or the delete below could not restore them.
  frame->Move();
  frame->Repaint();
  EXPECT_EQ(Diff(WithOutline(150, 100, 350, 250), ScreenNow()), "");
  delete frame;
  EXPECT_EQ(Diff(redrawn, ScreenNow()), "");
}

}   // namespace
