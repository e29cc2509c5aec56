// SPDX-License-Identifier: GPL-2.0-or-later
// The software pointer: drawing with its hot spot and transparent colour,
// background save and restore, motion, limits, buttons and the pointer file.
#include "mouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bgi.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "pointer_files.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

namespace headless = platform::headless;

// A screen where every pixel differs from its neighbours, so that a pixel
// restored to the wrong place shows.
void PaintPattern() {
  // One step right adds 3 and one step down adds 5, modulo 16, so (0,0), (1,0) and (0,1) get
  // colours 0, 3 and 5.
  for (int y = 0; y < testkit::kHeight; ++y)
    for (int x = 0; x < testkit::kWidth; ++x) putpixel(x, y, (x * 3 + y * 5) % 16);
}

// The screen as it should be with `image` drawn at (x, y) over `under`.
testkit::Screen Composite(const testkit::Screen& under, const PointerImage& image, int x, int y) {
  // Works on a copy, so the saved background can be reused for the next position.
  testkit::Screen s = under;
  for (int r = 0; r < image.height; ++r)
    for (int c = 0; c < image.width; ++c) {
      // The hot spot lands on (x, y). With hot spot (1, 1) at (100, 100), the image's top left
      // pixel goes to (99, 99).
      const int sx = x - image.seg_x + c, sy = y - image.seg_y + r;
      const uint8_t v = image.pixels[size_t(r) * size_t(image.width) + size_t(c)];
      // Pixels off the screen are skipped before Set is called. Only 0 is see-through; hide_pixel
      // plays no part.
      if (v != 0 && sx >= 0 && sx < testkit::kWidth && sy >= 0 && sy < testkit::kHeight) s.Set(sx, sy, v);
    }
  return s;
}

// 4 x 3, hot spot (1, 1); zeros are transparent, and the 5s equal hide_pixel
// but are drawn.
const PointerImage kArrow = Record(4, 3, 1, 1, {9, 0, 9, 0, 0, 14, 14, 0, 12, 12, 0, 5}, 5);

// Tests compare the whole screen with a model: background_ with image_ laid over it at the
// expected position. Unlike the hit tests, each test owns its Mouse through mouse_ and does not
// use the global M.
class MouseTest : public testing::Test {
 protected:
  void SetUp() override { Start(kArrow); }

  // Leaves the pointer loaded but hidden. The background is captured before the new Mouse exists,
  // so it holds the bare pattern. Tests may call this again to begin a case with another image.
  void Start(const PointerImage& image) {
    testkit::OpenScreen(2);
    PaintPattern();
    background_ = testkit::ScreenNow();
    image_ = image;
    mouse_ = std::make_unique<Mouse>();
    mouse_->SetCursor(WriteTestFile(EncodePointerFile({image})).c_str(), 0);
  }

  // Moves the host pointer and lets the shown pointer follow it.
  int16_t MoveTo(int x, int y) {
    // Returns what DoMouse reports: 1 when the pointer moved, 0 when it did not. The position is
    // not checked here, since limits may stop the pointer short of (x, y).
    headless::mouse_to(x, y);
    return mouse_->DoMouse();
  }

  // The pointer must be shown. Because the whole screen is compared, remains of the image at an
  // earlier position fail the test as well.
  void ExpectPointerAt(int x, int y) {
    EXPECT_EQ(mouse_->GetMouseX(), x);
    EXPECT_EQ(mouse_->GetMouseY(), y);
    EXPECT_EQ(testkit::Diff(Composite(background_, image_, x, y), testkit::ScreenNow()), "");
  }

  // The screen without the pointer. Together with image_ it must match what mouse_ works on, so a
  // test that loads another record has to update image_ itself.
  testkit::Screen background_;
  PointerImage image_;
  std::unique_ptr<Mouse> mouse_;
};

// The limits are inclusive, so a 640 x 480 screen gives 639 and 479. Neither the constructor nor
// SetCursor may draw anything.
TEST_F(MouseTest, ConstructedHiddenWithTheScreenAsLimits) {
  EXPECT_EQ(mouse_->mouse_state, 0);
  EXPECT_EQ(mouse_->mouse_minx, 0);
  EXPECT_EQ(mouse_->mouse_miny, 0);
  EXPECT_EQ(mouse_->mouse_maxx, 639);
  EXPECT_EQ(mouse_->mouse_maxy, 479);
  EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
}

TEST_F(MouseTest, MotionBeforeConstructionIsDropped) {
  // The old Mouse goes first, so that it cannot take the motion meant to arrive during the next
  // construction.
  mouse_.reset();
  headless::mouse_to(300, 200);   // reaches the driver at the constructor's first call
  mouse_ = std::make_unique<Mouse>();
  mouse_->SetCursor(WriteTestFile(EncodePointerFile({image_})).c_str(), 0);
  mouse_->ShowMouse();
  // The constructor has discarded the motion to (300,200), so there is nothing to report and the
  // pointer stays at its starting position (0,0).
  EXPECT_EQ(mouse_->DoMouse(), 0);
  ExpectPointerAt(0, 0);
}

// Hot spot (3, 2) picks index 2 * 4 + 3 = 11, a pixel of colour 5. That equals the record's
// hide_pixel and must still appear on the screen.
TEST_F(MouseTest, HotSpotLiesOnThePositionAndZeroIsTransparent) {
  struct Case {
    int16_t seg_x, seg_y;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{2, 0}}) {
    SCOPED_TRACE(testing::Message() << "hot spot (" << c.seg_x << "," << c.seg_y << ")");
    PointerImage image = kArrow;
    image.seg_x = c.seg_x;
    image.seg_y = c.seg_y;
    Start(image);
    mouse_->ShowMouse();
    EXPECT_EQ(MoveTo(100, 100), 1);
    ExpectPointerAt(100, 100);
    const uint8_t hot = image.pixels[size_t(c.seg_y) * 4 + size_t(c.seg_x)];
    if (hot != 0) {
      EXPECT_EQ(headless::pixel(100, 100), hot);
    }
  }
}

// The second ShowMouse must not save the background again: the pointer is already on the screen
// and would become part of what HideMouse puts back. The second HideMouse must likewise leave the
// screen alone.
TEST_F(MouseTest, ShowTwiceThenHideRestoresTheScreen) {
  mouse_->ShowMouse();
  MoveTo(50, 40);
  mouse_->ShowMouse();
  ExpectPointerAt(50, 40);
  mouse_->HideMouse();
  EXPECT_EQ(mouse_->mouse_state, 0);
  EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
  mouse_->HideMouse();
  EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
}

// The first moves are shorter than the 4 x 3 image, so old and new places overlap. The old
// background has to be put back before the new one is saved, or bits of the pointer would be saved
// with it. The later moves jump between corners, where the image is clipped.
TEST_F(MouseTest, MovesOverlappingAndFarKeepTheBackgroundTrue) {
  mouse_->ShowMouse();
  const int path[][2] = {{100, 100}, {102, 101}, {101, 100}, {101, 102}, {300, 200}, {639, 479},
                         {637, 478}, {0, 0},     {1, 479},   {639, 0},   {320, 240}};
  for (const auto& p : path) {
    SCOPED_TRACE(testing::Message() << "to (" << p[0] << "," << p[1] << ")");
    EXPECT_EQ(MoveTo(p[0], p[1]), 1);
    ExpectPointerAt(p[0], p[1]);
  }
  mouse_->HideMouse();
  EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
}

TEST_F(MouseTest, DoMouseWithoutMotionChangesNothing) {
  mouse_->ShowMouse();
  MoveTo(200, 150);
  const testkit::Screen shown = testkit::ScreenNow();
  EXPECT_EQ(mouse_->DoMouse(), 0);
  // The distance is zero, so DoMouse has to return 0 even though the host was asked to move.
  headless::mouse_to(200, 150);   // a move to where it already is
  EXPECT_EQ(mouse_->DoMouse(), 0);
  EXPECT_EQ(testkit::Diff(shown, testkit::ScreenNow()), "");
}

TEST_F(MouseTest, HiddenPointerLeavesTheCountersInTheDriver) {
  headless::mouse_to(50, 60);
  mouse_->LeftPressed();   // a driver call, so that the move has arrived
  // A hidden pointer reports no motion, and it must not consume it either: the counters are needed
  // after ShowMouse.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mouse_->DoMouse(), 0);
  EXPECT_EQ(mouse_->GetMouseX(), 0);
  EXPECT_EQ(mouse_->GetMouseY(), 0);
  EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
  mouse_->ShowMouse();
  // The first call after showing takes up the waiting motion, which carries the pointer from (0,0)
  // to (50,60).
  EXPECT_EQ(mouse_->DoMouse(), 1);
  ExpectPointerAt(50, 60);
}

// Motion is applied first and each axis is then held separately. In the window case, (150,100) to
// (300,20) is cut to x = 200 and y = 50. The limits themselves are allowed positions.
TEST_F(MouseTest, PositionIsHeldInsideTheLimits) {
  struct Case {
    const char* name;
    int limits[4];   // x, y, x1, y1; all -1: the screen
    int from[2], to[2];
    int want[2];
  };
  const Case cases[] = {
      {"far right", {-1, -1, -1, -1}, {600, 100}, {5600, 100}, {639, 100}},
      {"past the left edge", {-1, -1, -1, -1}, {10, 10}, {-500, 10}, {0, 10}},
      {"past the bottom", {-1, -1, -1, -1}, {10, 10}, {10, 9000}, {10, 479}},
      {"past the top left", {-1, -1, -1, -1}, {10, 10}, {-3, -4}, {0, 0}},
      {"window, right and above", {100, 50, 200, 150}, {150, 100}, {300, 20}, {200, 50}},
      {"window, left and below", {100, 50, 200, 150}, {150, 100}, {0, 400}, {100, 150}},
      {"window bounds are inclusive", {100, 50, 200, 150}, {150, 100}, {200, 150}, {200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(kArrow);
    mouse_->ShowMouse();
    MoveTo(c.from[0], c.from[1]);
    // Limits are set after the first move, with the pointer already inside them. A first value of
    // -1 leaves the screen limits in place.
    if (c.limits[0] >= 0) {
      // The casts are required, because brace initialisation does not allow an int variable to be
      // narrowed to int16_t.
      GSAttr window{int16_t(c.limits[0]), int16_t(c.limits[1]), int16_t(c.limits[2]), int16_t(c.limits[3]), 0, 0};
      mouse_->SetMouseWindow(&window);
      // The position waits for the next DoMouse.
      EXPECT_EQ(mouse_->GetMouseX(), c.from[0]);
    }
    MoveTo(c.to[0], c.to[1]);
    ExpectPointerAt(c.want[0], c.want[1]);
  }
}

// This overload takes the corners as plain numbers instead of a GSAttr. The target (5,5) lies
// below both minimums, so the pointer ends on the corner (10,20).
TEST_F(MouseTest, SetMouseWindowByCorners) {
  mouse_->SetMouseWindow(10, 20, 30, 40);
  EXPECT_EQ(mouse_->mouse_minx, 10);
  EXPECT_EQ(mouse_->mouse_miny, 20);
  EXPECT_EQ(mouse_->mouse_maxx, 30);
  EXPECT_EQ(mouse_->mouse_maxy, 40);
  mouse_->ShowMouse();
  MoveTo(5, 5);   // the first DoMouse pulls the position inside
  ExpectPointerAt(10, 20);
}

// Each query returns 1 only when its own button is down and the other is up. With both held, both
// return 0.
TEST_F(MouseTest, ButtonsCountOnlyAlone) {
  struct Case {
    bool left, right;
    int16_t want_left, want_right;
  };
  for (const Case c :
       {Case{false, false, 0, 0}, Case{true, false, 1, 0}, Case{false, true, 0, 1}, Case{true, true, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "left " << c.left << " right " << c.right);
    // Button changes are queued and arrive through driver calls, so the queue is emptied before
    // anything is checked. RightPressed serves there only as such a call, and its result is
    // ignored.
    headless::mouse_button(0, c.left);
    headless::mouse_button(1, c.right);
    while (headless::pending_events() > 0) mouse_->RightPressed();
    EXPECT_EQ(mouse_->LeftPressed(), c.want_left);
    EXPECT_EQ(mouse_->RightPressed(), c.want_right);
  }
}

// For a window from (100,100) to (300,300) the strip covers x 103 to 297 and y 103 to 119, all
// inclusive.
TEST_F(MouseTest, TitleStripTest) {
  GSAttr a{100, 100, 300, 300, 0, 0};
  struct Case {
    int x, y;
    int16_t want;
  };
  const Case cases[] = {{103, 103, 1}, {102, 110, 0}, {110, 102, 0}, {297, 110, 1},
                        {298, 110, 0}, {110, 119, 1}, {110, 120, 0}, {200, 250, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
    // The position is written straight into the object, so the test depends on neither motion nor
    // a shown pointer.
    mouse_->mousex = int16_t(c.x);
    mouse_->mousey = int16_t(c.y);
    EXPECT_EQ(mouse_->CheckWindowPressed(&a), c.want);
  }
}

// Records have no fixed length, so reaching one means stepping over those before it. Here they
// take 10 + 4 and 10 + 3 bytes, which puts record 2 at byte 27. A negative number such as -3
// selects record 0.
TEST_F(MouseTest, SetCursorKeepsTheAskedRecord) {
  const PointerImage records[] = {
      Solid(2, 2, 0, 0, 1),
      Record(3, 1, 1, 0, {4, 4, 4}),
      Record(5, 2, 4, 1, {1, 2, 3, 4, 5, 6, 7, 0, 9, 10}, 7),
  };
  // The tag keeps this file apart from the one Start writes under the same test name. Without it,
  // Start in the loop would overwrite the three records.
  const std::string path = WriteTestFile(EncodePointerFile({records[0], records[1], records[2]}), "_three");
  struct Case {
    int16_t number;
    int want;
  };
  for (const Case c : {Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{-3, 0}}) {
    SCOPED_TRACE(testing::Message() << "record " << c.number);
    Start(kArrow);
    mouse_->SetCursor(path.c_str(), c.number);
    const PointerImage& r = records[c.want];
    EXPECT_EQ(mouse_->MWAH->width, r.width);
    EXPECT_EQ(mouse_->MWAH->height, r.height);
    EXPECT_EQ(mouse_->MWAH->seg_x, r.seg_x);
    EXPECT_EQ(mouse_->MWAH->seg_y, r.seg_y);
    EXPECT_EQ(mouse_->MWAH->hide_pixel, r.hide_pixel);
    // ExpectPointerAt draws its model from image_, which Start had set to kArrow.
    image_ = r;
    mouse_->ShowMouse();
    MoveTo(200, 200);
    ExpectPointerAt(200, 200);
    mouse_->HideMouse();
    EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
  }
}

TEST_F(MouseTest, PixelWorkIsOnWholeScreenAndGivesTheViewportBack) {
  mouse_->ShowMouse();
  MoveTo(50, 50);
  // Set while the pointer is shown, so the next move must erase and draw with a foreign viewport
  // active. Taken relative to it, (60,70) would land at (70,90).
  setviewport(10, 20, 300, 200, 1);
  auto expect_viewport = [](const char* after) {
    SCOPED_TRACE(after);
    // The corners must come back unchanged. The last value is expected to be 0, although
    // setviewport was called with 1.
    EXPECT_EQ(testkit::ViewportNow(), (testkit::Viewport{10, 20, 300, 200, 0}));
  };
  MoveTo(60, 70);
  expect_viewport("DoMouse");
  ExpectPointerAt(60, 70);
  mouse_->HideMouse();
  expect_viewport("HideMouse");
  mouse_->ShowMouse();
  expect_viewport("ShowMouse");
  ExpectPointerAt(60, 70);
}

// Near the edges, and with hot spots that push the image off the screen, only
// the on-screen pixels are drawn and the background still comes back.
TEST_F(MouseTest, ImagePartlyOrWhollyOffTheScreen) {
  // With hot spot (-700, 0) at x = 100, the image starts at x = 800 and no pixel is visible. At
  // (635,470) with hot spot (0, 0), 5 of 12 columns and 10 of 17 rows remain.
  struct Case {
    int16_t seg_x, seg_y;
    int x, y;
  };
  const Case cases[] = {
      {0, 0, 639, 479},    {0, 0, 635, 470}, {11, 16, 0, 0}, {11, 16, 5, 479}, {-5, -5, 639, 479},
      {-700, 0, 100, 100}, {100, 100, 0, 0}, {6, 8, 639, 0}, {6, 8, 0, 479},   {-20, 3, 630, 200},
  };
  std::vector<uint8_t> px(12 * 17);
  // Every seventh pixel is see-through and the others run through 1 to 15: index 1 gives 2, index
  // 7 gives 0 and index 15 gives 1.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 7 == 0 ? 0 : 1 + i % 15);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hot spot (" << c.seg_x << "," << c.seg_y << ") at (" << c.x << "," << c.y
                                    << ")");
    Start(Record(12, 17, c.seg_x, c.seg_y, px));
    mouse_->ShowMouse();
    MoveTo(c.x, c.y);
    ExpectPointerAt(c.x, c.y);
    // Going to the middle and back covers both directions: restoring a clipped background before a
    // full image, and a full one before a clipped image. The hide that follows then happens at the
    // edge.
    MoveTo(320, 240);
    ExpectPointerAt(320, 240);
    MoveTo(c.x, c.y);
    mouse_->HideMouse();
    EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "");
  }
}

TEST_F(MouseTest, DestructorPutsBackOnlyAShownPointersBackground) {
  mouse_->ShowMouse();
  MoveTo(100, 100);
  mouse_.reset();
  EXPECT_EQ(testkit::Diff(background_, testkit::ScreenNow()), "") << "shown pointer removed";

  Start(kArrow);
  mouse_->ShowMouse();
  MoveTo(100, 100);
  mouse_->HideMouse();
  // The bar is painted over the place the hidden pointer last held. A destructor that put back its
  // saved background regardless of mouse_state would punch a hole in it.
  setfillstyle(SOLID_FILL, 4);
  bar(90, 90, 110, 110);
  const testkit::Screen drawn = testkit::ScreenNow();
  mouse_.reset();
  EXPECT_EQ(testkit::Diff(drawn, testkit::ScreenNow()), "") << "a hidden pointer's old background is stale";
}

// ---- The pointer file as outside input ------------------------------------

// Runs SetCursor and returns the exit code it ended the program with.
std::optional<int> SetCursorExit(Mouse& mouse, const std::string& path, int16_t number) {
  // In the tests, ending the program arrives as a dos::ProgramExit exception. An empty result
  // means that SetCursor returned normally, so comparing with 1 also fails when a file is
  // accepted.
  try {
    mouse.SetCursor(path.c_str(), number);
  } catch (const dos::ProgramExit& e) {
    return e.code;
  }
  return std::nullopt;
}

TEST_F(MouseTest, MissingFileStopsTheProgram) {
  const std::string path = testkit::TempPath("no_such_pointer_file.dat");
  EXPECT_EQ(SetCursorExit(*mouse_, path, 0), 1);
  EXPECT_EQ(headless::stdout_text(), "\a File not found " + path + "\n");
  // Graphics mode must have been left by the time the program stops.
  EXPECT_FALSE(headless::graphics_active());
}

// The order of checks shows in the messages. The size is judged before the pixels are read, so
// 32767 x 32767 with three bytes behind it is reported as unusable, not as cut short. A file that
// ends exactly after a record gives the count message, while two more bytes give a cut header.
TEST_F(MouseTest, BadFilesAreRefusedWithTheirProblem) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int16_t number;
    const char* problem;
  };
  const auto good = EncodePointerFile({Solid(2, 2, 0, 0, 3)});
  // Takes head by value, so good stays intact for the cases that use it again.
  auto with_tail = [](std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  std::vector<uint8_t> short_pixels = good;
  short_pixels.pop_back();
  const Case cases[] = {
      {"empty", {}, 0, "it holds 0 pointer records, record 0 was asked for"},
      {"half a header", {2, 0, 2, 0, 0}, 0, "pointer record 0 is cut short in its header"},
      {"pixels cut short", short_pixels, 0, "pointer record 0 is cut short in its pixels"},
      {"zero width", EncodePointerFile({Record(0, 2, 0, 0, {})}), 0, "pointer record 0 has an unusable size 0 x 2"},
      {"negative height", EncodePointerFile({Record(2, -3, 0, 0, {})}), 0,
       "pointer record 0 has an unusable size 2 x -3"},
      {"huge", EncodePointerFile({Record(1000, 1000, 0, 0, {})}), 0,
       "pointer record 0 has an unusable size 1000 x 1000"},
      {"largest int16", EncodePointerFile({Record(32767, 32767, 0, 0, {1, 2, 3})}), 0,
       "pointer record 0 has an unusable size 32767 x 32767"},
      {"one record, second asked for", good, 1, "it holds 1 pointer record, record 1 was asked for"},
      {"two records, sixth asked for", with_tail(good, good), 5, "it holds 2 pointer records, record 5 was asked for"},
      {"bad second record", with_tail(good, EncodePointerFile({Record(-1, 1, 0, 0, {})})), 1,
       "pointer record 1 has an unusable size -1 x 1"},
      {"second record cut short", with_tail(good, {4, 0}), 1, "pointer record 1 is cut short in its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has closed graphics, so each one needs a newly opened screen as well as a
    // fresh Mouse holding kArrow.
    Start(kArrow);
    const std::string path = WriteTestFile(c.bytes, "_bad");
    EXPECT_EQ(SetCursorExit(*mouse_, path, c.number), 1);
    EXPECT_EQ(headless::stdout_text(), "\a Bad pointer file " + path + ": " + c.problem + "\n");
    EXPECT_FALSE(headless::graphics_active());
    // The object keeps its old record and stays sound.
    EXPECT_EQ(mouse_->MWAH->width, kArrow.width);
    EXPECT_EQ(mouse_->MWAH->height, kArrow.height);
  }
}

// Three bytes are too few for another header. That would be an error if record 1 were asked for,
// but reading stops once record 0 is complete.
TEST_F(MouseTest, TrailingBytesAfterTheAskedRecordAreIgnored) {
  std::vector<uint8_t> bytes = EncodePointerFile({kArrow});
  bytes.insert(bytes.end(), {1, 2, 3});
  mouse_->SetCursor(WriteTestFile(bytes).c_str(), 0);
  mouse_->ShowMouse();
  MoveTo(30, 30);
  ExpectPointerAt(30, 30);
}

}   // namespace
