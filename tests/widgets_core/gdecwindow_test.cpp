// SPDX-License-Identifier: GPL-2.0-or-later
// The decorated window: frame, title bar styles, the band under the title,
// the status line, and the pop-up switch.
#include "gdecwindow.h"

#include <gtest/gtest.h>

#include "bgi.h"
#include "cp866.h"
#include "support/screen.h"

namespace {

using testkit::ExpectRegions;
using testkit::RegionCase;

// Pins the exact pixels of a decorated window and of what its status line, pop-up switch and
// repaint change. Each test opens a screen in colour 2 and builds a window, whose constructor
// already draws it. The layout tests then check a copy of the screen strip by strip, taking the
// copy before TextAt draws on the live screen. The repaint and switch tests compare whole copies,
// using a scribble or a single marked pixel to tell whether the window was drawn again.
TEST(GDecWindow, NoteSelectionWindowFrameTitleAndBand) {
  testkit::OpenScreen(2);
  GSAttr a{450, 10, 630, 470, 7, 0};
  GDecWindow w(&a, "Ноты"_cp866, 1);
  const testkit::Screen s = testkit::ScreenNow();
  // The strips go from the outer edge inwards and leave a hole for the title: four letters of 8
  // pixels from 460 end at 491, so the bar resumes at 492, and the text rows 17 to 24 lie between
  // the bar strips 13-16 and 25-28.
  ExpectRegions(s, {
                        {{450, 10, 630, 10}, 7, "ring 0 top"},
                        {{450, 10, 450, 470}, 7, "ring 0 left"},
                        {{451, 470, 630, 470}, 0, "ring 0 bottom"},
                        {{630, 11, 630, 470}, 0, "ring 0 right"},
                        {{451, 11, 629, 11}, 15, "ring 1 top"},
                        {{451, 11, 451, 469}, 15, "ring 1 left"},
                        {{452, 469, 629, 469}, 8, "ring 1 bottom"},
                        {{629, 12, 629, 469}, 8, "ring 1 right"},
                        {{452, 12, 628, 12}, 15, "rim top (colour 255)"},
                        {{452, 12, 452, 28}, 15, "rim left"},
                        {{628, 12, 628, 28}, 15, "rim right"},
                        {{453, 13, 627, 16}, 1, "bar above the title"},
                        {{453, 25, 627, 28}, 1, "bar below the title"},
                        {{453, 13, 459, 28}, 1, "bar left of the title"},
                        {{492, 13, 627, 28}, 1, "bar right of the title"},
                        {{452, 29, 627, 29}, 7, "band under the bar"},
                        {{453, 30, 626, 30}, 8, "dark separator"},
                        {{453, 31, 626, 31}, 0, "black separator"},
                        {{454, 32, 625, 466}, 7, "client area"},
                    });
  EXPECT_EQ(testkit::TextAt(s, "Ноты"_cp866, 460, 17, 15, 1), "");
  EXPECT_EQ(testkit::OutsideNot(s, {450, 10, 630, 470}, 2), "");
  // Color holds the title style passed as the third argument, not the body colour 7 from the
  // attributes.
  EXPECT_EQ(w.Color, 1);
  EXPECT_EQ(w.HaveStatusBar, 0);
  EXPECT_EQ(w.HavePopUp, 0);
}

TEST(GDecWindow, StatusLineOfTheNoteSelectionWindow) {
  testkit::OpenScreen(2);
  GSAttr a{450, 10, 630, 470, 7, 0};
  GDecWindow w(&a, "Ноты"_cp866, 1);
  static_cast<GWindow&>(w).AddStatusBar("Выберите ноту"_cp866);
  const testkit::Screen s = testkit::ScreenNow();
  // The 13 characters take 104 pixels, 458 to 561, so the clear area on the right starts at 562.
  // The text rows are 456 to 463, between the strips ending at 455 and starting at 464.
  ExpectRegions(s, {
                        {{452, 448, 626, 448}, 7, "light grey line"},
                        {{452, 449, 626, 449}, 15, "white line"},
                        {{452, 450, 628, 455}, 7, "status area above the text"},
                        {{452, 464, 628, 468}, 7, "status area below the text"},
                        {{452, 450, 457, 468}, 7, "status area left of the text"},
                        {{562, 450, 628, 468}, 7, "status area right of the text"},
                    });
  EXPECT_EQ(testkit::TextAt(s, "Выберите ноту"_cp866, 458, 456, 0, 7), "");
}

TEST(GDecWindow, AddStatusBarAgainReplacesTheText) {
  testkit::OpenScreen(2);
  GSAttr a{450, 10, 630, 470, 7, 0};
  GDecWindow w(&a, "Ноты"_cp866, 1);
  w.AddStatusBar("Выберите ноту"_cp866);
  w.AddStatusBar("Да"_cp866);
  const testkit::Screen s = testkit::ScreenNow();
  // The new text is 16 pixels wide and ends at 473, while the old one reached 561. Leftovers of
  // the longer text would show from 474 on.
  EXPECT_EQ(testkit::RegionNot(s, {474, 450, 628, 468}, 7), "");
  EXPECT_EQ(testkit::TextAt(s, "Да"_cp866, 458, 456, 0, 7), "");
}

// (100,100)-(300,300) in body colour 3, so that the band, the separator and
// the right-hand line stand out from the client area.
TEST(GDecWindow, BandClosedAndOpen) {
  struct Case {
    bool open;
    std::vector<RegionCase> regions;
  };
  // Opening the band adds 20 rows: its lower end moves from 119 to 139 and the two separator lines
  // from 120 and 121 to 140 and 141. The right-hand line also ends earlier, at 276 instead of 297,
  // and below it column 296 shows the body colour.
  const Case cases[] = {
      {false,
       {{{102, 119, 297, 119}, 7, "band under the bar"},
        {{103, 120, 296, 120}, 8, "dark separator on y+20"},
        {{103, 121, 296, 121}, 0, "black separator on y+21"},
        {{296, 122, 296, 297}, 7, "right line to y1-3"},
        {{104, 122, 295, 296}, 3, "client area"},
        {{104, 297, 295, 297}, 15, "panel ring 3 at the bottom: no status line"},
        {{103, 298, 298, 298}, 7, "panel ring 2 at the bottom"}}},
      {true,
       {{{102, 119, 297, 139}, 7, "band under the bar"},
        {{103, 140, 296, 140}, 8, "dark separator on y+40"},
        {{103, 141, 296, 141}, 0, "black separator on y+41"},
        {{296, 142, 296, 276}, 7, "right line to y1-24"},
        {{296, 277, 296, 296}, 3, "client area under the shortened line"},
        {{104, 142, 295, 296}, 3, "client area"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open ? "band open" : "band closed");
    testkit::OpenScreen(2);
    GSAttr a{100, 100, 300, 300, 3, 0};
    GDecWindow w(&a, "Ab", 1);
    // The window starts with the band closed, so the open case is reached by switching it on after
    // construction.
    if (c.open) static_cast<GWindow&>(w).PopUpOn();
    ExpectRegions(testkit::ScreenNow(), c.regions);
  }
}

TEST(GDecWindow, PopUpSwitchRepaintsOnlyOnAChange) {
  testkit::OpenScreen(2);
  GSAttr a{100, 100, 300, 300, 3, 0};
  GDecWindow w(&a, "Ab", 1);
  // Copied before the mark is set, so the last comparison can ask for a window without it.
  const testkit::Screen closed = testkit::ScreenNow();
  // A mark in the client area shows whether a repaint happened.
  putpixel(200, 200, 12);
  const testkit::Screen marked = testkit::ScreenNow();
  // The band is already closed, so nothing may be drawn and the mark must survive.
  w.PopUpOff();
  EXPECT_EQ(testkit::Diff(marked, testkit::ScreenNow()), "") << "PopUpOff on a closed band";
  w.PopUpOn();
  EXPECT_EQ(w.HavePopUp, 1);
  // Opening is a real change and may wipe the mark, so it is set again before the second PopUpOn.
  putpixel(200, 200, 12);
  const testkit::Screen open_marked = testkit::ScreenNow();
  w.PopUpOn();
  EXPECT_EQ(testkit::Diff(open_marked, testkit::ScreenNow()), "") << "PopUpOn on an open band";
  w.PopUpOff();
  EXPECT_EQ(w.HavePopUp, 0);
  // Equal only if closing drew the window again, since the mark at (200,200) is not in this copy.
  EXPECT_EQ(testkit::Diff(closed, testkit::ScreenNow()), "") << "closing gives the fresh window back";
}

TEST(GDecWindow, TitleStyles) {
  struct Case {
    int16_t style, body;
    int rim, inside;
  };
  // Styles 1 and 8 have rim and bar colours of their own. For the other styles listed, both follow
  // the body colour, which is why the last two rows use different bodies, 3 and 6.
  const Case cases[] = {
      {1, 7, 15, 1},   // blue with a white rim
      {8, 7, 0, 8},    // dark grey with a black rim
      {4, 3, 3, 3},    // flat in the body colour
      {0, 3, 3, 3},  {15, 6, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " body " << c.body);
    testkit::OpenScreen(2);
    GSAttr a{100, 100, 300, 300, c.body, 0};
    GDecWindow w(&a, "Ab", c.style);
    const testkit::Screen s = testkit::ScreenNow();
    // "Ab" covers 110 to 125 and rows 107 to 114; the strips enclose that box, so the bar resumes
    // at 126.
    ExpectRegions(s, {
                          {{102, 102, 298, 102}, c.rim, "rim top"},
                          {{102, 102, 102, 118}, c.rim, "rim left"},
                          {{298, 102, 298, 118}, c.rim, "rim right"},
                          {{103, 103, 297, 106}, c.inside, "bar above the title"},
                          {{103, 115, 297, 118}, c.inside, "bar below the title"},
                          {{103, 103, 109, 118}, c.inside, "bar left of the title"},
                          {{126, 103, 297, 118}, c.inside, "bar right of the title"},
                      });
    // The title is white in every style of the table, the flat ones included.
    EXPECT_EQ(testkit::TextAt(s, "Ab", 110, 107, 15, c.inside), "");
  }
}

TEST(GDecWindow, RepaintWipesWhatTheOwnerDrewAndKeepsTheStatusLine) {
  testkit::OpenScreen(2);
  GSAttr a{450, 10, 630, 470, 7, 0};
  GDecWindow w(&a, "Ноты"_cp866, 1);
  w.AddStatusBar("Выберите ноту"_cp866);
  // Taken with the status line in place, so the final comparison fails if Repaint drops it.
  const testkit::Screen drawn = testkit::ScreenNow();
  setfillstyle(SOLID_FILL, 4);
  // Covers the window's full rectangle, frame and title included, so Repaint has to bring back
  // every part and not just the client area.
  bar(450, 10, 630, 470);
  static_cast<GWindow&>(w).Repaint();
  EXPECT_EQ(testkit::Diff(drawn, testkit::ScreenNow()), "");
}

}   // namespace
