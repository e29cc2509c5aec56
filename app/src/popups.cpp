// SPDX-License-Identifier: GPL-2.0-or-later
#include "popups.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bgi.h"
#include "check_hook.h"
#include "console.h"
#include "indicator.h"
#include "learning_hook.h"
#include "mouse_1.h"
#include "platform/i18n.h"
#include "quiz.h"
#include "tonquiz.h"

namespace tonquiz {

namespace {

constexpr int kRight = 0;   // black
constexpr int kWrong = 4;   // red

// A static inside the function is built on first use, so SetCheckHook works however early it is
// called.
CheckHook& Hook() {
  static CheckHook hook;
  return hook;
}

// Gives the hook the exercise checked, marked first on its first check since
// it was played, and returns it as given.
CheckedExercise ReportCheck() {
  const CheckedExercise e = CurrentExercise(!checked);
  checked = true;
  if (Hook()) Hook()(e);
  return e;
}

// The record lives on the heap, so its address stays the same when a PopUp is moved. The widgets
// rely on this because they keep that address.
std::unique_ptr<GSAttr> Record(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t color) {
  auto r = std::make_unique<GSAttr>();
  SetAttributes(r.get(), x, y, x1, y1, color);
  return r;
}

// One verdict line at (x, y) in black or red.
void Verdict(int x, int y, bool right, const char* text) {
  setcolor(right ? kRight : kWrong);
  outtextxy(x, y, text);
}

}   // namespace

void SetCheckHook(CheckHook hook) { Hook() = std::move(hook); }

CheckedExercise CurrentExercise(bool first) {
  CheckedExercise e;
  e.first = first;
  e.intervals = last == 1;
  e.count = num_lists;
  e.length_ms = wait;
  std::copy(std::begin(note), std::end(note), e.note.begin());
  std::copy(std::begin(note2), std::end(note2), e.note2.begin());
  std::copy(std::begin(sn), std::end(sn), e.sn.begin());
  std::copy(std::begin(ss), std::end(ss), e.ss.begin());
  e.learning = Learning() != nullptr;
  return e;
}

PopUp PopUp::NoteWindow() {
  PopUp p;
  p.record_ = Record(100, 100, 250, 180, 7);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), i18n::tr("Проигрывание"), 1);
  p.icon_record_ = Record(105, 130, 205, 205, 1);
  p.icon_ = std::make_unique<GIcon>(p.icon_record_.get(), "icons.dat", 5);
  return p;
}

PopUp PopUp::IntervalWindow() {
  PopUp p;
  p.record_ = Record(200, 100, 400, 200, 15);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), i18n::tr("Проигрывание"), 1);
  return p;
}

PopUp PopUp::CheckFrame() {
  PopUp p;
  p.record_ = Record(5, 5, 445, 395, 7);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), i18n::tr("Проверка"), 1);
  return p;
}

PopUp PopUp::LearningCheckFrame() {
  PopUp p;
  p.record_ = Record(static_cast<int16_t>(kLearningFrame.x), static_cast<int16_t>(kLearningFrame.y),
                     static_cast<int16_t>(kLearningFrame.x1), static_cast<int16_t>(kLearningFrame.y1), 7);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), i18n::tr("Проверка"), 1);
  return p;
}

void PopUp::Wipe() {
  SelectNotePattern();
  bar(record_->x, record_->y, record_->x1, record_->y1);
  Release();
}

void PopUp::Release() {
  // The record before its window: the window's destructor does not read it.
  record_.reset();
  window_.reset();
  icon_record_.reset();
  icon_.reset();
}

namespace {

// The verdict lines of every position, the window's top-left corner at (x, y).
void Verdicts(int x, int y) {
  char text[100];
  for (int16_t i = 0; i < num_lists; ++i) {
    const int p = i + 1;
    if (last == 0) {
      const bool right = NoteRight(i);
      std::snprintf(text, sizeof text,
                    right ? i18n::tr("%d-я нота угадана правильно") : i18n::tr("%d-я нота угадана неправильно"), p);
      Verdict(x + 30, y + 25 + 10 * i, right, text);
      Line3D(static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 34 + 10 * i), static_cast<int16_t>(x + 280),
             static_cast<int16_t>(y + 34 + 10 * i));
    } else {
      const bool first = NoteRight(i), second = SecondRight(i), interval = IntervalRight(i);
      std::snprintf(text, sizeof text,
                    first ? i18n::tr("%d(1)-я нота угадана правильно") : i18n::tr("%d(1)-я нота угадана неправильно"),
                    p);
      Verdict(x + 5, y + 25 + 20 * i, first, text);
      std::snprintf(text, sizeof text,
                    second ? i18n::tr("%d(2)-я нота угадана правильно") : i18n::tr("%d(2)-я нота угадана неправильно"),
                    p);
      Verdict(x + 5, y + 35 + 20 * i, second, text);
      Verdict(x + 265, y + 31 + 20 * i, interval,
              interval ? i18n::tr("} Интервал угадан") : i18n::tr("} Интервал не угадан"));
      Line3D(static_cast<int16_t>(x + 10), static_cast<int16_t>(y + 44 + 20 * i), static_cast<int16_t>(x + 430),
             static_cast<int16_t>(y + 44 + 20 * i));
    }
  }
}

// The screen under a rectangle, kept in bands small enough for one image
// block each, and put back when it goes.
class SavedArea {
 public:
  SavedArea(int x, int y, int x1, int y1) : x_(x) {
    for (int top = y; top <= y1; top += kBand) {
      const int bottom = top + kBand - 1 < y1 ? top + kBand - 1 : y1;
      bands_.emplace_back(imagesize(x, top, x1, bottom));
      tops_.push_back(top);
      getimage(x, top, x1, bottom, bands_.back().data());
    }
  }
  ~SavedArea() {
    for (std::size_t i = 0; i < bands_.size(); ++i) putimage(x_, tops_[i], bands_[i].data(), COPY_PUT);
  }
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;

 private:
  static constexpr int kBand = 32;
  int x_;
  std::vector<std::vector<unsigned char>> bands_;
  std::vector<int> tops_;
};

// Takes what waits in the keyboard buffer: the repeats of a key held while
// the notes played, or the rest of a key typed as the window closed.
void DropWaitingKeys() {
  while (kbhit()) getch();
}

// The learning mode's check window: the verdicts as always, and beside every
// wrong position what sounded; the score; keys 1 and 2 play the exercise and
// the answers, any other key closes it. It covers the keyboards, which come
// back as they were.
void LearningCheckWindow(LearningHook& l) {
  M->HideMouse();
  {
    const SavedArea under(kLearningFrame.x, kLearningFrame.y, kLearningFrame.x1, kLearningFrame.y1);
    PopUp w = PopUp::LearningCheckFrame();
    const int x = w.Rect().x, y = w.Rect().y;
    Verdicts(x, y);
    setcolor(kRight);
    for (int16_t i = 0; i < num_lists; ++i) {
      if (last == 0) {
        if (!NoteRight(i)) outtextxy(x + 290, y + 25 + 10 * i, l.PlayedNote(note[i]).c_str());
      } else if (!NoteRight(i) || !SecondRight(i) || !IntervalRight(i)) {
        outtextxy(x + 440, y + 31 + 20 * i, l.PlayedInterval(note[i], note2[i]).c_str());
      }
    }
    const std::string score = l.Checked(ReportCheck());
    setcolor(kRight);
    outtextxy(x + 10, y + 400, score.c_str());
    outtextxy(x + 10, y + 415, i18n::tr("1 - упражнение ещё раз, 2 - ваши ответы,"));
    outtextxy(x + 10, y + 425, i18n::tr("любая другая клавиша закрывает окно"));
    for (;;) {
      const int key = getch();
      if (key == 0) getch();
      if (key == '1')
        RepeatExercise();
      else if (key == '2')
        PlayAnswers();
      else
        break;
      DropWaitingKeys();
    }
    DropWaitingKeys();
    w.Release();
  }
  M->ShowMouse();
}

}   // namespace

void CheckWindow() {
  if (LearningHook* l = Learning()) {
    LearningCheckWindow(*l);
    return;
  }
  M->HideMouse();
  PopUp w = PopUp::CheckFrame();
  Verdicts(w.Rect().x, w.Rect().y);
  ReportCheck();
  // Only a key closes the window; the mouse is not polled.
  AnyKey();
  w.Wipe();
  M->ShowMouse();
}

}   // namespace tonquiz
