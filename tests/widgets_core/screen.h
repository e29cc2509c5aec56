// Framebuffer helpers for the widget and pointer tests: a fresh graphics
// screen, snapshots, region checks and the exact placement of drawn text.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace screen {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

// A fresh headless machine in 640x480 graphics mode, the screen filled with
// `background` (a colour no widget uses, so that untouched pixels show).
void Open(int background = 2);

struct Rect {
  int x, y, x1, y1;   // inclusive
};
std::ostream& operator<<(std::ostream& os, const Rect& r);

using Snapshot = std::vector<uint8_t>;
Snapshot Capture();
// Describes the first few differing pixels; empty when the two are equal.
std::string Diff(const Snapshot& before, const Snapshot& after);
// Describes the first pixel of r that is not `color`; empty when all are.
std::string RegionNot(const Snapshot& s, Rect r, int color);
// Pixels of `s` outside r that differ from `background`.
std::string OutsideNot(const Snapshot& s, Rect r, int background);

// Checks that `s` shows `text` with its top-left corner at (x, y) in colour
// `fg` over `bg`, every pixel of its box: the glyphs are those the graphics
// layer draws for the text, found by drawing it again on the live screen
// (which this overwrites). Empty when the picture matches.
std::string TextAt(const Snapshot& s, const char* text, int x, int y, int fg, int bg);

// One expected colour over a region, named for the failure message.
struct RegionCase {
  Rect r;
  int color;
  const char* what;
};
std::ostream& operator<<(std::ostream& os, const RegionCase& c);
// Each region's pixels, reported through gtest with the case printed.
void ExpectRegions(const Snapshot& s, const std::vector<RegionCase>& cases);

inline uint8_t At(const Snapshot& s, int x, int y) { return s[static_cast<size_t>(y) * kWidth + x]; }

}  // namespace screen
