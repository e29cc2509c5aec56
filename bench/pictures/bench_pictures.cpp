// SPDX-License-Identifier: GPL-2.0-or-later
// Prints what building a picture costs: wall time and machine time for the
// colour map (N x N reads of the colour table through the DAC ports) and the
// drawing, for a 4-bit and an 8-bit bitmap; and the icon widget's load.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bgi.h"
#include "gicon.h"
#include "gpicture.h"
#include "platform/headless.h"
#include "platform/machine.h"

namespace {

// Appends the low n bytes of v, least significant first, whatever the host's byte order: Put(s,
// 140, 2) adds 0x8C, then 0x00.
void Put(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds an uncompressed BMP in memory. Pixel rows are padded to whole 4-byte units: 64 pixels
// take 32 bytes at 4 bits and 64 bytes at 8 bits.
std::string Bitmap(int bits, int w, int h) {
  const int entries = bits == 8 ? 256 : 16;
  const int row = (w * bits + 31) / 32 * 4;
  std::string s = "BM";
  Put(s, 0, 4);
  Put(s, 0, 4);
  // The pixels start after 14 + 40 bytes of headers and the palette: offset 118 for 16 entries,
  // 1078 for 256.
  Put(s, 54 + 4 * entries, 4);
  Put(s, 40, 4);
  Put(s, w, 4);
  Put(s, h, 4);
  Put(s, 1, 2);
  Put(s, bits, 2);
  for (int i = 0; i < 6; ++i) Put(s, 0, 4);
  // The odd multiplier makes the entries differ from one another, and the mask keeps the fourth,
  // reserved byte zero.
  for (int i = 0; i < entries; ++i) Put(s, (i * 0x010307u) & 0xFFFFFF, 4);
  for (int i = 0; i < row * h; ++i) s += static_cast<char>(i * 7);
  return s;
}

void Write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Prints means per run, not totals. Whatever f constructs is also destroyed inside the timed span.
template <class F>
void Measure(const char* what, int runs, F f) {
  const uint64_t machine0 = platform::now_ns();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
  const double machine = static_cast<double>(platform::now_ns() - machine0) / 1e6 / runs;
  std::printf("%-40s %9.3f ms wall  %9.3f ms machine\n", what, wall, machine);
}

}   // namespace

int main() {
  platform::headless::reset();
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  const std::string dir = "/tmp/bench_pictures_";
  Write(dir + "4.bmp", Bitmap(4, 64, 64));
  Write(dir + "8.bmp", Bitmap(8, 64, 64));
  GSAttr a{10, 10, 300, 300, 15, 0};
  Measure("GPicture 4-bit 64x64 (16 x 16 DAC reads)", 50, [&] { GPicture p(&a, (dir + "4.bmp").c_str()); });
  Measure("GPicture 8-bit 64x64 (256 x 256 DAC reads)", 10, [&] { GPicture p(&a, (dir + "8.bmp").c_str()); });
  {
    // Built once outside the timing, so that the two measures below leave out the load and the
    // colour map.
    GPicture p(&a, (dir + "8.bmp").c_str());
    Measure("  of which Repaint, 8-bit scaled", 20, [&] { p.Repaint(); });
    Measure("  SaveAsIcon, 8-bit 64x64", 20, [&] { p.SaveAsIcon((dir + "x.icn").c_str(), "wb"); });
  }
  std::string icons;
  // Each record is a 4-byte size and 6160 pixel bytes, so record 5, the last, starts at byte
  // 30820.
  for (int k = 0; k < 6; ++k) {
    Put(icons, 140, 2);
    Put(icons, 44, 2);
    icons.append(140 * 44, static_cast<char>(k));
  }
  Write(dir + "icons.dat", icons);
  GSAttr ia{105, 130, 0, 0, 1, 0};
  Measure("GIcon record 5 of 140x44 records", 200, [&] { GIcon i(&ia, (dir + "icons.dat").c_str(), 5); });
  return 0;
}
