// SPDX-License-Identifier: GPL-2.0-or-later
// A picture of a history: the share right per day for each kind as lines,
// the exercises checked per day as bars. SVG written as text, or PNG
// painted by cairo from the same drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/record.h"

namespace history {

inline constexpr int kChartWidth = 960, kChartHeight = 540;
inline constexpr int kChartMaxDays = 366;   // the last days shown of a longer history
// The bars' colours, 0xRRGGBB: notes, intervals.
inline constexpr uint32_t kChartBar[kKinds] = {0xB3CCF2, 0xF7CC9E};

enum class ChartFormat { Png, Svg };
// From the file name's ending (.png or .svg, any case); false for others.
bool ChartFormatOf(const std::string& path, ChartFormat& format);

// Writes the chart to path (through a scratch file beside it, so a failed
// write leaves what was there). Days are local calendar days. false with a
// message when it cannot be written.
bool DrawChart(const std::vector<Exercise>& history, const std::string& path, std::string& error);
// The chart as the SVG file DrawChart writes.
std::string ChartSvg(const std::vector<Exercise>& history);

}   // namespace history
