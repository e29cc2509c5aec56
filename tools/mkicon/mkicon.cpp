// SPDX-License-Identifier: GPL-2.0-or-later
// mkicon PICTURE.txt OUTDIR NAME: the desktop icon, drawn from one of the
// program's own pictures (a data/icons source) in the program's colours on a
// raised light grey tile like its buttons. Writes the hicolor theme's
// OUTDIR/SIZExSIZE/apps/NAME.png for each size and OUTDIR/scalable/apps/NAME.svg.
// With --source, the same icon at one size as a C++ source for the window;
// with --png, at one size as one PNG file (the page's icons).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "png_writer.h"

namespace fs = std::filesystem;
namespace hl = platform::headless;

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kFace = 7, kLight = 15, kShadow = 8;   // the buttons' colours

struct Picture {
  int width = 0, height = 0;
  std::vector<int> pixels;   // colour numbers 0..15
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "mkicon: %s\n", what.c_str());
  return false;
}

// The same text format that mkdata reads: comments, "icon W H", then H rows
// of W hex digits.
bool ReadPicture(const std::string& path, Picture& pic) {
  std::ifstream in(path);
  if (!in) return Fail(path + ": cannot be read");
  std::string line, kind;
  bool have_header = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!have_header) {
      std::istringstream words(line);
      words >> kind >> pic.width >> pic.height;
      if (kind != "icon" || words.fail() || pic.width <= 0 || pic.height <= 0 || pic.width > 640 || pic.height > 480)
        return Fail(path + ": expected \"icon WIDTH HEIGHT\"");
      have_header = true;
      continue;
    }
    if (static_cast<int>(line.size()) != pic.width) return Fail(path + ": a row of the wrong width");
    for (char c : line) {
      const int v = std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
      if (v < 0) return Fail(path + ": not a colour digit");
      pic.pixels.push_back(v);
    }
  }
  if (!have_header || static_cast<int>(pic.pixels.size()) != pic.width * pic.height)
    return Fail(path + ": the picture is incomplete");
  return true;
}

// The picture without its margin of background (the colour of its corner).
Picture Cropped(const Picture& pic) {
  const int bg = pic.At(0, 0);
  int x0 = pic.width, y0 = pic.height, x1 = -1, y1 = -1;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (pic.At(x, y) != bg) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return pic;
  Picture out;
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.pixels.push_back(pic.At(x, y) == bg ? -1 : pic.At(x, y));
  return out;
}

// Where things go on an icon of `size` pixels, in pixels.
struct Layout {
  double margin, bevel, radius;   // the tile
  double scale, left, top;        // the picture on it
};

Layout LayoutFor(int size, const Picture& pic) {
  Layout l;
  l.margin = size / 16.0;
  l.bevel = std::max(1.0, size / 64.0);
  l.radius = size / 8.0;
  const double inner = size - 2 * l.margin - 2 * l.bevel - std::max(2.0, size / 16.0);
  l.scale = inner / std::max(pic.width, pic.height);
  if (l.scale >= 2) l.scale = std::floor(l.scale);   // crisp pixel art where it fits
  l.left = (size - pic.width * l.scale) / 2;
  l.top = (size - pic.height * l.scale) / 2;
  if (l.scale >= 2) l.left = std::round(l.left), l.top = std::round(l.top);
  return l;
}

bool InRoundedRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
  if (x < x0 || y < y0 || x >= x1 || y >= y1) return false;
  const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The colour number at a point of the icon, or -1 outside the tile.
int ColourAt(double x, double y, int size, const Picture& pic, const Layout& l) {
  const double px = (x - l.left) / l.scale, py = (y - l.top) / l.scale;
  if (px >= 0 && py >= 0 && px < pic.width && py < pic.height) {
    const int c = pic.At(static_cast<int>(px), static_cast<int>(py));
    if (c >= 0) return c;
  }
  const double lo = l.margin, hi = size - l.margin, b = l.bevel, r = l.radius;
  if (InRoundedRect(x, y, lo + b, lo + b, hi - b, hi - b, r)) return kFace;
  if (InRoundedRect(x, y, lo, lo, hi - b, hi - b, r)) return kLight;
  if (InRoundedRect(x, y, lo + b, lo + b, hi, hi, r)) return kShadow;
  return -1;
}

using Palette = std::array<std::array<uint8_t, 3>, 16>;

Palette ProgramPalette() {
  hl::reset();
  Palette p;
  for (int i = 0; i < 16; ++i) {
    const auto c = hl::palette_entry(i);
    for (int k = 0; k < 3; ++k) p[i][k] = static_cast<uint8_t>(c[k] * 255 / 63);
  }
  return p;
}

// RGBA, each pixel the average of 8x8 samples.
std::vector<uint8_t> Render(int size, const Picture& pic, const Palette& palette) {
  const Layout l = LayoutFor(size, pic);
  constexpr int kSamples = 8;
  std::vector<uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sum[3] = {}, cover = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const int c = ColourAt(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, size, pic, l);
          if (c < 0) continue;
          for (int k = 0; k < 3; ++k) sum[k] += palette[c][k];
          cover += 1;
        }
      for (int k = 0; k < 3; ++k) rgba.push_back(cover ? static_cast<uint8_t>(std::lround(sum[k] / cover)) : 0);
      rgba.push_back(static_cast<uint8_t>(std::lround(255 * cover / (kSamples * kSamples))));
    }
  return rgba;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const fs::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return Fail(partial.string() + ": cannot be written");
  }
  fs::rename(partial, path, ec);
  if (ec) return Fail(path.string() + ": " + ec.message());
  return true;
}

bool WritePng(const fs::path& path, int size, const std::vector<uint8_t>& rgba) {
  const std::vector<uint8_t> png = png::Encode(size, size, 4, rgba);
  if (png.empty()) return Fail("cannot compress " + path.string());
  return WriteFile(path, std::string(png.begin(), png.end()));
}

std::string Hex(const std::array<uint8_t, 3>& c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c[0], c[1], c[2]);
  return s;
}

// The 256-pixel layout as vectors: the tile's three rounded rectangles, then
// one rectangle per run of a colour in each picture row.
std::string Svg(const Picture& pic, const Palette& palette) {
  constexpr int kSize = 256;
  const Layout l = LayoutFor(kSize, pic);
  const double lo = l.margin, hi = kSize - l.margin, b = l.bevel, r = l.radius;
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSize << "\" height=\"" << kSize << "\" viewBox=\"0 0 "
    << kSize << ' ' << kSize << "\">\n";
  auto rect = [&](double x0, double y0, double x1, double y1, double rr, int colour) {
    s << "  <rect x=\"" << x0 << "\" y=\"" << y0 << "\" width=\"" << x1 - x0 << "\" height=\"" << y1 - y0 << '"';
    if (rr > 0) s << " rx=\"" << rr << '"';
    s << " fill=\"" << Hex(palette[colour]) << "\"/>\n";
  };
  rect(lo + b, lo + b, hi, hi, r, kShadow);
  rect(lo, lo, hi - b, hi - b, r, kLight);
  rect(lo + b, lo + b, hi - b, hi - b, r, kFace);
  s << " <g shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width;) {
      const int c = pic.At(x, y);
      int end = x + 1;
      while (end < pic.width && pic.At(end, y) == c) ++end;
      if (c >= 0)
        rect(l.left + x * l.scale, l.top + y * l.scale, l.left + end * l.scale, l.top + (y + 1) * l.scale, 0, c);
      x = end;
    }
  s << " </g>\n</svg>\n";
  return s.str();
}

// The window's icon as a C++ source: tonmera::window_icon (window_icon.h),
// `size` pixels square, 0xAARRGGBB.
std::string IconSource(int size, const std::vector<uint8_t>& rgba) {
  std::ostringstream s;
  s << "// Generated by mkicon from the program's tuning fork; do not edit.\n"
    << "#include \"window_icon.h\"\n\nnamespace tonmera {\nnamespace {\nconst uint32_t kPixels[" << size * size
    << "] = {\n";
  for (int i = 0; i < size * size; ++i) {
    const uint8_t* p = &rgba[static_cast<std::size_t>(i) * 4];
    char word[16];
    std::snprintf(word, sizeof word, "0x%02x%02x%02x%02x,", p[3], p[0], p[1], p[2]);
    s << word << ((i + 1) % 8 == 0 ? "\n" : " ");
  }
  s << "};\n}   // namespace\n\nconst platform::WindowIcon window_icon{" << size
    << ", kPixels};\n\n}   // namespace tonmera\n";
  return s.str();
}

}   // namespace

int main(int argc, char** argv) {
  // mkicon --source PICTURE.txt FILE.cpp SIZE: the window's icon alone.
  if (argc == 5 && std::string(argv[1]) == "--source") {
    Picture source;
    if (!ReadPicture(argv[2], source)) return 1;
    const int size = std::atoi(argv[4]);
    if (size < 16 || size > 256) {
      Fail(std::string("icon size ") + argv[4] + " is not 16..256");
      return 2;
    }
    const Picture pic = Cropped(source);
    return WriteFile(argv[3], IconSource(size, Render(size, pic, ProgramPalette()))) ? 0 : 1;
  }
  // mkicon --png PICTURE.txt FILE.png SIZE: one size alone, up to 1024.
  if (argc == 5 && std::string(argv[1]) == "--png") {
    Picture source;
    if (!ReadPicture(argv[2], source)) return 1;
    const int size = std::atoi(argv[4]);
    if (size < 16 || size > 1024) {
      Fail(std::string("icon size ") + argv[4] + " is not 16..1024");
      return 2;
    }
    const Picture pic = Cropped(source);
    return WritePng(argv[3], size, Render(size, pic, ProgramPalette())) ? 0 : 1;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkicon PICTURE.txt OUTDIR NAME\n       mkicon --source PICTURE.txt FILE.cpp SIZE\n"
                         "       mkicon --png PICTURE.txt FILE.png SIZE\n");
    return 2;
  }
  Picture source;
  if (!ReadPicture(argv[1], source)) return 1;
  const Picture pic = Cropped(source);
  const Palette palette = ProgramPalette();
  const fs::path dir = argv[2];
  const std::string name = std::string(argv[3]);
  for (int size : kSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    if (!WritePng(dir / folder / "apps" / (name + ".png"), size, Render(size, pic, palette))) return 1;
  }
  return WriteFile(dir / "scalable" / "apps" / (name + ".svg"), Svg(pic, palette)) ? 0 : 1;
}
