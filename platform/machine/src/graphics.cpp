// SPDX-License-Identifier: GPL-2.0-or-later
// BGI-style drawing into the 640x480 framebuffer of colour numbers.
#include <algorithm>
#include <cstring>

#include "bgi.h"
#include "machine_state.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

// Draws points, lines, bars, text and image blocks as colour numbers into the machine's
// framebuffer. The pen, fill, line, viewport and text settings share the one global g, which a
// successful initgraph puts back to its defaults. Drawing calls shift viewport coordinates to
// screen ones with sx and sy, limit them to clip_rect, write the pixels and then call
// touch_screen. A refused setting leaves its code in g.result, where graphresult picks it up and
// clears it.
struct Graphics {
  int result = grOk;
  int color = 15;
  int fill_style = SOLID_FILL;
  int fill_color = 15;
  uint8_t user_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Lines are one pixel wide and text runs left to right whatever the
  // caller asks, so only the pattern and the size are kept.
  uint16_t line_pattern = 0xFFFF;
  viewporttype view{0, 0, kScreenWidth - 1, kScreenHeight - 1, 1};
  int text_size = 1;
};

Graphics g;

// Inclusive screen rectangle that drawing may touch.
struct Clip {
  int x0, y0, x1, y1;
};

// Even with viewport clipping off the result is the whole screen, never more; this bound is what
// keeps the writes of the drawing calls within the framebuffer.
Clip clip_rect() {
  Clip c{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  if (g.view.clip) {
    c.x0 = std::max(c.x0, g.view.left);
    c.y0 = std::max(c.y0, g.view.top);
    c.x1 = std::min(c.x1, g.view.right);
    c.y1 = std::min(c.y1, g.view.bottom);
  }
  return c;
}

uint8_t* fb() { return platform::detail::machine().framebuffer.data(); }

// Screen coordinates from viewport ones, widened so that no sum overflows.
int64_t sx(int x) { return int64_t(g.view.left) + x; }
int64_t sy(int y) { return int64_t(g.view.top) + y; }

bool inside(const Clip& c, int64_t x, int64_t y) { return x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1; }

// Does no bounds check, so callers must test the point with inside first. Colour 17 is stored as
// 1.
void plot(int64_t x, int64_t y, int color) { fb()[y * kScreenWidth + x] = uint8_t(color & 15); }

// Integer ceiling of a / b for b > 0.
int64_t ceil_div(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The pattern is indexed by the low three bits of the screen position, so neighbouring bars join
// without a seam. A row byte of 0x80 colours x = 0, 8, 16 and so on; clear bits paint colour 0
// rather than leaving the pixel.
uint8_t fill_pixel(int x, int y) {
  switch (g.fill_style) {
    case EMPTY_FILL: return 0;
    case USER_FILL: return (g.user_pattern[y & 7] >> (7 - (x & 7))) & 1 ? uint8_t(g.fill_color & 15) : 0;
    default: return uint8_t(g.fill_color & 15);
  }
}

}   // namespace

namespace platform::detail {
void reset_graphics_state() { g = Graphics{}; }
}   // namespace platform::detail

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
  if (!platform::backend().graphics_available()) {
    // As with no graphics adapter: the text screen stays as it is.
    g.result = grNotDetected;
    // The mode number is not written on this path, so callers must look at the driver number or
    // graphresult first.
    if (graphdriver) *graphdriver = grNotDetected;
    return;
  }
  auto& m = platform::detail::machine();
  m.graphics = true;
  m.framebuffer.fill(0);
  platform::detail::reset_graphics_state();
  platform::detail::reset_dac();   // the mode set reloads the standard colours
  if (graphdriver) *graphdriver = VGA;
  if (graphmode) *graphmode = VGAHI;
  platform::detail::touch_screen();
}

void closegraph() { platform::detail::reset_text_mode(); }

int graphresult() {
  const int r = g.result;
  g.result = grOk;
  return r;
}

int getmaxx() { return kScreenWidth - 1; }
int getmaxy() { return kScreenHeight - 1; }

void setcolor(int color) { g.color = color; }
int getcolor() { return g.color; }

void setfillstyle(int pattern, int color) {
  if (pattern != EMPTY_FILL && pattern != SOLID_FILL && pattern != USER_FILL) {
    g.result = grError;
    return;
  }
  // USER_FILL chosen here reuses the last pattern given to setfillpattern; until there is one, the
  // all-ones default fills solid.
  g.fill_style = pattern;
  g.fill_color = color;
}

void setfillpattern(const char* upattern, int color) {
  if (!upattern) {
    g.result = grError;
    return;
  }
  // Exactly 8 bytes are read, one a row; a zero byte is an empty row, not an end.
  std::memcpy(g.user_pattern, upattern, 8);
  g.fill_style = USER_FILL;
  g.fill_color = color;
}

void setlinestyle(int linestyle, unsigned upattern, int /*thickness*/) {
  static constexpr uint16_t kPatterns[] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};
  if (linestyle < SOLID_LINE || linestyle > USERBIT_LINE) {
    g.result = grError;
    return;
  }
  // The table is in the order of the line style numbers 0 to 3; USERBIT_LINE has no entry and must
  // be caught before the lookup.
  g.line_pattern = linestyle == USERBIT_LINE ? uint16_t(upattern) : kPatterns[linestyle];
}

void putpixel(int x, int y, int color) {
  const Clip c = clip_rect();
  if (!inside(c, sx(x), sy(y))) return;
  plot(sx(x), sy(y), color);
  platform::detail::touch_screen();
}

unsigned getpixel(int x, int y) {
  const int64_t px = sx(x), py = sy(y);
  // Tests the screen only, so a pixel outside a clipping viewport can still be read.
  if (px < 0 || py < 0 || px >= kScreenWidth || py >= kScreenHeight) return 0;
  return fb()[py * kScreenWidth + px];
}

// Bresenham from the first point to the second, both included. The pixel of
// step k along the major axis is computed in closed form, so that the steps
// outside the clip rectangle are skipped rather than walked.
void line(int x1, int y1, int x2, int y2) {
  const Clip c = clip_rect();
  if (c.x0 > c.x1 || c.y0 > c.y1) return;
  int64_t ax = sx(x1), ay = sy(y1);
  const int64_t bx = sx(x2), by = sy(y2);
  const int64_t dx = bx > ax ? bx - ax : ax - bx, dy = by > ay ? by - ay : ay - by;
  const int64_t stepx = bx >= ax ? 1 : -1, stepy = by >= ay ? 1 : -1;
  const bool x_major = dx >= dy;
  const int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  // From here a is the coordinate along the longer axis and b the one along the shorter, so one
  // loop serves all directions; x and y are swapped back just before plotting.
  const int64_t a0 = x_major ? ax : ay, b0 = x_major ? ay : ax;
  const int64_t sa = x_major ? stepx : stepy, sb = x_major ? stepy : stepx;
  const int64_t lo = x_major ? c.x0 : c.y0, hi = x_major ? c.x1 : c.y1;

  // Steps k in [0, major] whose major coordinate a0 + sa*k lies in [lo, hi].
  int64_t kfirst, klast;
  // A line from x = -100 rightwards with lo = 0 and hi = 639 gets steps 100 to 739. The steps keep
  // their distance from the first point, so clipping does not shift the line pattern.
  if (sa > 0) {
    kfirst = lo - a0;
    klast = hi - a0;
  } else {
    kfirst = a0 - hi;
    klast = a0 - lo;
  }
  kfirst = std::max<int64_t>(kfirst, 0);
  klast = std::min<int64_t>(klast, major);
  bool drawn = false;
  for (int64_t k = kfirst; k <= klast; ++k) {
    if (!((g.line_pattern >> (15 - (k & 15))) & 1)) continue;
    // Rounds k * minor / major to the nearest whole number, exact halves going down. With major 4
    // and minor 2, steps 1 to 4 give 0, 1, 1, 2. A line of a single point has major 0 and must not
    // reach the division.
    const int64_t m = major == 0 ? 0 : ceil_div(2 * k * minor - major, 2 * major);
    const int64_t a = a0 + sa * k, b = b0 + sb * m;
    const int64_t x = x_major ? a : b, y = x_major ? b : a;
    // The step range was cut along the major axis only; this catches points outside along the
    // other.
    if (!inside(c, x, y)) continue;
    plot(x, y, g.color);
    drawn = true;
  }
  if (drawn) platform::detail::touch_screen();
}

// Four separate lines, so the line pattern starts afresh at the first point of each side.
void rectangle(int left, int top, int right, int bottom) {
  line(left, top, right, top);
  line(right, top, right, bottom);
  line(left, bottom, right, bottom);
  line(left, top, left, bottom);
}

void bar(int left, int top, int right, int bottom) {
  const Clip c = clip_rect();
  // The corners may come in either order; they are sorted before the cut to the clip rectangle.
  const int64_t x0 = std::max<int64_t>(std::min(sx(left), sx(right)), c.x0);
  const int64_t x1 = std::min<int64_t>(std::max(sx(left), sx(right)), c.x1);
  const int64_t y0 = std::max<int64_t>(std::min(sy(top), sy(bottom)), c.y0);
  const int64_t y1 = std::min<int64_t>(std::max(sy(top), sy(bottom)), c.y1);
  if (x0 > x1 || y0 > y1) return;
  // The fill repeats every 8 rows and columns: build each of the 8 screen
  // rows once, then copy the bar's span of it.
  static uint8_t lines[8][kScreenWidth];
  // Eight consecutive rows give each value of y & 7 once. A bar from row 13 to 100 builds rows 13
  // to 20, and row 21 then copies the one built for 13.
  for (int64_t y = y0; y <= std::min(y1, y0 + 7); ++y)
    for (int64_t x = x0; x <= x1; ++x) lines[y & 7][x] = fill_pixel(int(x), int(y));
  for (int64_t y = y0; y <= y1; ++y) std::memcpy(fb() + y * kScreenWidth + x0, lines[y & 7] + x0, size_t(x1 - x0 + 1));
  platform::detail::touch_screen();
}

// Image block: uint16 width, uint16 height (little-endian), then width*height
// colour numbers row by row.
namespace {
constexpr unsigned kImageHeader = 4;
struct Span {
  int64_t x0, y0, w, h;
};
// Widens to 64 bits before subtracting, so extreme corners cannot overflow. Corners are inclusive:
// 10 to 10 is a width of 1.
Span span(int left, int top, int right, int bottom) {
  const int64_t x0 = std::min(left, right), y0 = std::min(top, bottom);
  const int64_t w = int64_t(std::max(left, right)) - x0 + 1, h = int64_t(std::max(top, bottom)) - y0 + 1;
  return {x0, y0, w, h};
}
// Each side has to fit its 16-bit header field, and the pixel count has to stay within a 32-bit
// int.
bool image_fits(const Span& s) { return s.w <= 0xFFFF && s.h <= 0xFFFF && s.w * s.h <= 0x7FFFFFFF; }
}   // namespace

// Corners 10,10 and 19,14 make 10x5 pixels, so 54 bytes with the header. A block too large gives
// 0, and getimage then writes nothing for the same corners.
unsigned imagesize(int left, int top, int right, int bottom) {
  const Span s = span(left, top, right, bottom);
  if (!image_fits(s)) return 0;
  return kImageHeader + unsigned(s.w * s.h);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  const Span s = span(left, top, right, bottom);
  if (!bitmap || !image_fits(s)) return;
  auto* out = static_cast<uint8_t*>(bitmap);
  out[0] = uint8_t(s.w);
  out[1] = uint8_t(s.w >> 8);
  out[2] = uint8_t(s.h);
  out[3] = uint8_t(s.h >> 8);
  uint8_t* px = out + kImageHeader;
  const Clip c = clip_rect();
  for (int64_t row = 0; row < s.h; ++row)
    for (int64_t col = 0; col < s.w; ++col) {
      // The span is in viewport coordinates, hence the shift by the viewport's origin.
      const int64_t x = sx(0) + s.x0 + col, y = sy(0) + s.y0 + row;
      *px++ = inside(c, x, y) ? fb()[y * kScreenWidth + x] : 0;
    }
}

void putimage(int left, int top, const void* bitmap, int /*op*/) {
  if (!bitmap) return;
  const auto* in = static_cast<const uint8_t*>(bitmap);
  // The size comes from the block itself, so the caller's buffer must hold the header and width *
  // height bytes after it.
  const int64_t w = in[0] | in[1] << 8, h = in[2] | in[3] << 8;
  const Clip c = clip_rect();
  // Only the block's pixels that land inside the clip rectangle are read.
  const int64_t x = sx(left), y = sy(top);
  // A block 10 wide placed at x = -3 on the full screen draws its columns 3 to 9.
  const int64_t col0 = std::max<int64_t>(0, c.x0 - x), col1 = std::min<int64_t>(w - 1, c.x1 - x);
  const int64_t row0 = std::max<int64_t>(0, c.y0 - y), row1 = std::min<int64_t>(h - 1, c.y1 - y);
  if (col0 > col1 || row0 > row1) return;
  for (int64_t row = row0; row <= row1; ++row) {
    // Rows are a full w apart in the block even when only some of their columns are drawn.
    const uint8_t* src = in + kImageHeader + row * w;
    uint8_t* dst = fb() + (y + row) * kScreenWidth;
    for (int64_t col = col0; col <= col1; ++col) dst[x + col] = src[col] & 15;
  }
  platform::detail::touch_screen();
}

void getviewsettings(viewporttype* viewport) {
  if (viewport) *viewport = g.view;
}

void setviewport(int left, int top, int right, int bottom, int clip) {
  // A refused viewport leaves the previous one in force. Accepting only viewports on the screen
  // with ordered corners also keeps clip_rect from coming out empty.
  if (left < 0 || top < 0 || right >= kScreenWidth || bottom >= kScreenHeight || left > right || top > bottom) {
    g.result = grError;
    return;
  }
  g.view = {left, top, right, bottom, clip};
}

void settextstyle(int font, int /*direction*/, int charsize) {
  if (font != 0) g.result = grFontNotFound;   // only the built-in bitmap font exists
  // The size takes effect even when the font was refused; 0 becomes 1.
  g.text_size = std::clamp(charsize, 1, 10);
}

// Held outside g, so that initgraph's reset does not switch recording off.
bool& platform::detail::recording_texts() {
  static bool on = false;
  return on;
}

std::vector<platform::DrawnText>& platform::detail::drawn_texts() {
  static std::vector<platform::DrawnText> texts;
  return texts;
}

void outtextxy(int x, int y, const char* text) {
  if (!text) return;
  const Clip c = clip_rect();
  const int n = g.text_size;
  // Recorded before any clipping, so text that ends up invisible is listed too. "AB" at size 2
  // from x = 10 gets a box from 10 to 41.
  if (platform::detail::recording_texts() && *text) {
    const auto x0 = int(sx(x)), y0 = int(sy(y));
    platform::detail::drawn_texts().push_back({x0, y0, x0 + int(8 * n * std::strlen(text)) - 1, y0 + 8 * n - 1, text});
  }
  bool drawn = false;
  int64_t pen = sx(x);
  const int64_t top = sy(y);
  for (const char* p = text; *p; ++p, pen += 8 * n) {
    // The pen only moves right, so nothing after this character can show. One wholly left of the
    // clip rectangle is merely skipped, as later ones may reach it.
    if (pen > c.x1) break;
    if (pen + 8 * n <= c.x0) continue;
    const uint8_t* glyph = platform::detail::graphics_glyph(uint8_t(*p));
    for (int row = 0; row < 8 * n; ++row) {
      const uint8_t bits = glyph[row / n];
      if (!bits) continue;
      for (int col = 0; col < 8 * n; ++col) {
        // Clear bits are passed over, so the background shows through the text. Dividing by n
        // repeats each glyph pixel n times both ways.
        if (!((bits >> (7 - col / n)) & 1)) continue;
        const int64_t px = pen + col, py = top + row;
        if (!inside(c, px, py)) continue;
        plot(px, py, g.color);
        drawn = true;
      }
    }
  }
  if (drawn) platform::detail::touch_screen();
}

int textwidth(const char* text) { return text ? int(8 * g.text_size * std::strlen(text)) : 0; }
int textheight(const char* /*text*/) { return 8 * g.text_size; }

void setrgbpalette(int colornum, int red, int green, int blue) {
  // Three bytes an entry: colour 17 starts at byte 51, and colour 256 wraps round to entry 0.
  uint8_t* e = platform::detail::machine().palette.data() + (colornum & 255) * 3;
  e[0] = uint8_t(red & 63);
  e[1] = uint8_t(green & 63);
  e[2] = uint8_t(blue & 63);
  platform::detail::touch_screen();
}
