// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/chart.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <strings.h>

#include "chart_drawing.h"
#include "platform/i18n.h"
#include "platform/replacing_file.h"

namespace history::chart {
namespace {

// Turns a list of exercises into one drawing and saves it as SVG or PNG. Draw groups the exercises
// by local calendar day and lays out grid, bars, lines and legend through the Painter interface,
// so the SVG text written here and the cairo PNG share one layout. DrawChart picks the format from
// the path's ending, sends the bytes through a ReplacingFile and commits only after everything was
// written. A painter keeps its current colour between calls, so a shape takes whatever Colour set
// last.
constexpr double kLeft = 70, kRight = 70, kTop = 50, kBottom = 70;

// 0xRRGGBB
constexpr uint32_t kLine[kKinds] = {0x1A4DBF, 0xCC4D0D};
constexpr uint32_t kInk = 0x262626, kGrid = 0xD9D9D9;

// Sums of one calendar day, indexed by Kind; right over positions gives the share drawn by the
// lines.
struct Day {
  std::array<int64_t, kKinds> exercises{}, positions{}, right{};
  bool learning = false;   // some were checked in the learning mode
};

// Local calendar day as a day number (days since 1970-01-01 of that date).
int64_t LocalDay(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  // Without a local time the day falls back to the UTC one.
  if (!localtime_r(&tt, &tm)) return t / 86400;
  // The local date is read back as if it were UTC, so it gives a whole multiple of 86400 and
  // neighbouring dates differ by exactly 1, even across a clock change. Half past midnight on
  // 1970-01-02 local time is day 1 in any zone.
  std::tm d{};
  d.tm_year = tm.tm_year;
  d.tm_mon = tm.tm_mon;
  d.tm_mday = tm.tm_mday;
  return static_cast<int64_t>(timegm(&d)) / 86400;
}
std::string DateText(int64_t day) {
  // The day number already stands for a local date, so it is unpacked as UTC; localtime_r would
  // show the day before anywhere west of Greenwich.
  const std::time_t t = static_cast<std::time_t>(day * 86400);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
  return b;
}

// A day of learning-mode practice: a small triangle on the time axis.
void LearningMark(Painter& p, double x, double y) {
  p.Colour(kInk);
  p.FillPolygon({{x, y - 7}, {x - 4, y}, {x + 4, y}});
}

// Goes byte by byte, which leaves UTF-8 intact: no byte of a multi-byte character equals one of
// these ASCII signs.
std::string Escaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Collects the document in out_: the constructor writes the opening tag, each call appends one
// element, and Finish returns the text with the closing tag. Later elements cover earlier ones.
class SvgPainter : public Painter {
 public:
  SvgPainter() {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(kChartWidth) + "\" height=\"" + std::to_string(kChartHeight) + "\" viewBox=\"0 0 " +
           std::to_string(kChartWidth) + " " + std::to_string(kChartHeight) + "\" font-family=\"sans-serif\">\n";
  }
  std::string Finish() { return out_ + "</svg>\n"; }

  void Colour(uint32_t rgb) override {
    // The sign, six digits and the terminating zero fill the 8 bytes exactly; the mask keeps the
    // number to six digits.
    char b[8];
    std::snprintf(b, sizeof b, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    colour_ = b;
  }
  void FillRect(double x, double y, double w, double h) override {
    out_ += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) + "\" height=\"" +
            Number(h) + "\" fill=\"" + colour_ + "\"/>\n";
  }
  void FillPolygon(const Points& points) override {
    out_ += "<polygon points=\"" + List(points) + "\" fill=\"" + colour_ + "\"/>\n";
  }
  void FillCircle(double x, double y, double r) override {
    out_ += "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"" + Number(r) + "\" fill=\"" + colour_ +
            "\"/>\n";
  }
  void Polyline(const Points& points, double width) override {
    // Draw passes an empty line for a kind that has no exercises in the days shown.
    if (points.empty()) return;
    out_ += "<polyline points=\"" + List(points) + "\" fill=\"none\" stroke=\"" + colour_ + "\" stroke-width=\"" +
            Number(width) + "\" stroke-linejoin=\"round\"/>\n";
  }
  void Text(double x, double y, double size, double align, double degrees, const std::string& utf8) override {
    // SVG aligns the text itself, so no width is measured; align is rounded to the nearest of the
    // three anchors.
    const char* anchor = align <= 0.25 ? "start" : align >= 0.75 ? "end" : "middle";
    out_ += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" + Number(size) +
            "\" text-anchor=\"" + anchor + "\" fill=\"" + colour_ + "\"";
    // The turn needs the text's own point as its centre, since SVG otherwise rotates about the
    // origin.
    if (degrees != 0)
      out_ += " transform=\"rotate(" + Number(degrees) + " " + Number(x) + " " + Number(y) + ")\"";
    out_ += ">" + Escaped(utf8) + "</text>\n";
  }

 private:
  static std::string List(const Points& points) {
    std::string s;
    for (const auto& [x, y] : points) s += (s.empty() ? "" : " ") + Number(x) + "," + Number(y);
    return s;
  }
  std::string out_, colour_ = "#000000";
};

}   // namespace

void Draw(Painter& p, const std::vector<Exercise>& history) {
  const double w = kChartWidth, h = kChartHeight;
  p.Colour(0xFFFFFF);
  p.FillRect(0, 0, w, h);
  p.Colour(kInk);
  p.Text(w / 2, 28, 16, 0.5, 0, i18n::tr_utf8("Tonmera: share right per day (lines), exercises checked (bars)"));
  constexpr double kSize = 12;

  // Ordered by day, so its ends are the first and last day and the lines run left to right. Days
  // without exercises have no entry.
  std::map<int64_t, Day> days;
  for (const Exercise& e : history) {
    if (!Problem(e).empty()) continue;
    Day& d = days[LocalDay(e.checked_at)];
    const int k = static_cast<int>(e.kind);
    ++d.exercises[k];
    d.learning |= e.learning;
    d.positions[k] += e.count;
    for (const Position& pos : e.positions) d.right[k] += PositionRight(e.kind, pos);
  }
  const double x0 = kLeft, x1 = w - kRight, y0 = kTop, y1 = h - kBottom;
  // Must come before rbegin below, which an empty map does not have.
  if (days.empty()) {
    p.Text(w / 2, h / 2, kSize, 0.5, 0, i18n::tr_utf8("No exercises recorded yet."));
    return;
  }
  const int64_t last = days.rbegin()->first;
  // The window ends at the newest day with exercises, not at today. Were the limit 10 days and the
  // last day 500, it would start no earlier than day 491.
  const int64_t first = std::max(days.begin()->first, last - (kChartMaxDays - 1));
  const int64_t span = last - first + 1;
  // The most exercises on one shown day, both kinds added because their bars are stacked.
  int64_t most = 1;
  for (const auto& [day, d] : days)
    if (day >= first) most = std::max(most, d.exercises[0] + d.exercises[1]);
  // The count axis in whole steps.
  int64_t step = 1;
  while (most / step > 10) step *= most / step > 50 ? 5 : 2;
  // Rounded up to a whole step so that the highest bar fits. With most = 37 the step grows 1, 2, 4
  // and top is 40; with 120 it grows 1, 5, 10, 20 and top stays 120.
  const int64_t top = (most + step - 1) / step * step;

  const double slot = (x1 - x0) / static_cast<double>(span);
  // The half puts a day in the middle of its slot, so bars at either end stay inside the frame.
  auto xc = [&](int64_t day) { return x0 + (static_cast<double>(day - first) + 0.5) * slot; };
  // y grows downwards: share 0 lies on the bottom axis y1 and share 1 at y0.
  auto yshare = [&](double share) { return y1 - share * (y1 - y0); };
  auto ycount = [&](double n) { return y1 - n / static_cast<double>(top) * (y1 - y0); };

  // Grid and axes: share on the left, count on the right.
  for (int pct = 0; pct <= 100; pct += 20) {
    p.Colour(kGrid);
    p.Polyline({{x0, yshare(pct / 100.0)}, {x1, yshare(pct / 100.0)}}, 1);
    p.Colour(kInk);
    p.Text(x0 - 6, yshare(pct / 100.0) + 4, kSize, 1, 0, std::to_string(pct) + "%");
  }
  for (int64_t n = 0; n <= top; n += step)
    p.Text(x1 + 6, ycount(static_cast<double>(n)) + 4, kSize, 0, 0, std::to_string(n));
  p.Text(20, (y0 + y1) / 2, kSize, 0.5, -90, i18n::tr_utf8("share right"));
  p.Text(w - 18, (y0 + y1) / 2, kSize, 0.5, 90, i18n::tr_utf8("exercises"));

  // Bars, the two kinds stacked.
  const double bar = std::max(1.0, slot * 0.7);
  for (const auto& [day, d] : days) {
    if (day < first) continue;
    double base = 0;
    for (int k = 0; k < kKinds; ++k) {
      if (d.exercises[k] == 0) continue;
      const double n = static_cast<double>(d.exercises[k]);
      p.Colour(kChartBar[k]);
      // base is the count already stacked. With 3 exercises of the first kind and 2 of the second,
      // the rectangles span 0 to 3 and 3 to 5.
      p.FillRect(xc(day) - bar / 2, ycount(base + n), bar, ycount(base) - ycount(base + n));
      base += n;
    }
  }
  // Lines through the days with exercises of each kind.
  for (int k = 0; k < kKinds; ++k) {
    p.Colour(kLine[k]);
    Points line;
    for (const auto& [day, d] : days) {
      // A day without positions of this kind is skipped, which avoids a division by zero and lets
      // the line join its neighbours instead of dropping to 0.
      if (day < first || d.positions[k] == 0) continue;
      line.emplace_back(xc(day), yshare(static_cast<double>(d.right[k]) / static_cast<double>(d.positions[k])));
    }
    p.Polyline(line, 2);
    // The dots keep a single day visible, as a line through one point paints nothing.
    for (const auto& [x, y] : line) p.FillCircle(x, y, 3);
  }
  bool any_learning = false;
  for (const auto& [day, d] : days) {
    if (day < first || !d.learning) continue;
    // Drawn after the bars, which would otherwise cover the mark.
    LearningMark(p, xc(day), y1 - 1);
    any_learning = true;
  }
  // Frame, dates, legend.
  p.Colour(kInk);
  p.Polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, 1);
  const int64_t labels = std::min<int64_t>(span, 6);
  for (int64_t i = 0; i < labels; ++i) {
    // Spreads the labels evenly from first to last: a span of 10 days gives offsets 0, 1, 3, 5, 7
    // and 9. A single label is handled apart because labels - 1 would be a zero divisor.
    const int64_t day = labels == 1 ? first : first + i * (span - 1) / (labels - 1);
    p.Text(xc(day), y1 + 18, kSize, 0.5, 0, DateText(day));
  }
  const char* names[kKinds] = {i18n::tr_utf8("notes (share right, exercises)"),
                               i18n::tr_utf8("intervals (share right, exercises)")};
  double lx = x0;
  for (int k = 0; k < kKinds; ++k) {
    p.Colour(kLine[k]);
    p.FillRect(lx, h - 30, 24, 3);
    p.Colour(kChartBar[k]);
    p.FillRect(lx + 30, h - 38, 12, 12);
    p.Colour(kInk);
    p.Text(lx + 48, h - 27, kSize, 0, 0, names[k]);
    lx += 300;
  }
  // lx now stands one column past the last kind, where this entry goes.
  if (any_learning) {
    LearningMark(p, lx + 6, h - 26);
    p.Colour(kInk);
    p.Text(lx + 16, h - 27, kSize, 0, 0, i18n::tr_utf8("learning mode"));
  }
}

std::string Svg(const std::vector<Exercise>& history) {
  SvgPainter p;
  Draw(p, history);
  return p.Finish();
}

}   // namespace history::chart

namespace history {

std::string ChartSvg(const std::vector<Exercise>& history) { return chart::Svg(history); }

bool ChartFormatOf(const std::string& path, ChartFormat& format) {
  // At least one character must precede the ending: "a.PNG" is accepted, ".png" alone is not.
  // format is left untouched on false.
  if (path.size() < 5) return false;
  const char* ending = path.c_str() + path.size() - 4;
  if (strcasecmp(ending, ".png") == 0) {
    format = ChartFormat::Png;
    return true;
  }
  if (strcasecmp(ending, ".svg") == 0) {
    format = ChartFormat::Svg;
    return true;
  }
  return false;
}

bool DrawChart(const std::vector<Exercise>& history, const std::string& path, std::string& error) {
  ChartFormat format;
  if (!ChartFormatOf(path, format)) {
    error = i18n::format(i18n::tr_utf8("%s: a chart is a .png or an .svg file"), path.c_str());
    return false;
  }
  // Opened only after the ending was accepted, so a refused name never reaches the file.
  platform::ReplacingFile out(path);
  if (!out.ok()) {
    error = out.error();
    return false;
  }
  bool written = false;
  if (format == ChartFormat::Svg) {
    const std::string svg = ChartSvg(history);
    written = out.write(svg.data(), svg.size());
  } else {
#ifdef TONMERA_CHART_PNG
    written = chart::WritePng(history, out, error);
#else
    error = i18n::tr_utf8("PNG charts are drawn by the desktop program; this one writes SVG");
#endif
    // The drawing failed while the file is fine, so the message lacks the path and gets it here.
    // When the file itself failed, the check below takes its own message, as WritePng sets none
    // then.
    if (!written && out.ok()) {
      error = path + ": " + error;
      return false;
    }
  }
  if (!out.ok() || (written && !out.commit())) {
    error = out.error();
    return false;
  }
  return written;
}

}   // namespace history
