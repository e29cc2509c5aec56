// SPDX-License-Identifier: GPL-2.0-or-later
// The chart's drawing painted by cairo into a PNG.
#include <cairo.h>

#include <cmath>

#include "chart_drawing.h"
#include "history/chart.h"
#include "quiet_fonts.h"

namespace history::chart {
namespace {

class CairoPainter : public Painter {
 public:
  explicit CairoPainter(cairo_t* cr) : cr_(cr) {
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  void Colour(uint32_t c) override {
    cairo_set_source_rgb(cr_, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
  }
  void FillRect(double x, double y, double w, double h) override {
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }
  void FillPolygon(const Points& points) override {
    Path(points);
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }
  void FillCircle(double x, double y, double r) override {
    cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr_);
  }
  void Polyline(const Points& points, double width) override {
    if (points.empty()) return;
    cairo_set_line_width(cr_, width);
    Path(points);
    cairo_stroke(cr_);
  }
  void Text(double x, double y, double size, double align, double degrees, const std::string& utf8) override {
    cairo_save(cr_);
    cairo_set_font_size(cr_, size);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, degrees * M_PI / 180);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, utf8.c_str(), &e);
    cairo_move_to(cr_, -align * e.x_advance, 0);
    cairo_show_text(cr_, utf8.c_str());
    cairo_restore(cr_);
  }

 private:
  void Path(const Points& points) {
    cairo_new_path(cr_);
    for (const auto& [x, y] : points) cairo_line_to(cr_, x, y);
  }
  cairo_t* cr_;
};

}   // namespace

bool WritePng(const std::vector<Exercise>& history, platform::ReplacingFile& out, std::string& error) {
  // cairo's own file writing follows links at any name and tells only
  // "error while writing to output stream"; the bytes go through the
  // platform's writer instead, which knows why a write failed.
  const cairo_write_func_t put = [](void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<platform::ReplacingFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                               : CAIRO_STATUS_WRITE_ERROR;
  };
  QuietFontLibrary();   // only the program's own lines on stderr
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kChartHeight);
  cairo_t* cr = cairo_create(s);
  {
    CairoPainter p(cr);
    Draw(p, history);
  }
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png_stream(s, put, &out);
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS && out.ok()) {
    error = cairo_status_to_string(status);
    return false;
  }
  return status == CAIRO_STATUS_SUCCESS;
}

}   // namespace history::chart
