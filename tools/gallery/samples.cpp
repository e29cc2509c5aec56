// SPDX-License-Identifier: GPL-2.0-or-later
#include "samples.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cp866.h"
#include "platform/i18n.h"

namespace gallery {
namespace {

using Rgb = std::array<uint8_t, 3>;

// The pixels lie row by row in one vector, so index must hold width * height entries. At checks no
// bounds: the drawing code has to keep its coordinates inside the image.
struct Image {
  int width, height;
  std::vector<uint8_t> index;   // palette index per pixel, top row first
  uint8_t& At(int x, int y) { return index[std::size_t(y) * width + x]; }
};

// Low byte first, as BMP wants it; the shifts make the result independent of the machine's own
// byte order. Bits above the 16th are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An uncompressed bottom-up BMP of 4 or 8 bits per pixel.
std::vector<uint8_t> EncodeBmp(const Image& image, int bits, const std::vector<Rgb>& palette) {
  // BMP rows are padded to whole 4-byte units: 48 pixels at 4 bits are 192 bits, giving 24 bytes,
  // and a 49th pixel would raise that to 28.
  const uint32_t row_bytes = ((uint32_t(image.width) * bits + 31) / 32) * 4;
  // The pixels follow a 14-byte file header, a 40-byte info header and 4 bytes per colour: offset
  // 118 for 16 colours, 1078 for 256.
  const uint32_t pixel_offset = 14 + 40 + 4 * uint32_t(palette.size());
  const uint32_t file_size = pixel_offset + row_bytes * uint32_t(image.height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, file_size);
  Put32(out, 0);
  Put32(out, pixel_offset);
  Put32(out, 40);
  Put32(out, uint32_t(image.width));
  // A positive height declares the rows bottom-up, so it has to agree with the loop below that
  // writes the last row first.
  Put32(out, uint32_t(image.height));
  Put16(out, 1);
  Put16(out, uint32_t(bits));
  Put32(out, 0);   // no compression
  Put32(out, row_bytes * uint32_t(image.height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, uint32_t(palette.size()));
  Put32(out, 0);
  for (const Rgb& c : palette) {
    // Palette entries are stored blue, green, red and a zero byte, the reverse of Rgb.
    out.push_back(c[2]);
    out.push_back(c[1]);
    out.push_back(c[0]);
    out.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    // The zero fill supplies the padding, and the 4-bit case depends on it because it ORs two
    // pixels into each byte.
    std::vector<uint8_t> row(row_bytes, 0);
    for (int x = 0; x < image.width; ++x) {
      const uint8_t v = image.index[std::size_t(y) * image.width + x];
      if (bits == 8)
        row[x] = v;
      else
        row[x / 2] |= x % 2 ? (v & 15) : uint8_t((v & 15) << 4);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool WriteBytes(const std::string& path, const void* data, std::size_t size, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = i18n::format(i18n::tr_utf8("cannot create %s"), path.c_str());
    return false;
  }
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands first in the test so that the file is closed even after a short write. Its own
  // result counts too, since buffered bytes may reach the disk only then.
  if (std::fclose(f) != 0 || !ok) {
    error = i18n::format(i18n::tr_utf8("cannot write %s"), path.c_str());
    return false;
  }
  return true;
}

// The 16 standard colours in 8-bit components.
const std::vector<Rgb> kStandard16 = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// A house on green hills under a sunny sky.
Image Landscape16() {
  // Index 11, the light cyan of kStandard16, fills the sky; whatever is drawn later covers it, so
  // the order of the steps below matters.
  Image im{48, 32, std::vector<uint8_t>(48 * 32, 11)};
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const int dx = x - 39, dy = y - 7;
      if (dx * dx + dy * dy <= 20) im.At(x, y) = 14;
      const double back = 18 + 4 * std::sin(x / 7.0);
      // y grows downwards, so a pixel at or below a curve belongs to that hill. The front hill is
      // tested last and wins where both apply.
      const double front = 24 + 3 * std::cos(x / 5.0 + 1);
      if (y >= back) im.At(x, y) = 10;
      if (y >= front) im.At(x, y) = 2;
    }
  // The house: red walls, a dark red roof, a yellow window, a brown door.
  for (int y = 17; y <= 26; ++y)
    for (int x = 10; x <= 22; ++x) im.At(x, y) = 12;
  // The half-width grows by one per row: columns 14 to 18 at y = 10, 8 to 24 at y = 16, two pixels
  // beyond the walls on each side.
  for (int y = 10; y <= 16; ++y)
    for (int x = 16 - (y - 8); x <= 16 + (y - 8); ++x) im.At(x, y) = 4;
  for (int y = 19; y <= 22; ++y)
    for (int x = 12; x <= 15; ++x) im.At(x, y) = 14;
  for (int y = 20; y <= 26; ++y)
    for (int x = 18; x <= 20; ++x) im.At(x, y) = 6;
  return im;
}

// A 6x6x6 colour cube and a grey ramp: 256 entries.
std::vector<Rgb> Palette256() {
  // The cube fills entries 0 to 215, colour (r, g, b) at 36r + 6g + b, and the 40 greys bring the
  // total to 256, the most a byte index can address.
  std::vector<Rgb> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
  for (int i = 0; i < 40; ++i) {
    const auto v = uint8_t(i * 255 / 39);
    p.push_back({v, v, v});
  }
  return p;
}

// Distance is the sum of the three component differences. The strict comparison keeps the lowest
// index on a tie, so black gives entry 0 of the cube and not the equal grey at 216. The palette
// may have at most 256 entries, or the returned byte would wrap.
uint8_t Nearest(const std::vector<Rgb>& palette, double r, double g, double b) {
  int best = 0;
  double best_d = 1e9;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double d = std::abs(palette[i][0] - r) + std::abs(palette[i][1] - g) + std::abs(palette[i][2] - b);
    if (d < best_d) {
      best_d = d;
      best = int(i);
    }
  }
  return uint8_t(best);
}

// A sunset over the sea.
Image Sunset256(const std::vector<Rgb>& palette) {
  Image im{64, 48, std::vector<uint8_t>(64 * 48, 0)};
  const int horizon = 30;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      double r, g, b;
      if (y < horizon) {
        // Deep blue overhead, pale blue, then gold at the horizon.
        const double t = double(y) / horizon;
        const double c0[3] = {20, 20, 160}, c1[3] = {90, 90, 250}, c2[3] = {250, 200, 90};
        const double* a = t < 0.6 ? c0 : c1;
        const double* z = t < 0.6 ? c1 : c2;
        // u restarts from 0 in each of the two blends. Row 24 has t = 0.8, so u = 0.5 and the
        // colour is halfway from c1 to c2: (170, 145, 170).
        const double u = t < 0.6 ? t / 0.6 : (t - 0.6) / 0.4;
        r = a[0] + (z[0] - a[0]) * u;
        g = a[1] + (z[1] - a[1]) * u;
        b = a[2] + (z[2] - a[2]) * u;
      } else {
        // t goes from 0 at row 30 to 17/18 at row 47, which darkens the water downwards and
        // narrows the sun's path from 6 columns either side to a little over 2.
        const double t = double(y - horizon) / (im.height - horizon);
        r = 10;
        g = 40 + 40 * (1 - t);
        b = 150 - 60 * t;
        // The sun's path on the water.
        if (std::abs(x - 40) < 6 - 4 * t && (y % 3) == 0) r = 255, g = 200, b = 60;
      }
      // The disc of radius 6 is centred on row 26 and would reach row 32; the horizon test cuts it
      // off after row 29, so the sun looks half sunk.
      const double dx = x - 40, dy = y - (horizon - 4);
      if (dx * dx + dy * dy <= 36 && y < horizon) r = 255, g = 240, b = 80;
      im.At(x, y) = Nearest(palette, r, g, b);
    }
  return im;
}

std::string ReadmeText() {
  std::string t;
  t += i18n::tr("Тонмера: галерея виджетов.");
  t += "\r\n\r\n";
  t += i18n::tr("Это текстовое окно. Строки переносятся по словам, перевод строки начинает новую строку, ");
  t += i18n::tr("возврат каретки пропускается, а табуляция\tстановится шестью пробелами.");
  t += "\r\n\r\n";
  t += i18n::tr("The text window wraps words on a grid of 8x8 cells.");
  t += "\r\n";
  t += i18n::tr("Every file is read once, when the window is made.");
  t += "\r\n";
  return t;
}

}   // namespace

// On false, error holds the reason and files already written stay in the folder; Gallery's
// destructor removes them with it.
bool WriteSampleFiles(const std::string& folder, SampleFiles& out, std::string& error) {
  std::error_code ec;
  // A folder that already exists is no error here, which matters because the gallery has just made
  // it with mkdtemp.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = i18n::format(i18n::tr_utf8("cannot create the folder %s: %s"), folder.c_str(), ec.message().c_str());
    return false;
  }
  out.text = folder + "/readme.txt";
  out.picture8 = folder + "/sunset8.bmp";
  out.picture4 = folder + "/house4.bmp";
  out.missing = folder + "/missing.bmp";
  // This path must lead to no file, as the gallery shows what a picture widget does then. The
  // result in ec is not looked at.
  std::filesystem::remove(out.missing, ec);

  const std::string text = ReadmeText();
  if (!WriteBytes(out.text, text.data(), text.size(), error)) return false;
  // One palette serves both matching and encoding; the indices chosen by Nearest would mean other
  // colours under a different one.
  const std::vector<Rgb> palette = Palette256();
  const auto bmp8 = EncodeBmp(Sunset256(palette), 8, palette);
  if (!WriteBytes(out.picture8, bmp8.data(), bmp8.size(), error)) return false;
  const auto bmp4 = EncodeBmp(Landscape16(), 4, kStandard16);
  return WriteBytes(out.picture4, bmp4.data(), bmp4.size(), error);
}

}   // namespace gallery
