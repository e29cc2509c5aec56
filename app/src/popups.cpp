// SPDX-License-Identifier: GPL-2.0-or-later
#include "popups.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "bgi.h"
#include "check_hook.h"
#include "console.h"
#include "cp866.h"
#include "indicator.h"
#include "mouse_1.h"
#include "quiz.h"
#include "tonquiz.h"

namespace tonquiz {

namespace {

constexpr int kRight = 0;   // black
constexpr int kWrong = 4;   // red

CheckHook& Hook() {
  static CheckHook hook;
  return hook;
}

void ReportCheck() {
  const bool first = !checked;
  checked = true;
  if (Hook()) Hook()(CurrentExercise(first));
}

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
  return e;
}

PopUp PopUp::NoteWindow() {
  PopUp p;
  p.record_ = Record(100, 100, 250, 180, 7);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), "Проигрывание"_cp866, 1);
  p.icon_record_ = Record(105, 130, 205, 205, 1);
  p.icon_ = std::make_unique<GIcon>(p.icon_record_.get(), "icons.dat", 5);
  return p;
}

PopUp PopUp::IntervalWindow() {
  PopUp p;
  p.record_ = Record(200, 100, 400, 200, 15);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), "Проигрывание"_cp866, 1);
  return p;
}

PopUp PopUp::CheckFrame() {
  PopUp p;
  p.record_ = Record(5, 5, 445, 395, 7);
  p.window_ = std::make_unique<GDecWindow>(p.record_.get(), "Проверка"_cp866, 1);
  return p;
}

void PopUp::Wipe() {
  SelectNotePattern();
  bar(record_->x, record_->y, record_->x1, record_->y1);
  // The record before its window: the window's destructor does not read it.
  record_.reset();
  window_.reset();
  icon_record_.reset();
  icon_.reset();
}

void CheckWindow() {
  M->HideMouse();
  PopUp w = PopUp::CheckFrame();
  const int x = w.Rect().x, y = w.Rect().y;
  char text[100];
  for (int16_t i = 0; i < num_lists; ++i) {
    const int p = i + 1;
    if (last == 0) {
      const bool right = NoteRight(i);
      std::snprintf(text, sizeof text, "%d%s", p,
                    right ? "-я нота угадана правильно"_cp866 : "-я нота угадана неправильно"_cp866);
      Verdict(x + 30, y + 25 + 10 * i, right, text);
      Line3D(static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 34 + 10 * i), static_cast<int16_t>(x + 280),
             static_cast<int16_t>(y + 34 + 10 * i));
    } else {
      const bool first = NoteRight(i), second = SecondRight(i), interval = IntervalRight(i);
      std::snprintf(text, sizeof text, "%d%s", p,
                    first ? "(1)-я нота угадана правильно"_cp866 : "(1)-я нота угадана неправильно"_cp866);
      Verdict(x + 5, y + 25 + 20 * i, first, text);
      std::snprintf(text, sizeof text, "%d%s", p,
                    second ? "(2)-я нота угадана правильно"_cp866 : "(2)-я нота угадана неправильно"_cp866);
      Verdict(x + 5, y + 35 + 20 * i, second, text);
      Verdict(x + 265, y + 31 + 20 * i, interval, interval ? "} Интервал угадан"_cp866 : "} Интервал не угадан"_cp866);
      Line3D(static_cast<int16_t>(x + 10), static_cast<int16_t>(y + 44 + 20 * i), static_cast<int16_t>(x + 430),
             static_cast<int16_t>(y + 44 + 20 * i));
    }
  }
  ReportCheck();
  // Only a key closes the window; the mouse is not polled.
  AnyKey();
  w.Wipe();
  M->ShowMouse();
}

}   // namespace tonquiz
