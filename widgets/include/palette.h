// SPDX-License-Identifier: GPL-2.0-or-later
// Palette files: 256 entries of red, green, blue, one 8-bit byte each
// (768 bytes, no header), loaded into the display's colour table.
#pragma once

#include <cstdint>

// One entry on its way to the display, in 6-bit intensities 0..63.
struct Palette_typ {
  int16_t Red;
  int16_t Green;
  int16_t Blue;
};

// Sets entry i of the colour table from the file's entry i, keeping the top
// 6 bits of each byte. A file shorter than 768 bytes sets the entries it
// holds in full; the others keep their colours; bytes after 767 are ignored.
// A file that cannot be opened closes the graphics mode, prints
// "Can't open file <name>" and gives false; the program goes on.
bool LoadPalette(const char* FileName);
