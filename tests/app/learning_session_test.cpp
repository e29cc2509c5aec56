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
#include "platform/machine.h"
#include "quiz.h"
#include "support/scripted_run.h"
#include "tonquiz.h"

namespace hl = platform::headless;
namespace tq = tonquiz;
using testkit::Rect;
using testkit::Screen;
using testkit::ScriptedRun;
using namespace testkit::main_screen;

namespace {

constexpr char kPiano[] = "zsxdcvgbhnjm";   // the keys of note numbers 0..11
constexpr int kX = 5, kY = 5;               // the check window's corner
constexpr Rect kFrame{5, 5, 635, 475};

std::string Cp(const std::string& utf8) { return cp866::from_utf8(utf8); }
bool PointerHidden() { return M != nullptr && M->mouse_state == 0; }

void Retype(const Rect& field, const std::string& text) {
  testkit::MoveTo(field.x + 30, field.Cy());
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

// The same once the program has settled: the phase before may have looked
// the moment a playback ended, before the program dropped the keys that
// came while it played.
void AfterAWhile(const std::string& keys) {
  hl::idle(40);
  Keys(keys);
}

// A learning mode without history for the test's sessions.
class Learning : public ::testing::Test {
 protected:
  void SetUp() override { tq::SetLearningHook(&mode_); }
  void TearDown() override { tq::SetLearningHook(nullptr); }
  learn::LearningMode mode_{{}, {}};
};

// ---- the check window ---------------------------------------------------------

// Mixed: every other position right. OneNote (intervals): the first note
// right, the second named as the first, so the interval is wrong too.
enum class Answers { AllRight, AllWrong, Mixed, OneNote };
struct CheckCase {
  bool intervals;
  int count;
  Answers answers;
};
std::ostream& operator<<(std::ostream& os, const CheckCase& c) {
  return os << (c.intervals ? "intervals" : "notes") << ", count " << c.count << ", "
            << (c.answers == Answers::AllRight   ? "all right"
                : c.answers == Answers::AllWrong ? "all wrong"
                                                 : "mixed");
}
bool RightAt(const CheckCase& c, int i) {
  return c.answers == Answers::AllRight || (c.answers == Answers::Mixed && i % 2 == 0);
}
// The first note's verdict of an interval position.
bool FirstRightAt(const CheckCase& c, int i) { return RightAt(c, i) || c.answers == Answers::OneNote; }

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
    else if (c.answers == Answers::OneNote)
      keys += std::string(2, kPiano[tq::note[i]]);
    else
      keys += "  ";
  }
  return keys;
}

TEST_F(Learning, CheckWindowShowsWhatSoundedOnEveryWrongPosition) {
  const CheckCase cases[] = {
      {false, 1, Answers::AllRight},  {false, 1, Answers::AllWrong},  {false, 1, Answers::Mixed},
      {false, 18, Answers::AllRight}, {false, 18, Answers::AllWrong}, {false, 18, Answers::Mixed},
      {true, 1, Answers::AllRight},   {true, 1, Answers::AllWrong},   {true, 1, Answers::Mixed},
      {true, 18, Answers::AllRight},  {true, 18, Answers::AllWrong},  {true, 18, Answers::Mixed},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c);
    mode_ = learn::LearningMode({}, {});
    // The verdict lines as the plain window has them, masks made before the session.
    std::vector<testkit::TextMask> first, second, interval;
    for (int i = 0; i < c.count; ++i) {
      const bool right = RightAt(c, i);
      const std::string p = std::to_string(i + 1);
      if (!c.intervals) {
        first.push_back(
            testkit::TextMaskOf(Cp(p + (right ? "-я нота угадана правильно" : "-я нота угадана неправильно")).c_str()));
      } else {
        first.push_back(testkit::TextMaskOf(
            Cp(p + (FirstRightAt(c, i) ? "(1)-я нота угадана правильно" : "(1)-я нота угадана неправильно")).c_str()));
        second.push_back(testkit::TextMaskOf(
            Cp(p + (right ? "(2)-я нота угадана правильно" : "(2)-я нота угадана неправильно")).c_str()));
        interval.push_back(testkit::TextMaskOf(Cp(right ? "} Интервал угадан" : "} Интервал не угадан").c_str()));
      }
    }
    Screen before;
    ScriptedRun s;
    s.Then(testkit::PastTitle);
    s.Then([&] { Retype(kList, std::to_string(c.count)); });
    s.Then([&] { ClickOn(c.intervals ? kPlay2 : kPlay); });
    s.Then([&] { Keys(Typing(c)); },
           [&] {
             EXPECT_EQ(tq::list, c.count - 1) << "every answer moved the position on, up to the last";
             before = testkit::ScreenNow();
           });
    s.Then(
        [] { ClickOn(kCheck); },
        [&] {
          const Screen f = testkit::ScreenNow();
          EXPECT_EQ(f.At(12, 9), 1) << "title bar";
          EXPECT_EQ(testkit::DiffOutside(before, f, kFrame), "") << "the window lies inside its frame";
          int right_count = 0;
          for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE("position " + std::to_string(i + 1));
            const bool right = RightAt(c, i);
            right_count += right;
            const int top = i == 0 ? -1 : 15;   // later lines' top rows lie on the separator
            if (!c.intervals) {
              ASSERT_EQ(tq::NoteRight(static_cast<int16_t>(i)), right);
              EXPECT_EQ(testkit::TextMismatch(f, kX + 30, kY + 25 + 10 * i, first[i], right ? 0 : 4, 7, top), "");
              const Rect column{kX + 290, kY + 25 + 10 * i, kX + 430, kY + 32 + 10 * i};
              if (right) {
                EXPECT_EQ(testkit::RegionNot(f, column, 7), "") << "a right line as always";
              } else {
                const std::string played = Cp("звучала ") + tq::KeyLabel(tq::note[i] + 1);
                EXPECT_EQ(testkit::TextAt(f, played.c_str(), column.x, column.y, 0, 7), "") << cp866::to_utf8(played);
              }
            } else {
              ASSERT_EQ(tq::IntervalRight(static_cast<int16_t>(i)), right);
              ASSERT_EQ(tq::NoteRight(static_cast<int16_t>(i)), FirstRightAt(c, i));
              EXPECT_EQ(
                  testkit::TextMismatch(f, kX + 5, kY + 25 + 20 * i, first[i], FirstRightAt(c, i) ? 0 : 4, 7, top),
                  "");
              EXPECT_EQ(testkit::TextMismatch(f, kX + 5, kY + 35 + 20 * i, second[i], right ? 0 : 4, 7), "");
              EXPECT_EQ(testkit::TextMismatch(f, kX + 265, kY + 31 + 20 * i, interval[i], right ? 0 : 4, 7), "");
              const Rect column{kX + 440, kY + 31 + 20 * i, kFrame.x1 - 6, kY + 38 + 20 * i};
              if (right) {
                EXPECT_EQ(testkit::RegionNot(f, column, 7), "") << "a right position as always";
              } else {
                const std::string played = mode_.PlayedInterval(tq::note[i], tq::note2[i]);
                EXPECT_LE(column.x + 8 * static_cast<int>(played.size()), kFrame.x1 - 2) << "inside the window";
                EXPECT_EQ(testkit::TextAt(f, played.c_str(), column.x, column.y, 0, 7), "") << cp866::to_utf8(played);
              }
            }
          }
          const int percent = (right_count * 100 + c.count / 2) / c.count;
          const std::string score = Cp("Верно " + std::to_string(right_count) + " из " + std::to_string(c.count) +
                                       ", за неделю верно " + std::to_string(percent) + "%");
          EXPECT_EQ(testkit::TextAt(f, score.c_str(), kX + 10, kY + 400, 0, 7), "") << cp866::to_utf8(score);
          EXPECT_EQ(
              testkit::TextAt(f, Cp("1 - упражнение ещё раз, 2 - ваши ответы,").c_str(), kX + 10, kY + 415, 0, 7), "");
          EXPECT_EQ(testkit::TextAt(f, Cp("любая другая клавиша закрывает окно").c_str(), kX + 10, kY + 425, 0, 7),
                    "");
        },
        PointerHidden);
    // Any other key closes it, and the keyboards it covered are back as they were.
    s.Then([] { testkit::Type("q"); },
           [&] {
             EXPECT_EQ(testkit::Diff(before, testkit::ScreenNow()), "");
             EXPECT_EQ(tq::list, c.count - 1) << "the closing key answered nothing";
           });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.PhasesDone(), 6u);
  }
}

// ---- keys 1 and 2 ----------------------------------------------------------------

// A playback heard through to its end: it starts and ends with a reset.
bool Heard() {
  const auto ops = apptest::FmOps();
  int resets = 0;
  for (const auto& op : ops) resets += op.kind == apptest::FmOp::Reset;
  return resets >= 2 && ops.back().kind == apptest::FmOp::Reset;
}
// The same in the check window, which stays open.
bool PlayedThrough() { return PointerHidden() && Heard(); }
std::vector<std::pair<int, int>> Writes() {
  std::vector<std::pair<int, int>> w;
  for (const auto& r : apptest::RegisterWrites()) w.emplace_back(r.reg, r.value);
  return w;
}
void StartTrace() {
  hl::clear_port_trace();
  hl::trace_ports(true);
}

// The F-numbers of the twelve notes, in the driver's words of the trace.
std::string On(int voice, int note) {
  return "V" + std::to_string(voice) + " +" + std::to_string(voice) + ":" + std::to_string(tq::Notes[note]) + "/4";
}

TEST_F(Learning, KeyOnePlaysTheExerciseAsRepeatDoesKeyTwoTheAnswers) {
  std::vector<std::pair<int, int>> repeat;
  std::string repeat_ops;
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kList, "3"); }).Then([] { ClickOn(kPlay); });
  // Position 1 right, 2 without an answer, 3 wrong.
  s.Then([] { Keys(std::string(1, kPiano[tq::note[0]]) + " " + kPiano[(tq::note[2] + 5) % 12]); });
  s.Then(
      [] {
        StartTrace();
        ClickOn(kRepeat);
      },
      [&] {
        hl::trace_ports(false);
        repeat = Writes();
        repeat_ops = apptest::Describe(apptest::FmOps());
      },
      [] { return testkit::PointerShown() && Heard(); });
  s.Then([] { ClickOn(kCheck); }, {}, PointerHidden);
  s.Then(
      [] {
        StartTrace();
        Keys("1");
      },
      [&] {
        hl::trace_ports(false);
        EXPECT_EQ(apptest::Describe(apptest::FmOps()), repeat_ops);
        EXPECT_EQ(Writes(), repeat) << "every register write as Повтор makes it";
      },
      PlayedThrough);
  s.Then(
      [] {
        StartTrace();
        AfterAWhile("2");
      },
      [&] {
        hl::trace_ports(false);
        const auto ops = apptest::FmOps();
        EXPECT_EQ(apptest::Describe(ops), "R " + On(0, tq::note[0]) + " -0 " + On(0, (tq::note[2] + 5) % 12) + " -0 R");
        // Position 2 is a rest of one note's length: the third note starts two lengths after the first.
        std::vector<uint64_t> on;
        for (const auto& op : ops)
          if (op.kind == apptest::FmOp::On) on.push_back(op.t_ns);
        ASSERT_EQ(on.size(), 2u);
        const double gap = double(on[1] - on[0]) / (400e6);
        EXPECT_GT(gap, 1.95);
        EXPECT_LT(gap, 2.1);
      },
      PlayedThrough);
  // As often as asked; the window stays.
  s.Then(
      [] {
        StartTrace();
        AfterAWhile("1");
      },
      [&] {
        hl::trace_ports(false);
        EXPECT_EQ(Writes(), repeat);
      },
      PlayedThrough);
  // A key held while it plays: its repeats are not heard as more playbacks.
  s.Then(
      [] {
        StartTrace();
        // Typematic repeats every 33 ms for a second, while the three notes (1.2 s) play.
        hl::idle(40);
        const uint64_t now = platform::now_ns();
        hl::key('1');
        for (int i = 0; i < 30; ++i) hl::key('1', 0, now + 33'000'000ULL * (i + 1));
      },
      [] {
        hl::trace_ports(false);
        int ons = 0;
        for (const auto& op : apptest::FmOps()) ons += op.kind == apptest::FmOp::On;
        EXPECT_EQ(ons, 3) << "one playback of three notes";
        EXPECT_TRUE(PointerHidden()) << "the window still open";
      },
      PlayedThrough);
  // An extended key closes it, and its scan code (0x32, "2"; 0x4D would be "M") is taken with it.
  s.Then(
      [] {
        hl::idle(40);
        hl::key(0, 0x4D);
        hl::idle(40);
      },
      [] {
        EXPECT_TRUE(testkit::PointerShown());
        EXPECT_EQ(tq::list, 2) << "nothing moved the position";
        EXPECT_NE(tq::sn[2], 12) << "the scan code was not taken for Си";
        EXPECT_EQ(hl::pending_events(), 0u);
      });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 11u) << "list " << tq::list << " shown " << testkit::PointerShown();
}

// A key typed as the window closes leaves nothing behind for the main loop.
TEST_F(Learning, TheClosingKeyHeldDoesNotAnswer) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kList, "3"); }).Then([] { ClickOn(kPlay); });
  s.Then([] { ClickOn(kCheck); }, {}, PointerHidden);
  s.Then(
      [] {
        hl::key('z');
        hl::key('z');
        hl::key('z');
        hl::idle(60);
      },
      [] {
        EXPECT_EQ(tq::list, 0);
        EXPECT_EQ(tq::sn[0], tq::kNoAnswer) << "the held key's repeats answered nothing";
      });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 5u);
}

// ---- answering from the keyboard ------------------------------------------------------

TEST_F(Learning, KeysAnswerAndThePositionMovesOn) {
  ScriptedRun s;
  s.Then(testkit::PastTitle, [] {
    // The status line names the layout.
    const Screen f = testkit::ScreenNow();
    EXPECT_EQ(testkit::TextAt(f, Cp("ZSXDCVGBHNJM, пробел").c_str(), 458, 456, 0, 7), "");
  });
  s.Then([] { ClickOn(kPlay); });
  s.Then([] { Keys("zX "); },
         [] {
           EXPECT_EQ(tq::sn[0], 1);
           EXPECT_EQ(tq::sn[1], 3) << "upper case as well";
           EXPECT_EQ(tq::sn[2], tq::kNoAnswer);
           EXPECT_EQ(tq::list, 3);
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(f.At(Key(1, 1).x + 2, Key(1, 1).y + 2), 15) << "keyboard 1 shows position 4, unanswered";
         });
  s.Then(
      [] {
        hl::key(0, 0x4B);
        hl::idle(40);
      },
      [] { EXPECT_EQ(tq::list, 2); });
  s.Then([] { Keys(Cp("ь")); },
         [] {
           EXPECT_EQ(tq::sn[2], 12) << "the same key in the Russian layout";
           EXPECT_EQ(tq::list, 3);
         });
  // A mouse answer moves on too.
  s.Then([] { ClickOn(Key(1, 5)); },
         [] {
           EXPECT_EQ(tq::sn[3], 5);
           EXPECT_EQ(tq::list, 4);
         });
  // A new exercise: no answers, position 1.
  s.Then([] { ClickOn(kPlay2); },
         [] {
           EXPECT_EQ(tq::list, 0);
           for (int i = 0; i < tq::kMaxNotes; ++i) {
             EXPECT_EQ(tq::sn[i], tq::kNoAnswer) << i;
             EXPECT_EQ(tq::ss[i], tq::kNoAnswer) << i;
           }
           const Screen f = testkit::ScreenNow();
           for (int k = 1; k <= 12; ++k) {
             EXPECT_EQ(f.At(Key(1, k).x + 2, Key(1, k).y + 2), 15) << "keyboard 1 key " << k;
             EXPECT_EQ(f.At(Key(2, k).x + 2, Key(2, k).y + 2), 15) << "keyboard 2 key " << k;
           }
         });
  // Intervals: two keys, the lower key number on keyboard 1, then the next position.
  s.Then([] { Keys("m"); },
         [] {
           EXPECT_EQ(tq::sn[0], 12);
           EXPECT_EQ(tq::list, 0) << "waits for the second note";
         });
  s.Then([] { Keys("x"); },
         [] {
           EXPECT_EQ(tq::sn[0], 3);
           EXPECT_EQ(tq::ss[0], 12);
           EXPECT_EQ(tq::list, 1);
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(f.At(Key(1, 1).x + 2, Key(1, 1).y + 2), 15) << "position 2 shown";
         });
  s.Then([] { ClickOn(Key(1, 2)); }, [] { EXPECT_EQ(tq::list, 1) << "one note of two"; });
  s.Then([] { ClickOn(Key(2, 7)); },
         [] {
           EXPECT_EQ(tq::ss[1], 7);
           EXPECT_EQ(tq::list, 2);
         });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 11u) << "list " << tq::list << " shown " << testkit::PointerShown();
}

// Without the mode, the main loop does not read the keyboard.
TEST(NoLearning, KeysAnswerNothing) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); });
  s.Then([] { Keys("zx"); },
         [] {
           EXPECT_EQ(tq::sn[0], tq::kNoAnswer);
           EXPECT_EQ(tq::list, 0);
         });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 3u);
}

}   // namespace
