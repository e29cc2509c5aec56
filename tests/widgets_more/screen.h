// Headless screen helpers for the widget tests: a fresh graphics screen,
// whole-screen snapshots and their comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace widgets_test {

using Screen = std::vector<uint8_t>;   // 640x480 colour numbers, row by row

// A fresh headless machine in 640x480 graphics, all black.
void OpenGraphics();
Screen Snapshot();
void FillScreen(int color);
// Fills a rectangle with a pattern of all 16 colours, so that restored
// pixels can be told from painted ones.
void PaintPattern(int x, int y, int x1, int y1);
// The first differing pixel of two screens, as text; empty when equal.
std::string FirstDifference(const Screen& a, const Screen& b);
// Number of pixels that differ.
int CountDifferences(const Screen& a, const Screen& b);

// Every test starts on a fresh black graphics screen.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenGraphics(); }
};

}  // namespace widgets_test
