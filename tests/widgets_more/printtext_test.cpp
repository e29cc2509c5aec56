// SPDX-License-Identifier: GPL-2.0-or-later
// Layout of the word-wrapping text drawer, as a table: each case gives a text,
// a rectangle and the cells where characters must land.
#include "printtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgi.h"
#include "cp866.h"
#include "support/screen.h"

namespace {

using testkit::Screen;
using testkit::ScreenNow;

struct LayoutCase {
  const char* name;
  std::string text;
  GSAttr rect;
  // One string per line from the top; each character of a string is one cell
  // from the left edge, a space an empty cell.
  std::vector<std::string> cells;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& c) {
  out << c.name << ": text \"";
  for (char ch : c.text) {
    if (ch == '\n')
      out << "\\n";
    else
      out << ch;
  }
  return out << "\" in (" << c.rect.x << ", " << c.rect.y << ")-(" << c.rect.x1 << ", " << c.rect.y1 << ")";
}

// Usable width 40 pixels: a word fits when its cells end before the fifth.
constexpr GSAttr kFive{100, 100, 150, 300, 15, 0};

GSAttr Rect(int x, int y, int x1, int y1) { return GSAttr{int16_t(x), int16_t(y), int16_t(x1), int16_t(y1), 15, 0}; }

// Draws the expected cells directly: every character alone, on the grid of
// "H"-sized cells and lines 2 pixels apart, from 5 pixels inside the corner.
void DrawCells(const LayoutCase& c, int color) {
  const int cw = textwidth("H"), ch = textheight("H");
  setcolor(color);
  for (std::size_t line = 0; line < c.cells.size(); ++line)
    for (std::size_t col = 0; col < c.cells[line].size(); ++col) {
      const char one[2] = {c.cells[line][col], 0};
      if (one[0] != ' ') outtextxy(c.rect.x + 5 + int(col) * cw, c.rect.y + 5 + int(line) * (ch + 2), one);
    }
}

// Made by a function, not as a global's initializer: clang 14 crashes trying
// to evaluate this table as a constant.
std::vector<LayoutCase> Layouts() {
  return {
      {"two words wrap", "ab cd", kFive, {"ab", "cd"}},
      {"a word and a letter share a line", "ab c", kFive, {"ab c"}},
      {"a word wraps whole", "ab cdef", kFive, {"ab", "cdef"}},
      {"a word wider than the box ends the drawing", "ab abcdef gh", kFive, {"ab"}},
      {"a leading line feed draws nothing", "\nab", kFive, {}},
      {"two line feeds leave an empty line", "a\n\nb", kFive, {"a", "", "b"}},
      {"every space takes a cell", "a  b", kFive, {"a  b"}},
      {"a space after a line feed takes a cell", "a\n b", kFive, {"a", " b"}},
      {"a space before a line feed", "a \nb", kFive, {"a", "b"}},
      {"a lone letter before a line feed is carried over", "abc d\ne", kFive, {"abc", "d", "e"}},
      {"the end of the text", std::string("ab\0cd", 5), kFive, {"ab"}},
      {"Cyrillic letters take one cell each", "Ноты до"_cp866, Rect(100, 100, 200, 200), {"Ноты до"_cp866}},
      {"narrower than three cells gets nothing", "ab", Rect(100, 100, 133, 200), {}},
      {"three cells wide is enough", "ab", Rect(100, 100, 134, 200), {"ab"}},
      {"lower than a line gets nothing", "ab", Rect(100, 100, 200, 111), {}},
      {"one line needs 19 rows", "ab\ncd", Rect(100, 100, 200, 119), {"ab"}},
      {"18 rows show no line", "ab\ncd", Rect(100, 100, 200, 118), {}},
      {"two lines need 29 rows", "ab\ncd", Rect(100, 100, 200, 129), {"ab", "cd"}},
      {"the bottom ends a wrapped text", "ab cd ef", Rect(100, 100, 150, 128), {"ab"}},
      {"wrapped lines down to the bottom", "ab cd ef gh", Rect(100, 100, 150, 139), {"ab", "cd", "ef"}},
  };
}

class PrintTextLayout : public testkit::ScreenTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PrintTextLayout, CharactersLandOnTheirCells) {
  const LayoutCase& c = GetParam();
  constexpr int kInk = 4;
  testkit::FillScreen(15);
  const Screen blank = ScreenNow();
  DrawCells(c, kInk);
  const Screen expected = ScreenNow();
  bool any_cell = false;
  for (const auto& line : c.cells) any_cell |= line.find_first_not_of(' ') != std::string::npos;
  ASSERT_EQ(any_cell, expected != blank) << "the reference drawing shows nothing";

  testkit::FillScreen(15);
  GSAttr rect = c.rect;
  PrintText(c.text.c_str(), &rect, kInk);
  EXPECT_EQ(testkit::Diff(expected, ScreenNow()), "");
}

INSTANTIATE_TEST_SUITE_P(Table, PrintTextLayout, ::testing::ValuesIn(Layouts()));

class PrintTextTest : public testkit::ScreenTest {};

TEST_F(PrintTextTest, NullTextDrawsNothing) {
  const Screen before = ScreenNow();
  GSAttr rect = kFive;
  PrintText(nullptr, &rect, 15);
  EXPECT_EQ(testkit::Diff(before, ScreenNow()), "");
}

TEST_F(PrintTextTest, LeavesTheDrawingColourAtTheTextColour) {
  GSAttr rect = kFive;
  setcolor(2);
  PrintText("ab", &rect, 9);
  EXPECT_EQ(getcolor(), 9);
}

}   // namespace
