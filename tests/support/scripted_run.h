// SPDX-License-Identifier: GPL-2.0-or-later
// Scripted sessions of the whole program on the headless machine: a list of
// phases, each queueing some input and, once the input is used up and the
// program is ready, looking at the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/screen.h"

namespace testkit {

// Where the pointer waits while a test looks at the screen: wallpaper that no
// window or widget covers and no check looks at.
inline constexpr int kParkX = 400, kParkY = 455;

// The note-pattern wallpaper's colour at (x, y).
int Wallpaper(int x, int y);
// Where a rectangle of the screen differs from the wallpaper ("" if nowhere).
std::string WallpaperMismatch(const Screen& s, int x, int y, int x1, int y1);

// Input helpers; each ends with a few quiet polls so that the program takes
// the last event in before the next phase looks.
void MoveTo(int x, int y);
void Press();
void Release();
void Click(int x, int y);             // move, press, release, park
void Type(const std::string& keys);   // CP866 bytes, one key each
void Park();

// True once the program is back in its main loop with the pointer shown.
bool PointerShown();

struct Phase {
  std::function<void()> input;
  std::function<void()> check;
  std::function<bool()> ready = PointerShown;
};

class ScriptedRun {
 public:
  // A fresh machine; the program finds its data files as the data lookup does.
  ScriptedRun();
  ScriptedRun& Then(std::function<void()> input, std::function<void()> check = {},
                std::function<bool()> ready = PointerShown);
  // Runs the program until it ends. When the phases run out the window is
  // closed (unless close_at_end is false); a session that takes more than
  // max_seconds of machine time is closed too and reported as hung.
  int Run(bool close_at_end = true, double max_seconds = 600);
  // Called at every polling point of the run, before the phases.
  void Watch(std::function<void()> watch) { watch_ = std::move(watch); }
  bool Hung() const { return hung_; }
  std::size_t PhasesDone() const { return next_; }

 private:
  std::vector<Phase> phases_;
  std::function<void()> watch_;
  std::size_t next_ = 0;
  bool issued_ = false;
  bool hung_ = false;
};

// Runs TonmeraMain and gives its exit code, also when it ends by dos::exit.
int RunProgram();

// The first title-screen key and the pointer parked: the start of most sessions.
void PastTitle();

// Where the program's main screen has its controls.
namespace main_screen {
inline constexpr Rect kPlay{20, 410, 130, 430}, kPlay2{140, 410, 230, 430}, kExit{240, 410, 340, 430};
inline constexpr Rect kCheck{485, 320, 595, 340}, kKam{485, 350, 595, 370}, kRepeat{485, 380, 595, 400};
inline constexpr Rect kFirSec{455, 410, 625, 430}, kLeft{455, 47, 500, 70}, kRight{579, 47, 624, 70};
inline constexpr Rect kList{140, 440, 230, 460}, kDelay{40, 440, 130, 460};
// Key k of keyboard 1 or 2, counted from the top.
Rect Key(int keyboard, int k);
// A click in the middle of r.
void ClickOn(const Rect& r);
}   // namespace main_screen

}   // namespace testkit
