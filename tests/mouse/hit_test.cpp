// SPDX-License-Identifier: GPL-2.0-or-later
// The hit-testing helpers on scripted mouse paths: which rectangle each one
// takes, the held-button tracking, the entry field's cursor cell, centred text.
#include "mouse_1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bgi.h"
#include "cp866.h"
#include "gbutton.h"
#include "ginput.h"
#include "platform/headless.h"
#include "pointer_files.h"
#include "support/screen.h"

namespace {

namespace headless = platform::headless;

// A 3 x 3 pointer with its hot spot in the middle, so that it covers little.
const PointerImage kDot = Solid(3, 3, 1, 1, 13);

// InWindow, CheckInput and the others are handed no pointer object, so the fixture drives them
// through the global M. The fixture owns M: Start replaces it and TearDown deletes it.
class HitTest : public testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    // The poll callback goes first, so that it cannot run while M is being deleted.
    headless::on_poll(nullptr);
    delete M;
    M = nullptr;
  }

  // Also called inside loops to give each case a new screen. The old Mouse is deleted before the
  // screen is reopened, because its destructor may still put back the background under a shown
  // pointer.
  void Start() {
    headless::on_poll(nullptr);
    delete M;
    testkit::OpenScreen(2);
    M = new Mouse();
    M->SetCursor(WriteTestFile(EncodePointerFile({kDot})).c_str(), 0);
    M->ShowMouse();
  }

  // The host move only reaches the pointer when DoMouse runs. A failed ASSERT here leaves this
  // helper, not the calling test.
  static void MoveTo(int x, int y) {
    headless::mouse_to(x, y);
    M->DoMouse();
    ASSERT_EQ(M->GetMouseX(), x);
    ASSERT_EQ(M->GetMouseY(), y);
  }

  // LeftPressed is a driver call, so it also takes the press off the event queue. Events queued
  // afterwards are then the ones that pending_events counts.
  static void HoldLeft() {
    headless::mouse_button(0, true);
    ASSERT_EQ(M->LeftPressed(), 1);
  }

  // The screen without the pointer.
  static testkit::Screen CaptureUnder() {
    // A shown pointer is part of the screen's pixels, so it has to be hidden for the capture and
    // then shown again. The caller must have it shown beforehand, as it is shown on return.
    M->HideMouse();
    testkit::Screen s = testkit::ScreenNow();
    M->ShowMouse();
    return s;
  }
};

// The rectangle is half-open: 20 <= x < 130 and 410 <= y < 430. So (129,429) is inside while
// (130,420) and (50,430) are not.
TEST_F(HitTest, InWindowTakesTheLeftAndTopEdgesOnly) {
  GSAttr key{20, 410, 130, 430, 0, 0};
  struct Case {
    int x, y;
    int16_t want;
  };
  const Case cases[] = {{20, 420, 1}, {130, 420, 0}, {129, 429, 1}, {50, 430, 0},
                        {19, 420, 0}, {50, 410, 1},  {50, 409, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << "," << c.y << ")");
    MoveTo(c.x, c.y);
    EXPECT_EQ(InWindow(&key), c.want);
  }
}

// Looks of the button (20,410)-(130,430) told by two corners: released is
// light grey at the top left and black at the bottom right, pressed the reverse.
enum class Look { Released, Pressed, Other };
// Reads raw pixels, pointer included, so a path must not lay the 3 x 3 dot on either corner or the
// look becomes Other. At (21,429) the dot covers x 20 to 22 and y 428 to 430, which misses both.
Look ButtonLook() {
  const uint8_t tl = headless::pixel(20, 410), br = headless::pixel(130, 430);
  if (tl == 7 && br == 0) return Look::Released;
  if (tl == 0 && br == 7) return Look::Pressed;
  return Look::Other;
}
// Lets PrintToString turn a list of looks into letters, so a failure shows R, P, R instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, Look l) {
  return os << (l == Look::Released ? "R" : l == Look::Pressed ? "P" : "?");
}

// For Move, a and b are x and y. For Idle, a is the argument of headless::idle and b is unused.
// The two button steps use neither.
struct Step {
  enum Kind { Move, Idle, ReleaseLeft, PressRight } kind;
  int a = 0, b = 0;
};
Step Move(int x, int y) { return {Step::Move, x, y}; }
Step Idle(int n) { return {Step::Idle, n}; }
const Step kRelease{Step::ReleaseLeft};
const Step kRightToo{Step::PressRight};

struct PathCase {
  const char* name;
  int x, y;                  // where the press starts
  std::vector<Step> steps;   // what the user does while holding
  int16_t want;
  std::vector<Look> looks;   // the looks shown, in order, from before the press to the end
};
std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.name; }

// CheckButtonPressed returns only when the hold ends, so the test cannot act during the call. The
// whole script is queued beforehand, and a poll callback watches the button while the call runs.
TEST_F(HitTest, CheckButtonPressedTracksTheHeldButton) {
  using L = Look;
  // The result depends on where the pointer is when the hold ends. A second button ends it too,
  // giving 1 on the button and 0 off it. Moving onto x = 130 counts as leaving.
  const PathCase cases[] = {
      {"release on it", 50, 420, {Idle(4), kRelease}, 1, {L::Released, L::Pressed, L::Released}},
      {"move along it", 50, 420, {Move(100, 425), Idle(4), kRelease}, 1, {L::Released, L::Pressed, L::Released}},
      {"off and released outside",
       50,
       420,
       {Move(150, 420), Idle(4), kRelease},
       0,
       {L::Released, L::Pressed, L::Released}},
      {"off and back on",
       50,
       420,
       {Move(150, 420), Idle(4), Move(60, 420), Idle(4), kRelease},
       1,
       {L::Released, L::Pressed, L::Released, L::Pressed, L::Released}},
      {"off onto its edge", 50, 420, {Move(130, 420), Idle(4), kRelease}, 0, {L::Released, L::Pressed, L::Released}},
      {"right button as well ends it", 50, 420, {Idle(4), kRightToo}, 1, {L::Released, L::Pressed, L::Released}},
      {"right button outside",
       50,
       420,
       {Move(200, 300), Idle(4), kRightToo},
       0,
       {L::Released, L::Pressed, L::Released}},
      {"next to the bottom-left corner", 21, 429, {Idle(4), kRelease}, 1, {L::Released, L::Pressed, L::Released}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c);
    Start();
    GSAttr a{20, 410, 130, 430, 0, 0};
    GButton button(&a, "Прослушать"_cp866);
    // Taken before the press, as the reference for the comparison at the end of the case.
    const testkit::Screen released = CaptureUnder();
    MoveTo(c.x, c.y);
    HoldLeft();
    // These calls queue events for the coming call to read; the press itself was already taken in
    // by HoldLeft.
    for (const Step& s : c.steps) switch (s.kind) {
        case Step::Move: headless::mouse_to(s.a, s.b); break;
        case Step::Idle: headless::idle(s.a); break;
        case Step::ReleaseLeft: headless::mouse_button(0, false); break;
        case Step::PressRight: headless::mouse_button(1, true); break;
      }
    // Starting with the present look keeps back() valid. Since the callback adds only changes, the
    // number of polls does not affect the list.
    std::vector<Look> looks{ButtonLook()};
    headless::on_poll([&] {
      const Look l = ButtonLook();
      if (l != looks.back()) looks.push_back(l);
    });
    EXPECT_EQ(CheckButtonPressed(&button), c.want);
    // The callback refers to the local list, so it must be removed before the list goes out of
    // scope.
    headless::on_poll(nullptr);
    // The last redraw may come after the final poll, where the callback would not see it.
    if (ButtonLook() != looks.back()) looks.push_back(ButtonLook());
    EXPECT_EQ(testing::PrintToString(looks), testing::PrintToString(c.looks));
    // An empty queue shows that the call read the script through to the event that ends the hold.
    EXPECT_EQ(headless::pending_events(), 0u);
    EXPECT_EQ(M->mouse_state, 1);
    // The pointer moved over changing looks and left no trace.
    EXPECT_EQ(testkit::Diff(released, CaptureUnder()), "");
  }
}

// The button is stricter than InWindow: x = 20 and y = 410 are refused as well, so a press must
// start strictly inside the frame, as (21,429) does in the test above.
TEST_F(HitTest, CheckButtonPressedIgnoresPressesOffTheButtonAndOnALockedOne) {
  struct Case {
    const char* name;
    int x, y;
    bool locked;
  };
  const Case cases[] = {{"left edge", 20, 420, false}, {"right edge", 130, 420, false},
                        {"top edge", 50, 410, false},  {"bottom edge", 50, 430, false},
                        {"far away", 300, 200, false}, {"locked, inside", 50, 420, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    GSAttr a{20, 410, 130, 430, 0, 0};
    GButton button(&a, "Повтор"_cp866);
    if (c.locked) button.LockButton();
    MoveTo(c.x, c.y);
    HoldLeft();
    const testkit::Screen before = testkit::ScreenNow();
    // The release is queued but must still be there afterwards. A call that waited for the button
    // to come up would have read it.
    headless::mouse_button(0, false);
    EXPECT_EQ(CheckButtonPressed(&button), 0);
    EXPECT_EQ(testkit::Diff(before, testkit::ScreenNow()), "") << "nothing drawn";
    EXPECT_EQ(headless::pending_events(), 1u) << "no waiting for the release";
  }
}

// Presses count for x 43 to 127 and y 443 to 457. Cells are 8 pixels wide counted from x = 42: 57
// gives 15 / 8 = 1 and 58 gives 16 / 8 = 2. At 127 the quotient is 10, held to the text's length
// of 4. Refused presses expect position 2.
TEST_F(HitTest, CheckInputPutsTheCursorInTheCellUnderThePointer) {
  struct Case {
    int x, y;
    int16_t want;       // CheckInput's result
    int16_t position;   // the field's cursor after editing
  };
  const Case cases[] = {
      {43, 450, 1, 0}, {50, 450, 1, 1}, {57, 450, 1, 1}, {58, 450, 1, 2},  {42, 450, 0, 2},  {50, 442, 0, 2},
      {50, 443, 1, 1}, {50, 457, 1, 1}, {50, 458, 0, 2}, {127, 450, 1, 4}, {128, 450, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at (" << c.x << "," << c.y << ")");
    Start();
    GSAttr a{40, 440, 130, 460, 0, 0};
    char text[5] = "1234";
    GInput field(&a, text, 4);
    const testkit::Screen before = CaptureUnder();
    MoveTo(c.x, c.y);
    HoldLeft();
    // The Enter is queued before the call so that editing ends at once and leaves the cursor where
    // the press put it.
    headless::key(13);
    headless::set_idle_limit(60'000'000'000);
    EXPECT_EQ(CheckInput(&field), c.want);
    EXPECT_EQ(field.position, c.position);
    EXPECT_EQ(headless::pending_events(), c.want == 1 ? 0u : 1u) << "the Enter is read only when editing";
    EXPECT_EQ(M->mouse_state, 1);
    EXPECT_EQ(testkit::Diff(before, CaptureUnder()), "");
  }
}

// The text starts at the box's middle, rounded down, less half its size. For x, 455 + 83 / 2 =
// 496, then minus 8 for "ab", 4 for "a" and 12 for "abc". For y, bottoms 95 and 96 both give
// middle 85, and 85 - 4 = 81.
TEST_F(HitTest, CenterTextHalvesEachTermApart) {
  struct Case {
    GSAttr box;
    const char* text;
    int x, y;
  };
  const Case cases[] = {
      {{455, 75, 538, 95, 0, 0}, "ab", 488, 81}, {{455, 75, 538, 96, 0, 0}, "ab", 488, 81},
      {{455, 75, 538, 95, 0, 0}, "a", 492, 81},  {{455, 75, 538, 95, 0, 0}, "abc", 484, 81},
      {{0, 0, 9, 9, 0, 0}, "a", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" in (" << c.box.x << "," << c.box.y << ")-(" << c.box.x1
                                    << "," << c.box.y1 << ")");
    testkit::OpenScreen(2);
    setcolor(0);
    GSAttr box = c.box;
    CenterText(&box, c.text);
    const testkit::Screen s = testkit::ScreenNow();
    EXPECT_EQ(testkit::TextAt(s, c.text, c.x, c.y, 0, 2), "");
    // The rectangle has inclusive corners, hence the - 1 on the width and + 7 for eight rows.
    EXPECT_EQ(testkit::OutsideNot(s, {c.x, c.y, c.x + textwidth(c.text) - 1, c.y + 7}, 2), "");
  }
}

// Needs neither screen nor pointer, so it uses no fixture. The numbers -1 and 100 lie outside
// DataButtons and must not be used as an index; both flags are false there, so the test does not
// index with them either.
TEST(DestroyObject, DeletesTheRecordAndEmptiesItsSlotOnce) {
  struct Case {
    const char* name;
    int16_t number;
    bool slot_holds_other, slot_holds_itself;
  };
  const Case cases[] = {
      {"empty slot", 3, false, false},
      {"slot holds another record", 3, true, false},
      {"slot holds the record itself", 7, false, true},
      {"number below the table", -1, false, false},
      {"number past the table", 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* a = new GSAttr{0, 0, 10, 10, 0, c.number};
    if (c.slot_holds_other) DataButtons[c.number] = new GSAttr{};
    if (c.slot_holds_itself) DataButtons[c.number] = a;
    // Takes ownership of the record, and of another record found in its slot. When the slot holds
    // the record itself, both pointers name one object, which may be deleted only once.
    Destroy_Object(a);
    for (GSAttr* slot : DataButtons) EXPECT_EQ(slot, nullptr);
  }
}

}   // namespace
