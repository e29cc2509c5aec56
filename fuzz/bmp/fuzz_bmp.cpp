// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the BMP readers: the file check of the converter, both picture
// widgets (construction and a second Repaint, in boxes of any size down to
// none) and the icon record they write.
// A record written must hold exactly the bitmap's size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bgi.h"
#include "bmp.h"
#include "dbitmap.h"
#include "gpicture.h"
#include "fuzz_kit.h"
#include "platform/headless.h"

namespace {

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzzkit::OpenScreen();
  static const fuzzkit::Scratch bmp_file("fuzz_bmp", ".bmp");
  static const fuzzkit::Scratch icn_file("fuzz_bmp", ".icn");
  const std::string& bmp_path = bmp_file.path;
  const std::string& icn_path = icn_file.path;
  (void)started;
  if (!bmp_file.Write(data, size)) return 0;

  std::FILE* in = std::fopen(bmp_path.c_str(), "rb");
  if (in == nullptr) return 0;
  BitMapFile_typ header{};
  BitMapHeader info{};
  const bmp::Check check = bmp::CheckFile(in, header, info);
  std::fclose(in);
  if (bmp::Describe(check)[0] == '?') std::abort();

  // The last byte also picks the box: mostly the usual one, sometimes one of
  // 0..6 pixels across or down, too small for its frame.
  const uint8_t pick = size > 0 ? data[size - 1] : 0;
  const int16_t across = pick % 4 == 1 ? pick / 4 % 7 : 100;
  const int16_t down = pick % 4 == 2 ? pick / 4 % 7 : 70;
  GSAttr a{10, 20, static_cast<int16_t>(10 + across), static_cast<int16_t>(20 + down), 15, 0};
  {
    DBitMap d(&a, bmp_path.c_str());
    d.Repaint();
  }
  GPicture p(&a, bmp_path.c_str());
  p.Repaint();
  std::remove(icn_path.c_str());
  if (p.SaveAsIcon(icn_path.c_str(), "wb")) {
    const int64_t pixels = int64_t{p.Info->biWidth} * p.Info->biHeight;
    if (pixels < 1 || pixels > 65535 || FileSize(icn_path) != 4 + pixels) std::abort();
  }
  return 0;
}
