// SPDX-License-Identifier: GPL-2.0-or-later
// The entry field: its frame, its editing loop driven by scripted keys, the
// blinking cursor and the trimming of trailing blanks.
#include "ginput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bgi.h"
#include "console.h"
#include "platform/headless.h"
#include "support/screen.h"

namespace {

namespace headless = platform::headless;
using testkit::ExpectRegions;

// Passed in the fifth member of GSAttr, the one SetAttributes fills as color. For a GInput it
// selects which characters are accepted rather than a colour: the interior is expected in white
// (15) even when kNumeric puts 1 there.
constexpr int16_t kAny = 0, kNumeric = 1;

// The caller's buffer, with guard bytes past the field's max_s + 1 bytes.
struct Buffer {
  char bytes[16];
  char initial[16];
  // The text and its terminator must fit in 16 bytes. "40" takes bytes 0 to 2 and leaves 'Z' in 3
  // to 15.
  Buffer(const char* text) {
    std::memset(bytes, 'Z', sizeof bytes);
    std::memcpy(bytes, text, std::strlen(text) + 1);
    // Copied once the text is in place, so the comparison baseline is what the field was really
    // given.
    std::memcpy(initial, bytes, sizeof bytes);
  }
  // Nothing past index max_s changed.
  bool GuardsIntact(int max_s) const {
    // Starts after index max_s because a full field keeps its terminator there: with max_s 3,
    // "405" fills 0 to 2, the zero sits at 3, and 4 to 15 must be unchanged.
    for (int i = max_s + 1; i < int(sizeof bytes); ++i)
      if (bytes[i] != initial[i]) return false;
    return true;
  }
};

TEST(GInputLook, SunkenFrameWhiteInteriorAndText) {
  testkit::OpenScreen(2);
  GSAttr a{40, 440, 130, 460, kNumeric, 0};
  Buffer buf("400");
  GInput field(&a, buf.bytes, 4);
  const testkit::Screen s = testkit::ScreenNow();
  // The top and left lines own the corners they reach, so the bottom starts at x 41 and the right
  // at y 441; the inner ring repeats this one pixel further in. Three 8 by 8 glyphs from (42, 446)
  // cover columns 42 to 65 and rows 446 to 453, hence the interior regions that end at row 445 and
  // resume at row 454 and column 66.
  ExpectRegions(s, {
                        {{40, 440, 130, 440}, 0, "outer top, to the corner"},
                        {{40, 440, 40, 460}, 0, "outer left, to the corner"},
                        {{41, 460, 130, 460}, 15, "outer bottom"},
                        {{130, 441, 130, 460}, 15, "outer right"},
                        {{41, 441, 129, 441}, 8, "inner top"},
                        {{41, 441, 41, 459}, 8, "inner left"},
                        {{42, 459, 129, 459}, 7, "inner bottom"},
                        {{129, 442, 129, 459}, 7, "inner right"},
                        {{42, 442, 128, 445}, 15, "interior above the text"},
                        {{42, 454, 128, 458}, 15, "interior below the text"},
                        {{66, 442, 128, 458}, 15, "interior right of the text"},
                    });
  EXPECT_EQ(testkit::TextAt(s, "400", 42, 446, 0, 15), "");
  EXPECT_EQ(testkit::OutsideNot(s, {40, 440, 130, 460}, 2), "");
  EXPECT_EQ(field.number, 1);
  // max_chars is the length of the text, 3 for "400", while max_s is the limit handed to the
  // constructor. Position 2 puts the cursor before the last digit.
  EXPECT_EQ(field.max_chars, 3);
  EXPECT_EQ(field.max_s, 4);
  EXPECT_EQ(field.position, 2);
}

// Character keys carry their code in ascii with scan 0. Extended keys carry ascii 0 and are told
// apart by scan.
struct Key {
  uint8_t ascii, scan;
};
constexpr Key kEscape{27, 0}, kBackspace{8, 0};
constexpr Key kLeft{0, KEY_LEFT}, kRight{0, KEY_RIGHT}, kDelete{0, KEY_DELETE};
constexpr Key kHome{0, KEY_HOME}, kEnd{0, KEY_END}, kUp{0, KEY_UP}, kF1{0, KEY_F1};
// The cast keeps '\x9F' at 159 where char is signed, and lets the braces accept the value without
// a narrowing error.
Key Ch(char c) { return {uint8_t(c), 0}; }

struct EditCase {
  const char* name;
  const char* text;
  int16_t max_s;
  int16_t mode;
  int16_t start;           // SetPosition before editing
  std::vector<Key> keys;   // Enter is added unless the last key ends editing
  const char* want;
  // Characters to the left of the cursor, from 0 to the length of want.
  int16_t want_position;
};
std::ostream& operator<<(std::ostream& os, const EditCase& c) {
  return os << c.name << ": \"" << c.text << "\" max " << c.max_s << (c.mode == kNumeric ? " numeric" : " any")
            << " from " << c.start;
}

// Typing inserts at the cursor and moves it on. In a full field the last character falls off:
// "405" with '1' typed at 0 would be "1405" and is cut to "140". With the cursor already at max_s
// the key is dropped instead. A numeric field takes '-' at position 0 and nowhere else. Trailing
// blanks go when editing ends, except that a lone blank stays.
const EditCase kEditCases[] = {
    {"digit appended", "40", 3, kNumeric, 2, {Ch('5')}, "405", 3},
    {"digit at max_s ignored", "40", 3, kNumeric, 2, {Ch('5'), Ch('6')}, "405", 3},
    {"full field pushes out its last", "405", 3, kNumeric, 0, {Ch('1')}, "140", 1},
    {"minus in the first cell", "12", 4, kNumeric, 0, {Ch('-')}, "-12", 1},
    {"minus elsewhere ignored", "12", 4, kNumeric, 1, {Ch('-')}, "12", 1},
    {"minus pushes out of a full field", "123", 3, kNumeric, 0, {Ch('-')}, "-12", 1},
    {"letters and blanks ignored when numeric", "12", 4, kNumeric, 2, {Ch('a'), Ch(' '), Ch('\x9F')}, "12", 2},
    {"letter, blank, upper half inserted", "8", 4, kAny, 1, {Ch('a'), Ch(' '), Ch('\x9F')}, "8a \x9F", 4},
    {"start beyond the text", "8", 3, kNumeric, 9, {}, "8", 1},
    {"start beyond the text, then typing", "8", 3, kAny, 9, {Ch('a')}, "8a", 2},
    {"negative start counts as past the end", "12", 4, kAny, -1, {Ch('3')}, "123", 3},
    {"backspace at 0", "12", 4, kAny, 0, {kBackspace}, "12", 0},
    {"backspace in the middle", "123", 4, kAny, 2, {kBackspace}, "13", 1},
    {"backspace empties the field", "12", 2, kNumeric, 2, {kBackspace, kBackspace, kBackspace}, "", 0},
    {"delete at the end", "12", 4, kAny, 2, {kDelete}, "12", 2},
    {"delete in the middle", "123", 4, kAny, 1, {kDelete}, "13", 1},
    {"left at 0", "12", 4, kAny, 0, {kLeft}, "12", 0},
    {"right at the end", "12", 4, kAny, 2, {kRight}, "12", 2},
    {"left twice then insert", "12", 4, kAny, 2, {kLeft, kLeft, Ch('9')}, "912", 1},
    {"right then insert", "12", 4, kAny, 0, {kRight, Ch('9')}, "192", 2},
    {"other extended keys ignored", "12", 4, kAny, 1, {kHome, kEnd, kUp, kF1}, "12", 1},
    {"insert at max_s ignored", "ab", 2, kAny, 2, {Ch('x')}, "ab", 2},
    {"full any-character field pushes out", "ab", 2, kAny, 0, {Ch('x')}, "xa", 1},
    {"trailing blanks trimmed", "12  ", 4, kAny, 0, {}, "12", 0},
    {"inner blank kept", "1 2 ", 4, kAny, 0, {}, "1 2", 0},
    {"a lone blank stays", " ", 4, kAny, 0, {}, " ", 0},
    {"escape keeps the typed text", "12", 4, kAny, 2, {Ch('3'), kEscape}, "123", 3},
    {"minus then digit into an empty field", "", 4, kNumeric, 0, {Ch('-'), Ch('5')}, "-5", 2},
};

TEST(GInputEditing, KeysEditTheCallersBuffer) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(testing::Message() << c);
    testkit::OpenScreen(2);
    GSAttr a{40, 440, 130, 460, c.mode, 0};
    Buffer buf(c.text);
    GInput field(&a, buf.bytes, c.max_s);
    // Called through the base class, so the virtual SetPosition has to reach GInput's own version;
    // the do-nothing one of GWindow would leave the cursor where the constructor put it.
    static_cast<GWindow&>(field).SetPosition(c.start);
    // The keys are queued before Input is called, because Input returns only after it has read an
    // ending key.
    for (Key k : c.keys) headless::key(k.ascii, k.scan);
    // An empty list is tested first, since back() on an empty vector is undefined. 13 is Enter and
    // 27 is Escape; a second ending key after either would stay in the queue and fail the
    // pending_events check.
    if (c.keys.empty() || (c.keys.back().ascii != 13 && c.keys.back().ascii != 27)) headless::key(13);
    headless::set_idle_limit(60'000'000'000);   // a stuck loop ends instead of hanging
    static_cast<GWindow&>(field).Input();
    EXPECT_STREQ(buf.bytes, c.want);
    EXPECT_EQ(field.position, c.want_position);
    EXPECT_TRUE(buf.GuardsIntact(c.max_s)) << "wrote past index max_s";
    // An empty queue shows that the loop read up to the ending key and did not stop early.
    EXPECT_EQ(headless::pending_events(), 0u);

    // The picture is a fresh field holding the result: old glyphs and the
    // cursor are fully erased.
    const testkit::Screen edited = testkit::ScreenNow();
    // Wipes the screen, so the edited picture has to be captured before this.
    testkit::OpenScreen(2);
    Buffer fresh(c.want);
    // Never edited, so it has no cursor on it. It is built from the expected text: the row that
    // starts as "12  " is compared with a fresh "12".
    GInput reference(&a, fresh.bytes, c.max_s);
    EXPECT_EQ(testkit::Diff(testkit::ScreenNow(), edited), "");
  }
}

TEST(GInputEditing, CursorBlinksEveryTenThousandPolls) {
  testkit::OpenScreen(2);
  GSAttr a{40, 440, 130, 460, kNumeric, 0};
  Buffer buf("12");
  GInput field(&a, buf.bytes, 4);
  // Cursor of position 2: row 458, columns 58 to 66.
  std::vector<bool> shown;
  // Runs on each poll of the editing loop and records whether the cursor is visible at that
  // moment.
  headless::on_poll([&] {
    // Row 458 lies below the glyphs, which end at row 453, so black there can only be the cursor.
    shown.push_back(headless::pixel(60, 458) == 0 && headless::pixel(66, 458) == 0);
    // Equality queues a single Enter. Sample 25000 falls in the middle of the third phase, which
    // begins at sample 20001.
    if (shown.size() == 25000) headless::key(13);
  });
  headless::set_idle_limit(60'000'000'000);
  field.Input();
  // The callback refers to locals of this test, so it must be removed before they go out of scope.
  headless::on_poll(nullptr);
  // Phases as runs of equal samples.
  std::vector<std::pair<bool, int>> runs;
  for (bool s : shown) {
    // A change of state opens a new run with count 0, and the next line counts the sample: shown,
    // shown, hidden becomes {true, 2}, {false, 1}.
    if (runs.empty() || runs.back().first != s) runs.push_back({s, 0});
    ++runs.back().second;
  }
  // Fatal on failure because the lines below index runs 0 to 2. The third run's length is not
  // checked, as it ends with the Enter.
  ASSERT_EQ(runs.size(), 3u) << "shown, hidden, shown again";
  EXPECT_TRUE(runs[0].first);
  EXPECT_EQ(runs[0].second, 10000);
  EXPECT_FALSE(runs[1].first);
  EXPECT_EQ(runs[1].second, 10000);
  EXPECT_TRUE(runs[2].first);
  // Editing ended on the Enter, with the cursor erased.
  EXPECT_EQ(headless::pixel(60, 458), 15);
}

TEST(GInputEditing, OnlyEnterOrEscapeEndsTheLoop) {
  testkit::OpenScreen(2);
  GSAttr a{40, 440, 130, 460, kAny, 0};
  Buffer buf("1");
  GInput field(&a, buf.bytes, 4);
  // "1" becomes "12", Left moves the cursor between the two, and '3' gives "132". The idle
  // stretches in between must not end the loop, and Escape ends it without discarding the text.
  headless::key('2');
  headless::idle(300);
  headless::key(0, KEY_LEFT);
  headless::idle(300);
  headless::key('3');
  headless::idle(300);
  headless::key(27);
  headless::set_idle_limit(60'000'000'000);
  field.Input();
  EXPECT_STREQ(buf.bytes, "132");
  EXPECT_EQ(headless::pending_events(), 0u);
}

TEST(GInputText, ReturnTextTrimsTheBuffer) {
  struct Case {
    const char* built;
    const char* rewritten;   // the owner's new text, or null
    const char* want;
  };
  // Trimming stops when one character is left, so three blanks become one, while an empty text
  // stays empty.
  const Case cases[] = {
      {"12  ", nullptr, "12"},
      {" ", nullptr, " "},
      {"   ", nullptr, " "},
      {"a b", nullptr, "a b"},
      {"", nullptr, ""},
      // A longer text the owner put in after construction is trimmed too.
      {"5", "12 ", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.built << "\" then \"" << (c.rewritten ? c.rewritten : "") << "\"");
    testkit::OpenScreen(2);
    GSAttr a{40, 440, 130, 460, kAny, 0};
    Buffer buf(c.built);
    GInput field(&a, buf.bytes, 4);
    // The text grows from one character to three here. A length remembered from construction would
    // miss the blank at index 2, so ReturnText has to measure what the buffer holds now.
    if (c.rewritten) std::strcpy(buf.bytes, c.rewritten);
    field.ReturnText(buf.bytes);
    EXPECT_STREQ(buf.bytes, c.want);
  }
}

TEST(GInputText, RepaintShowsANewTextOfTheOwner) {
  testkit::OpenScreen(2);
  GSAttr a{40, 440, 130, 460, kNumeric, 0};
  Buffer buf("8");
  GInput field(&a, buf.bytes, 2);
  // The field works on the owner's buffer itself, so Repaint picks up the new text without being
  // told. "18" just fills max_s 2.
  std::strcpy(buf.bytes, "18");
  static_cast<GWindow&>(field).Repaint();
  EXPECT_EQ(testkit::TextAt(testkit::ScreenNow(), "18", 42, 446, 0, 15), "");
}

}   // namespace
