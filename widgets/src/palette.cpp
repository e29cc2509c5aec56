// SPDX-License-Identifier: GPL-2.0-or-later
#include "palette.h"

#include <cstdio>

#include "bgi.h"
#include "dosrt.h"
#include "platform/i18n.h"

bool LoadPalette(const char* FileName) {
  std::FILE* file = std::fopen(FileName, "rb");
  if (file == nullptr) {
    closegraph();
    dos::printf(i18n::tr("Can't open file %s"), FileName);
    return false;
  }
  for (int i = 0; i < 256; ++i) {
    const int r = std::getc(file);
    const int g = std::getc(file);
    const int b = std::getc(file);
    if (b == EOF) break;   // an entry cut short is not set
    const Palette_typ entry{static_cast<int16_t>(r >> 2), static_cast<int16_t>(g >> 2), static_cast<int16_t>(b >> 2)};
    setrgbpalette(i, entry.Red, entry.Green, entry.Blue);
  }
  std::fclose(file);
  return true;
}
