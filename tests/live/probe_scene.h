// SPDX-License-Identifier: GPL-2.0-or-later
// What the live probe draws, shared with the tests that read it back.
#pragma once

#include <cstdint>

namespace probe {

inline constexpr const char* kTitle = "Tonmera live probe";

inline constexpr int kBackground = 1;   // blue
inline constexpr int kCheckerLeft = 16, kCheckerTop = 16, kCheckerSize = 32;
inline constexpr int kBarsTop = 440;   // colour c fills columns 40c..40c+39 below
inline constexpr int kTunedColour = 5;
inline constexpr uint8_t kTuned[3] = {63, 32, 0};
inline constexpr int kTextLeft = 16, kTextTop = 64;
inline constexpr int kPointerSize = 5, kPointerColour = 14;
inline constexpr int kClickLeft = 400, kClickTop = 16, kClickRight = 599, kClickBottom = 115;
inline constexpr int kLeftClickColour = 4, kRightClickColour = 2;

inline constexpr int kTextForeground = 14, kTextBackground = 4;
inline constexpr int kTextColumn = 2, kTextRow = 3;   // 0-based cell of the first character
inline constexpr const char* kTextCells = "Tonmera";
inline constexpr int kCursorColumn = 10, kCursorRow = 5;

}   // namespace probe
