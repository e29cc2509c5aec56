// SPDX-License-Identifier: GPL-2.0-or-later
// A framed box showing an uncompressed 4- or 8-bit BMP file: an 8-bit
// picture scaled to fit the box, a 4-bit one at its natural size. The file
// stays open and the pixels stream from it on every Repaint; no picture is
// held in memory. A file that cannot be read shows as a red cross.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bmp.h"
#include "gwindow.h"

class GPicture : public GWindow {
 public:
  int16_t ColorsMask[256];   // bitmap palette index -> display colour number
  int16_t h, w;              // unused
  int16_t have;              // 1 while the bitmap file is open and its headers were read
  // Attributes (inherited): the caller's record, which keeps the box's place.
  char* image[5];           // unused
  std::FILE* File;          // owned; open from construction to destruction when have is 1
  BitMapFile_typ* Header;   // owned; null when have is 0
  BitMapHeader* Info;       // owned; null when have is 0

  GPicture(GSAttr* Coordinates, const char* filename);
  ~GPicture() override;
  GPicture(const GPicture&) = delete;
  GPicture& operator=(const GPicture&) = delete;

  void Repaint() override;
  void SetPallete();
  // Writes the bitmap as one icon-file record to FileName, by mode PutToFile
  // ("wb" starts the file, "ab" appends), by drawing it at natural size at
  // (x + 4, y + 4) and reading the screen back; then shows the record at
  // (300, 300). The file is replaced only by a whole new one (the old
  // contents and the record, when appending). false, with FileName byte for
  // byte as it was and errno telling why, when the widget has no bitmap, the
  // record cannot hold its size, or the new file cannot be written.
  bool SaveAsIcon(const char* FileName, const char* PutToFile);

 private:
  bool Drawable() const;
  // Reads the headers again and leaves the file at the first pixel row;
  // false when the bitmap cannot be drawn.
  bool AtPixels();
  bool DrawScaled();
  void PaintBox();
};
