// SPDX-License-Identifier: GPL-2.0-or-later
// The headless screen for tests: a fresh graphics screen, copies of what is
// shown, and comparisons that say where and how two pictures differ.
#pragma once

#include <gtest/gtest.h>

#include <cassert>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace testkit {

inline constexpr int kWidth = platform::kScreenWidth;
inline constexpr int kHeight = platform::kScreenHeight;

// A fresh headless machine in 640x480 graphics mode, black, with the graphics
// settings as initgraph leaves them.
void OpenScreen();
// The same with the whole screen filled with `background` (the fill style is
// left solid in that colour), e.g. a colour no widget uses, so that untouched
// pixels show.
void OpenScreen(int background);
// Fills the whole screen with one colour (the fill style is left solid in it).
void FillScreen(int color);
// Fills a rectangle with a pattern of all 16 colours, so that restored pixels
// can be told from painted ones.
void PaintPattern(int x, int y, int x1, int y1);

// A fixture for tests that each start on a fresh black graphics screen.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenScreen(); }
};

// A copy of the screen's colour numbers, row by row.
class Screen {
 public:
  // A whole screen of one colour.
  explicit Screen(uint8_t color = 0) : pixels_(static_cast<std::size_t>(kWidth) * kHeight, color) {}
  uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, uint8_t color) { pixels_[Index(x, y)] = color; }
  bool operator==(const Screen&) const = default;

 private:
  static std::size_t Index(int x, int y) {
    assert(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
    return static_cast<std::size_t>(y) * kWidth + x;
  }
  std::vector<uint8_t> pixels_;
};
// Prints a short summary, not 300 000 numbers, when gtest shows a screen.
void PrintTo(const Screen& s, std::ostream* os);

// What the headless machine shows now.
Screen ScreenNow();
// Puts a copy back on the live screen, pixel by pixel.
void Show(const Screen& s);

// The graphics viewport, to compare and print as one value.
struct Viewport {
  int left, top, right, bottom, clip;
  bool operator==(const Viewport&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Viewport& v);
Viewport ViewportNow();

// Inclusive rectangle; one with x1 < x or y1 < y is empty.
struct Rect {
  int x, y, x1, y1;
  bool Contains(int px, int py) const { return px >= x && px <= x1 && py >= y && py <= y1; }
  int Cx() const { return (x + x1) / 2; }
  int Cy() const { return (y + y1) / 2; }
};
std::ostream& operator<<(std::ostream& os, const Rect& r);

// Every comparison gives "" when the pictures agree, else where they do not.
// The count of differing pixels and the first few, "was -> now".
std::string Diff(const Screen& before, const Screen& after);
int CountDifferences(const Screen& a, const Screen& b);
// The first pixel of r that is not `color`.
std::string RegionNot(const Screen& s, Rect r, int color);
// The first pixel outside r that is not `background`.
std::string OutsideNot(const Screen& s, Rect r, int background);
// The pixels outside r that differ between the two.
std::string DiffOutside(const Screen& before, const Screen& after, Rect r);

// One expected colour over a region, named for the failure message.
struct RegionCase {
  Rect r;
  int color;
  const char* what;
};
std::ostream& operator<<(std::ostream& os, const RegionCase& c);
// Each region's pixels, reported through gtest with the case printed.
void ExpectRegions(const Screen& s, const std::vector<RegionCase>& cases);

// Which pixels of a text's box the graphics layer lights, row by row.
struct TextMask {
  int width = 0, height = 0;
  std::vector<bool> lit;
  bool At(int x, int y) const { return lit[static_cast<std::size_t>(y) * width + x]; }
};
// The mask of a CP866 text in the default 8x8 font, drawn on a scratch machine
// (which this resets and closes): call it before a program session starts.
TextMask TextMaskOf(const char* text);
// Where `s` does not show the mask at (x, y) in colour fg over bg. top_bg, when
// given, may stand for bg in the text's top row (text over the end of a line).
std::string TextMismatch(const Screen& s, int x, int y, const TextMask& mask, int fg, int bg, int top_bg = -1);
// Checks that `s` shows `text` with its top-left corner at (x, y) in colour fg
// over bg, every pixel of its box, in the current text settings: the glyphs
// are found by drawing the text again on the live screen (which this
// overwrites there). A text that lights no pixel does not match.
std::string TextAt(const Screen& s, const char* text, int x, int y, int fg, int bg);

}   // namespace testkit
