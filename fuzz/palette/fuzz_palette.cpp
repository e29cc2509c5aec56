// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the palette-file loader: every entry the file holds in full is set
// from its top 6 bits, every other entry keeps its colour.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bgi.h"
#include "fuzz_kit.h"
#include "palette.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzkit::Scratch scratch("fuzz_palette", ".pal");
  const std::string& path = scratch.path;
  static const bool started = fuzzkit::OpenScreen();
  (void)started;
  // A known table before each load.
  for (int i = 0; i < 256; ++i) setrgbpalette(i, i % 64, (i * 3) % 64, (i * 5) % 64);
  std::array<std::array<uint8_t, 3>, 256> before;
  for (int i = 0; i < 256; ++i) before[size_t(i)] = platform::headless::palette_entry(i);
  if (!scratch.Write(data, size)) return 0;
  if (!LoadPalette(path.c_str())) std::abort();
  const size_t full = size / 3 < 256 ? size / 3 : 256;
  for (size_t i = 0; i < 256; ++i) {
    const auto now = platform::headless::palette_entry(int(i));
    const std::array<uint8_t, 3> want =
        i < full ? std::array<uint8_t, 3>{uint8_t(data[3 * i] >> 2), uint8_t(data[3 * i + 1] >> 2),
                                          uint8_t(data[3 * i + 2] >> 2)}
                 : before[i];
    if (now != want) std::abort();
  }
  return 0;
}
