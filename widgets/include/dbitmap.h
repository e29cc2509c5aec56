// SPDX-License-Identifier: GPL-2.0-or-later
// A plainer BMP widget: an uncompressed 4- or 8-bit bitmap drawn at its
// natural size, pixel by pixel, with its top-left pixel on (x, y + 1) of the
// box, colour-matched to the display palette like GPicture. The file stays
// open and the pixels stream from it on every Repaint.
#pragma once

#include <cstdint>
#include <cstdio>

#include "gwindow.h"

// The file header, 14 bytes at offset 0 (the fields of BitMapFile_typ).
struct BITMAP_FILE {
  char bfType[2];
  int32_t bfSize;
  int16_t bfReserv1;
  int16_t bfReserv2;
  int32_t bfOffs;
};

// The information header, 40 bytes at offset 14, without the palette.
struct BITMAP_INFO {
  int32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  int16_t biPlanes;
  int16_t biBitCnt;
  int32_t biCompr;
  int32_t biSizeIm;
  int32_t biXPels_m;
  int32_t biYPels_m;
  int32_t biClrUsed;
  int32_t biClrImpr;
};

// One palette entry.
struct RGB_QUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbRes;
};

class DBitMap : public GWindow {
 public:
  int16_t ColorsMask[256];   // bitmap palette index -> display colour number
  std::FILE* File;           // owned; null when the file could not be read
  BITMAP_FILE* Header;       // owned; null when File is
  BITMAP_INFO* Info;         // owned; null when File is
  // Attributes (inherited): the caller's record.
  char* image;   // unused

  DBitMap(GSAttr* Coordinates, const char* filename);
  ~DBitMap() override;
  DBitMap(const DBitMap&) = delete;
  DBitMap& operator=(const DBitMap&) = delete;

  void Repaint() override;
  void SetPallete();
  void PrintInfo();

 private:
  bool ReadHeaders();
};
