// SPDX-License-Identifier: GPL-2.0-or-later
// The chart as a drawing: one routine lays it out, a painter puts it on a
// surface. The SVG painter writes the text itself (the page has no cairo);
// the PNG is cairo painting the same drawing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "history/record.h"
#include "platform/replacing_file.h"

namespace history::chart {

using Points = std::vector<std::pair<double, double>>;

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void Colour(uint32_t rgb) = 0;   // 0xRRGGBB, for what follows
  virtual void FillRect(double x, double y, double w, double h) = 0;
  virtual void FillPolygon(const Points& points) = 0;
  virtual void FillCircle(double x, double y, double r) = 0;
  virtual void Polyline(const Points& points, double width) = 0;
  // Text with its baseline at y; align 0 starts at x, 0.5 centres, 1 ends
  // there; turned by degrees (clockwise) about (x, y).
  virtual void Text(double x, double y, double size, double align, double degrees, const std::string& utf8) = 0;
};

// Lays the chart of the history out on the painter, kChartWidth x kChartHeight.
void Draw(Painter& p, const std::vector<Exercise>& history);

// The chart as an SVG document.
std::string Svg(const std::vector<Exercise>& history);

// The chart as PNG bytes into out, drawn by cairo; false with a message.
bool WritePng(const std::vector<Exercise>& history, platform::ReplacingFile& out, std::string& error);

}   // namespace history::chart
