// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/chart.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <strings.h>

#include "platform/i18n.h"
#include "platform/replacing_file.h"
#include "quiet_fonts.h"

namespace history {
namespace {

constexpr double kLeft = 70, kRight = 70, kTop = 50, kBottom = 70;

// 0xRRGGBB
constexpr uint32_t kLine[kKinds] = {0x1A4DBF, 0xCC4D0D};
constexpr uint32_t kInk = 0x262626, kGrid = 0xD9D9D9;

struct Day {
  std::array<int64_t, kKinds> exercises{}, positions{}, right{};
  bool learning = false;   // some were checked in the learning mode
};

// Local calendar day as a day number (days since 1970-01-01 of that date).
int64_t LocalDay(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return t / 86400;
  std::tm d{};
  d.tm_year = tm.tm_year;
  d.tm_mon = tm.tm_mon;
  d.tm_mday = tm.tm_mday;
  return static_cast<int64_t>(timegm(&d)) / 86400;
}
std::string DateText(int64_t day) {
  const std::time_t t = static_cast<std::time_t>(day * 86400);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
  return b;
}

void Colour(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

void Text(cairo_t* cr, double x, double y, const std::string& s, double align) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - align * e.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

// A day of learning-mode practice: a small triangle on the time axis.
void LearningMark(cairo_t* cr, double x, double y) {
  Colour(cr, kInk);
  cairo_move_to(cr, x, y - 7);
  cairo_line_to(cr, x - 4, y);
  cairo_line_to(cr, x + 4, y);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void Draw(cairo_t* cr, const std::vector<Exercise>& history) {
  const double w = kChartWidth, h = kChartHeight;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 16);
  Colour(cr, kInk);
  Text(cr, w / 2, 28, i18n::tr_utf8("Tonmera: share right per day (lines), exercises checked (bars)"), 0.5);
  cairo_set_font_size(cr, 12);

  std::map<int64_t, Day> days;
  for (const Exercise& e : history) {
    if (!Problem(e).empty()) continue;
    Day& d = days[LocalDay(e.checked_at)];
    const int k = static_cast<int>(e.kind);
    ++d.exercises[k];
    d.learning |= e.learning;
    d.positions[k] += e.count;
    for (const Position& p : e.positions) d.right[k] += PositionRight(e.kind, p);
  }
  const double x0 = kLeft, x1 = w - kRight, y0 = kTop, y1 = h - kBottom;
  if (days.empty()) {
    Text(cr, w / 2, h / 2, i18n::tr_utf8("No exercises recorded yet."), 0.5);
    return;
  }
  const int64_t last = days.rbegin()->first;
  const int64_t first = std::max(days.begin()->first, last - (kChartMaxDays - 1));
  const int64_t span = last - first + 1;
  int64_t most = 1;
  for (const auto& [day, d] : days)
    if (day >= first) most = std::max(most, d.exercises[0] + d.exercises[1]);
  // The count axis in whole steps.
  int64_t step = 1;
  while (most / step > 10) step *= most / step > 50 ? 5 : 2;
  const int64_t top = (most + step - 1) / step * step;

  const double slot = (x1 - x0) / static_cast<double>(span);
  auto xc = [&](int64_t day) { return x0 + (static_cast<double>(day - first) + 0.5) * slot; };
  auto yshare = [&](double share) { return y1 - share * (y1 - y0); };
  auto ycount = [&](double n) { return y1 - n / static_cast<double>(top) * (y1 - y0); };

  // Grid and axes: share on the left, count on the right.
  cairo_set_line_width(cr, 1);
  for (int pct = 0; pct <= 100; pct += 20) {
    Colour(cr, kGrid);
    cairo_move_to(cr, x0, yshare(pct / 100.0));
    cairo_line_to(cr, x1, yshare(pct / 100.0));
    cairo_stroke(cr);
    Colour(cr, kInk);
    Text(cr, x0 - 6, yshare(pct / 100.0) + 4, std::to_string(pct) + "%", 1);
  }
  for (int64_t n = 0; n <= top; n += step) Text(cr, x1 + 6, ycount(static_cast<double>(n)) + 4, std::to_string(n), 0);
  cairo_save(cr);
  cairo_translate(cr, 20, (y0 + y1) / 2);
  cairo_rotate(cr, -3.14159265358979 / 2);
  Text(cr, 0, 0, i18n::tr_utf8("share right"), 0.5);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, w - 18, (y0 + y1) / 2);
  cairo_rotate(cr, 3.14159265358979 / 2);
  Text(cr, 0, 0, i18n::tr_utf8("exercises"), 0.5);
  cairo_restore(cr);

  // Bars, the two kinds stacked.
  const double bar = std::max(1.0, slot * 0.7);
  for (const auto& [day, d] : days) {
    if (day < first) continue;
    double base = 0;
    for (int k = 0; k < kKinds; ++k) {
      if (d.exercises[k] == 0) continue;
      const double n = static_cast<double>(d.exercises[k]);
      Colour(cr, kChartBar[k]);
      cairo_rectangle(cr, xc(day) - bar / 2, ycount(base + n), bar, ycount(base) - ycount(base + n));
      cairo_fill(cr);
      base += n;
    }
  }
  // Lines through the days with exercises of each kind.
  cairo_set_line_width(cr, 2);
  for (int k = 0; k < kKinds; ++k) {
    Colour(cr, kLine[k]);
    bool started = false;
    for (const auto& [day, d] : days) {
      if (day < first || d.positions[k] == 0) continue;
      const double y = yshare(static_cast<double>(d.right[k]) / static_cast<double>(d.positions[k]));
      if (started)
        cairo_line_to(cr, xc(day), y);
      else
        cairo_move_to(cr, xc(day), y);
      started = true;
    }
    cairo_stroke(cr);
    for (const auto& [day, d] : days) {
      if (day < first || d.positions[k] == 0) continue;
      cairo_arc(cr, xc(day), yshare(static_cast<double>(d.right[k]) / static_cast<double>(d.positions[k])), 3, 0,
                2 * 3.14159265358979);
      cairo_fill(cr);
    }
  }
  bool any_learning = false;
  for (const auto& [day, d] : days) {
    if (day < first || !d.learning) continue;
    LearningMark(cr, xc(day), y1 - 1);
    any_learning = true;
  }
  // Frame, dates, legend.
  Colour(cr, kInk);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_stroke(cr);
  const int64_t labels = std::min<int64_t>(span, 6);
  for (int64_t i = 0; i < labels; ++i) {
    const int64_t day = labels == 1 ? first : first + i * (span - 1) / (labels - 1);
    Text(cr, xc(day), y1 + 18, DateText(day), 0.5);
  }
  const char* names[kKinds] = {i18n::tr_utf8("notes (share right, exercises)"),
                               i18n::tr_utf8("intervals (share right, exercises)")};
  double lx = x0;
  for (int k = 0; k < kKinds; ++k) {
    Colour(cr, kLine[k]);
    cairo_rectangle(cr, lx, h - 30, 24, 3);
    cairo_fill(cr);
    Colour(cr, kChartBar[k]);
    cairo_rectangle(cr, lx + 30, h - 38, 12, 12);
    cairo_fill(cr);
    Colour(cr, kInk);
    Text(cr, lx + 48, h - 27, names[k], 0);
    lx += 300;
  }
  if (any_learning) {
    LearningMark(cr, lx + 6, h - 26);
    Colour(cr, kInk);
    Text(cr, lx + 16, h - 27, i18n::tr_utf8("learning mode"), 0);
  }
}

}   // namespace

bool ChartFormatOf(const std::string& path, ChartFormat& format) {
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
  // cairo's own file writing follows links at any name and tells only
  // "error while writing to output stream"; the bytes go through the
  // platform's writer instead, which knows why a write failed.
  platform::ReplacingFile out(path);
  if (!out.ok()) {
    error = out.error();
    return false;
  }
  const cairo_write_func_t put = [](void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<platform::ReplacingFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                               : CAIRO_STATUS_WRITE_ERROR;
  };
  quiet_font_library();   // only the program's own lines on stderr
  cairo_status_t status;
  if (format == ChartFormat::Png) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kChartHeight);
    cairo_t* cr = cairo_create(s);
    Draw(cr, history);
    cairo_destroy(cr);
    status = cairo_surface_write_to_png_stream(s, put, &out);
    cairo_surface_destroy(s);
  } else {
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(put, &out, kChartWidth, kChartHeight);
    cairo_t* cr = cairo_create(s);
    Draw(cr, history);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    status = cairo_surface_status(s);
    cairo_surface_destroy(s);
  }
  if (!out.ok() || (status == CAIRO_STATUS_SUCCESS && !out.commit())) {
    error = out.error();
    return false;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    error = path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}   // namespace history
