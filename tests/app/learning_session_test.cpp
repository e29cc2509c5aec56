// SPDX-License-Identifier: GPL-2.0-or-later
// Whole sessions in the learning mode on the headless machine: the check
// window with what sounded beside the wrong positions, its keys 1 and 2,
// keys that must not leak out of it, the computer keyboard's answers and the
// position moving on by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "cp866.h"
#include "fm_trace.h"
#include "keyboards.h"
#include "learn/mode.h"
#include "learning_hook.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "quiz.h"
#include "support/session.h"
#include "tonquiz.h"

namespace hl = platform::headless;
namespace tq = tonquiz;
using testkit::Rect;
using testkit::Screen;
using testkit::Session;
using namespace testkit::main_screen;

namespace {

constexpr char kPiano[] = "zsxdcvgbhnjm";   // the keys of note numbers 0..11
constexpr int kX = 5, kY = 5;               // the check window's corner
constexpr Rect kFrame{5, 5, 635, 475};

std::string Cp(const std::string& utf8) { return cp866::from_utf8(utf8); }
bool PointerHidden() { return M != nullptr && M->mouse_state == 0; }

void Retype(const Rect& field, const std::string& text) {
  testkit::MoveTo(field.x + 30, field.cy());
  testkit::Press();
  testkit::Release();
  testkit::Type(std::string("\b\b\b\b") + text + "\r");
  testkit::Park();
}

// Keys typed one at a time, as a hand does: each one taken before the next
// comes (the BIOS buffer holds 15).
void Keys(const std::string& keys) {
  for (char c : keys) {
    hl::key(static_cast<uint8_t>(c));
    hl::idle(40);
  }
}

// A learning mode without history for the test's sessions.
class Learning : public ::testing::Test {
 protected:
  void SetUp() override { tq::SetLearningHook(&mode); }
  void TearDown() override { tq::SetLearningHook(nullptr); }
  learn::LearningMode mode{{}, {}};
};

// ---- the check window ---------------------------------------------------------

enum class Answers { AllRight, AllWrong, Mixed };
struct CheckCase {
  bool intervals;
  int count;
  Answers answers;
};
std::ostream& operator<<(std::ostream& os, const CheckCase& c) {
  return os << (c.intervals ? "intervals" : "notes") << ", count " << c.count << ", "
            << (c.answers == Answers::AllRight ? "all right" : c.answers == Answers::AllWrong ? "all wrong" : "mixed");
}
bool RightAt(const CheckCase& c, int i) {
  return c.answers == Answers::AllRight || (c.answers == Answers::Mixed && i % 2 == 0);
}

// The keys that answer the exercise: right ones, or a neighbouring note
// (notes) or no answer (intervals) for wrong ones. A right chord is typed
// upper key first: the mode puts the lower key number on keyboard 1.
std::string Typing(const CheckCase& c) {
  std::string keys;
  for (int i = 0; i < c.count; ++i) {
    if (!c.intervals)
      keys += kPiano[RightAt(c, i) ? tq::note[i] : (tq::note[i] + 1) % 12];
    else if (RightAt(c, i))
      keys += std::string(1, kPiano[tq::note2[i]]) + kPiano[tq::note[i]];
    else
      keys += "  ";
  }
  return keys;
}

TEST_F(Learning, CheckWindowShowsWhatSoundedOnEveryWrongPosition) {
  const CheckCase cases[] = {
      {false, 1, Answers::AllRight}, {false, 1, Answers::AllWrong}, {false, 1, Answers::Mixed},
      {false, 18, Answers::AllRight}, {false, 18, Answers::AllWrong}, {false, 18, Answers::Mixed},
      {true, 1, Answers::AllRight},  {true, 1, Answers::AllWrong},  {true, 1, Answers::Mixed},
      {true, 18, Answers::AllRight}, {true, 18, Answers::AllWrong}, {true, 18, Answers::Mixed},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c);
    mode = learn::LearningMode({}, {});
    // The verdict lines as the plain window has them, masks made before the session.
    std::vector<testkit::TextMask> first, second, interval;
    for (int i = 0; i < c.count; ++i) {
      const bool right = RightAt(c, i);
      const std::string p = std::to_string(i + 1);
      if (!c.intervals) {
        first.push_back(testkit::text_mask(Cp(p + (right ? "-я нота угадана правильно" : "-я нота угадана неправильно")).c_str()));
      } else {
        first.push_back(testkit::text_mask(Cp(p + (right ? "(1)-я нота угадана правильно" : "(1)-я нота угадана неправильно")).c_str()));
        second.push_back(testkit::text_mask(Cp(p + (right ? "(2)-я нота угадана правильно" : "(2)-я нота угадана неправильно")).c_str()));
        interval.push_back(testkit::text_mask(Cp(right ? "} Интервал угадан" : "} Интервал не угадан").c_str()));
      }
    }
    Screen before;
    Session s;
    s.Then(testkit::PastTitle);
    s.Then([&] { Retype(kList, std::to_string(c.count)); });
    s.Then([&] { ClickOn(c.intervals ? kPlay2 : kPlay); });
    s.Then([&] { Keys(Typing(c)); },
           [&] {
             EXPECT_EQ(tq::list, c.count - 1) << "every answer moved the position on, up to the last";
             before = testkit::screen();
           });
    s.Then([] { ClickOn(kCheck); },
           [&] {
             const Screen f = testkit::screen();
             EXPECT_EQ(f.at(12, 9), 1) << "title bar";
             EXPECT_EQ(testkit::diff_outside(before, f, kFrame), "") << "the window lies inside its frame";
             int right_count = 0;
             for (int i = 0; i < c.count; ++i) {
               SCOPED_TRACE("position " + std::to_string(i + 1));
               const bool right = RightAt(c, i);
               right_count += right;
               const int top = i == 0 ? -1 : 15;   // later lines' top rows lie on the separator
               if (!c.intervals) {
                 ASSERT_EQ(tq::NoteRight(static_cast<int16_t>(i)), right);
                 EXPECT_EQ(testkit::text_mismatch(f, kX + 30, kY + 25 + 10 * i, first[i], right ? 0 : 4, 7, top), "");
                 const Rect column{kX + 290, kY + 25 + 10 * i, kX + 430, kY + 32 + 10 * i};
                 if (right) {
                   EXPECT_EQ(testkit::region_not(f, column, 7), "") << "a right line as always";
                 } else {
                   const std::string played = Cp("звучала ") + tq::KeyLabel[tq::note[i]];
                   EXPECT_EQ(testkit::text_at(f, played.c_str(), column.x, column.y, 0, 7), "") << cp866::to_utf8(played);
                 }
               } else {
                 ASSERT_EQ(tq::IntervalRight(static_cast<int16_t>(i)), right);
                 EXPECT_EQ(testkit::text_mismatch(f, kX + 5, kY + 25 + 20 * i, first[i], right ? 0 : 4, 7, top), "");
                 EXPECT_EQ(testkit::text_mismatch(f, kX + 5, kY + 35 + 20 * i, second[i], right ? 0 : 4, 7), "");
                 EXPECT_EQ(testkit::text_mismatch(f, kX + 265, kY + 31 + 20 * i, interval[i], right ? 0 : 4, 7), "");
                 const Rect column{kX + 440, kY + 31 + 20 * i, kFrame.x1 - 6, kY + 38 + 20 * i};
                 if (right) {
                   EXPECT_EQ(testkit::region_not(f, column, 7), "") << "a right position as always";
                 } else {
                   const std::string played = mode.PlayedInterval(tq::note[i], tq::note2[i]);
                   EXPECT_LE(column.x + 8 * static_cast<int>(played.size()), kFrame.x1 - 2) << "inside the window";
                   EXPECT_EQ(testkit::text_at(f, played.c_str(), column.x, column.y, 0, 7), "") << cp866::to_utf8(played);
                 }
               }
             }
             const int percent = (right_count * 100 + c.count / 2) / c.count;
             const std::string score = Cp("Верно " + std::to_string(right_count) + " из " + std::to_string(c.count) +
                                          ", за неделю верно " + std::to_string(percent) + "%");
             EXPECT_EQ(testkit::text_at(f, score.c_str(), kX + 10, kY + 400, 0, 7), "") << cp866::to_utf8(score);
             EXPECT_EQ(testkit::text_at(f, Cp("1 - упражнение ещё раз, 2 - ваши ответы,").c_str(), kX + 10, kY + 415, 0, 7), "");
             EXPECT_EQ(testkit::text_at(f, Cp("любая другая клавиша закрывает окно").c_str(), kX + 10, kY + 425, 0, 7), "");
           },
           PointerHidden);
    // Any other key closes it, and the keyboards it covered are back as they were.
    s.Then([] { testkit::Type("q"); },
           [&] {
             EXPECT_EQ(testkit::diff(before, testkit::screen()), "");
             EXPECT_EQ(tq::list, c.count - 1) << "the closing key answered nothing";
           });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.phases_done(), 6u);
  }
}

}   // namespace
