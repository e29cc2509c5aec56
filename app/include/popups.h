// SPDX-License-Identifier: GPL-2.0-or-later
// The pop-up windows: the two playing windows, shown while notes play, and
// the check window with one verdict line per note. Each lives only inside its
// handler: opened over the wallpaper, then wiped with the note pattern and
// released. Callers hide the pointer around them.
#pragma once

#include <memory>

#include "gdecwindow.h"
#include "gicon.h"
#include "gwindow.h"

namespace tonquiz {

// Where the learning mode's check window lies: 18 positions with what
// sounded beside them and the lines below, on the 640 x 480 screen.
struct FrameRect {
  int x, y, x1, y1;
};
inline constexpr FrameRect kLearningFrame{5, 5, 635, 475};

// One open pop-up window. The wipe releases its objects; an exception that
// passes through (the window closed) releases them all the same.
class PopUp {
 public:
  PopUp(const PopUp&) = delete;
  PopUp& operator=(const PopUp&) = delete;
  ~PopUp() = default;

  // "Проигрывание" with the note picture, for a new note exercise.
  static PopUp NoteWindow();
  // "Проигрывание" without a picture, for intervals.
  static PopUp IntervalWindow();
  // "Проверка", empty; the verdict lines are drawn by CheckWindow.
  static PopUp CheckFrame();
  // The learning mode's larger "Проверка" (kLearningFrame).
  static PopUp LearningCheckFrame();

  const GSAttr& Rect() const { return *record_; }
  // Fills the window's rectangle with the note pattern (it then matches the
  // wallpaper) and releases record, window, icon record, icon in that order.
  void Wipe();
  // Releases them without the wipe (what was under the window is put back by its caller).
  void Release();

  PopUp(PopUp&&) = default;

 private:
  PopUp() = default;
  std::unique_ptr<GSAttr> record_;
  std::unique_ptr<GDecWindow> window_;
  std::unique_ptr<GSAttr> icon_record_;
  std::unique_ptr<GIcon> icon_;
};

// The check: hide the pointer, the window with the verdicts of every
// position, a key wait, the wipe, the pointer shown again. With a learning
// hook, the learning mode's window (see popups.cpp).
void CheckWindow();

}   // namespace tonquiz
