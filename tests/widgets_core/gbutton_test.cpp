// SPDX-License-Identifier: GPL-2.0-or-later
// The push button's released, pressed and locked looks, and its caption
// placement inside the clip viewport.
#include "gbutton.h"

#include <gtest/gtest.h>

#include "bgi.h"
#include "cp866.h"
#include "support/screen.h"

namespace {

using testkit::ExpectRegions;
using testkit::Rect;
using testkit::RegionCase;

// The raised edge (two rings) of the released look around a flat face.
std::vector<RegionCase> Released(Rect b) {
  // Each ring is four strips one pixel thick. The bottom and right strips start one pixel in,
  // because the bottom-left and top-right corners belong to the light left and top strips; the
  // bottom-right corner is dark.
  return {
      {{b.x, b.y, b.x1, b.y}, 7, "ring 0 top"},
      {{b.x, b.y, b.x, b.y1}, 7, "ring 0 left"},
      {{b.x + 1, b.y1, b.x1, b.y1}, 0, "ring 0 bottom"},
      {{b.x1, b.y + 1, b.x1, b.y1}, 0, "ring 0 right"},
      {{b.x + 1, b.y + 1, b.x1 - 1, b.y + 1}, 15, "ring 1 top"},
      {{b.x + 1, b.y + 1, b.x + 1, b.y1 - 1}, 15, "ring 1 left"},
      {{b.x + 2, b.y1 - 1, b.x1 - 1, b.y1 - 1}, 8, "ring 1 bottom"},
      {{b.x1 - 1, b.y + 2, b.x1 - 1, b.y1 - 1}, 8, "ring 1 right"},
  };
}

// The sunken edge of the pressed look.
std::vector<RegionCase> Pressed(Rect b) {
  // The same strips as in Released with the colours exchanged within each ring: 7 with 0 in the
  // outer one, 15 with 8 in the inner one.
  return {
      {{b.x, b.y, b.x1, b.y}, 0, "ring 0 top"},
      {{b.x, b.y, b.x, b.y1}, 0, "ring 0 left"},
      {{b.x + 1, b.y1, b.x1, b.y1}, 7, "ring 0 bottom"},
      {{b.x1, b.y + 1, b.x1, b.y1}, 7, "ring 0 right"},
      {{b.x + 1, b.y + 1, b.x1 - 1, b.y + 1}, 8, "ring 1 top, over the white corner"},
      {{b.x + 1, b.y + 1, b.x + 1, b.y1 - 1}, 8, "ring 1 left"},
      {{b.x + 2, b.y1 - 1, b.x1 - 1, b.y1 - 1}, 15, "ring 1 bottom"},
      {{b.x1 - 1, b.y + 2, b.x1 - 1, b.y1 - 1}, 15, "ring 1 right"},
  };
}

// The face inside the edge, around the caption's box.
std::vector<RegionCase> FaceAround(Rect b, Rect caption, int face) {
  // The inset of 2 skips the two edge rings. The four strips overlap at the corners and leave out
  // only the caption's box, which TextAt checks pixel by pixel.
  return {
      {{b.x + 2, b.y + 2, b.x1 - 2, caption.y - 1}, face, "face above the caption"},
      {{b.x + 2, caption.y1 + 1, b.x1 - 2, b.y1 - 2}, face, "face below the caption"},
      {{b.x + 2, b.y + 2, caption.x - 1, b.y1 - 2}, face, "face left of the caption"},
      {{caption.x1 + 1, b.y + 2, b.x1 - 2, b.y1 - 2}, face, "face right of the caption"},
  };
}

struct LookCase {
  Rect b;
  const char* text;
  int16_t locked;
  bool pressed;
  int cx, cy;   // the caption's top-left corner on the screen
};
std::ostream& operator<<(std::ostream& os, const LookCase& c) {
  return os << c.b << " locked " << c.locked << (c.pressed ? " pressed" : " released") << " caption at (" << c.cx << ","
            << c.cy << ")";
}

TEST(GButtonLooks, EdgesFaceAndCaptionPlacement) {
  // The caption corners are literal numbers, so a shift in placement fails. In the first case half
  // the extent is 55 and half the 80-pixel caption is 40, which gives 20 + 15 = 35, and the
  // expected 39 lies 4 further right. Each pressed case expects the caption one pixel right and
  // one down from its released twin.
  const LookCase cases[] = {
      {{20, 410, 130, 430}, "Прослушать"_cp866, 0, false, 39, 418},
      {{20, 410, 130, 430}, "Прослушать"_cp866, 0, true, 40, 419},
      // (131 - 20) / 2 is 55: the odd extent halves toward zero.
      {{20, 410, 131, 430}, "Прослушать"_cp866, 0, false, 39, 418},
      {{20, 410, 131, 430}, "Прослушать"_cp866, 0, true, 40, 419},
      {{10, 10, 41, 31}, "<<", 0, false, 21, 18},
      {{10, 10, 41, 31}, "<<", 0, true, 22, 19},
      {{20, 410, 130, 430}, "Прослушать"_cp866, 1, false, 39, 418},
      // A locked button asked for the pressed look still gets the grey face.
      {{20, 410, 130, 430}, "Прослушать"_cp866, 1, true, 40, 419},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    // Colour 2 occurs in none of the expected button colours, so paint that strays outside the
    // button shows up in OutsideNot.
    testkit::OpenScreen(2);
    // The colour given here is 4, yet the expected face is 7 or 8: the button does not take its
    // face from the attribute.
    GSAttr a{int16_t(c.b.x), int16_t(c.b.y), int16_t(c.b.x1), int16_t(c.b.y1), 4, 0};
    GButton button(&a, c.text);
    if (c.locked) button.LockButton();
    GWindow& w = button;
    if (c.pressed) w.ClickButton();
    // The copy has to come before TextAt, which draws the caption again on the live screen.
    const testkit::Screen s = testkit::ScreenNow();
    // Dark grey is expected only for a locked button in its released look.
    const int face = c.locked && !c.pressed ? 8 : 7;
    ExpectRegions(s, c.pressed ? Pressed(c.b) : Released(c.b));
    // Rect ends are inclusive, hence the - 1: a caption 80 wide at 39 ends at 118.
    const Rect caption{c.cx, c.cy, c.cx + textwidth(c.text) - 1, c.cy + textheight(c.text) - 1};
    ExpectRegions(s, FaceAround(c.b, caption, face));
    EXPECT_EQ(testkit::TextAt(s, c.text, c.cx, c.cy, 0, face), "");
    EXPECT_EQ(testkit::OutsideNot(s, c.b, 2), "");
  }
}

TEST(GButtonLooks, RepaintAndRestoreButtonGiveTheConstructorsPicture) {
  testkit::OpenScreen(2);
  GSAttr a{20, 410, 130, 430, 0, 0};
  GButton button(&a, "Прослушать"_cp866);
  const testkit::Screen built = testkit::ScreenNow();
  GWindow& w = button;
  w.ClickButton();
  w.RestoreButton();
  EXPECT_EQ(testkit::Diff(built, testkit::ScreenNow()), "") << "RestoreButton after ClickButton";
  // Pressed once more, so that Repaint too has a changed picture to undo.
  w.ClickButton();
  w.Repaint();
  EXPECT_EQ(testkit::Diff(built, testkit::ScreenNow()), "") << "Repaint after ClickButton";
}

TEST(GButtonLock, LockRedrawsDarkEveryTimeAndUnlockRestores) {
  testkit::OpenScreen(2);
  GSAttr a{20, 410, 130, 430, 0, 0};
  GButton button(&a, "Повтор"_cp866);
  const testkit::Screen unlocked = testkit::ScreenNow();
  button.LockButton();
  EXPECT_EQ(button.locked, 1);
  const testkit::Screen locked = testkit::ScreenNow();
  // This point lies inside the edge rings and above the caption's rows, so it shows the plain
  // face.
  EXPECT_EQ(locked.At(25, 415), 8);
  // Locking a locked button draws again: the scribble goes.
  setfillstyle(SOLID_FILL, 5);
  bar(20, 410, 130, 430);
  button.LockButton();
  EXPECT_EQ(testkit::Diff(locked, testkit::ScreenNow()), "");
  button.UnLockButton();
  EXPECT_EQ(button.locked, 0);
  EXPECT_EQ(testkit::Diff(unlocked, testkit::ScreenNow()), "");
}

TEST(GButtonLook, UnknownLockedValueDrawsTheCaptionOnly) {
  testkit::OpenScreen(2);
  GSAttr a{20, 410, 130, 430, 0, 0};
  GButton button(&a, "Прослушать"_cp866);
  setfillstyle(SOLID_FILL, 5);
  bar(20, 410, 130, 430);
  // Set directly, as the lock calls tested above give only 1 and 0. The fill in 5 just before
  // makes anything RestoreButton paints stand out.
  button.locked = 2;
  button.RestoreButton();
  const testkit::Screen s = testkit::ScreenNow();
  // The rectangle is 2 larger on every side, so FaceAround's inset lands on the button's own
  // bounds, 20 to 130 and 410 to 430. The check therefore covers the edge rings too: they must
  // still be 5.
  ExpectRegions(s, FaceAround({18, 408, 132, 432}, {39, 418, 118, 425}, 5));
  EXPECT_EQ(testkit::TextAt(s, "Прослушать"_cp866, 39, 418, 0, 5), "");
}

TEST(GButtonLook, LongCaptionIsClippedToTheFace) {
  testkit::OpenScreen(2);
  GSAttr a{20, 410, 130, 430, 0, 0};
  GButton button(&a, "WWWWWWWWWWWWWWWWWWWW");   // 160 pixels in a 103-pixel face
  const testkit::Screen s = testkit::ScreenNow();
  ExpectRegions(s, Released({20, 410, 130, 430}));
  // The 103 caption columns run from 24 to 126. Columns 22, 23, 127 and 128 are face between the
  // clip and the rings, and must stay 7 although the text is wider.
  ExpectRegions(s, {{{22, 412, 23, 428}, 7, "left of the clip"}, {{127, 412, 128, 428}, 7, "right of the clip"}});
}

TEST(GButtonLook, ViewportComesBackWithClippingOn) {
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "released");
    testkit::OpenScreen(2);
    // Clipping is off beforehand, so the expected 1 shows that drawing a button turns it on, while
    // the corners come back as they were.
    setviewport(0, 0, 639, 479, 0);
    GSAttr a{20, 410, 130, 430, 0, 0};
    GButton button(&a, "OK");
    if (pressed) button.ClickButton();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(testkit::ViewportNow(), (testkit::Viewport{0, 0, 639, 479, 1}));
  }
}

TEST(GButtonLook, EmptyCaptionDrawsOnlyTheFace) {
  testkit::OpenScreen(2);
  GSAttr a{20, 410, 130, 430, 0, 0};
  GButton button(&a, "");
  const testkit::Screen s = testkit::ScreenNow();
  ExpectRegions(s, Released({20, 410, 130, 430}));
  // TextAt reports a mismatch for a text without pixels, so the whole face inside the rings is
  // checked as one flat region instead.
  EXPECT_EQ(testkit::RegionNot(s, {22, 412, 128, 428}, 7), "");
}

}   // namespace
