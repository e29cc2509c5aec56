// SPDX-License-Identifier: GPL-2.0-or-later
#include "dbitmap.h"

#include "bmp.h"
#include "dosrt.h"
#include "platform/i18n.h"

DBitMap::DBitMap(GSAttr* Coordinates, const char* filename)
    : GWindow(Coordinates, 15), ColorsMask{}, File(nullptr), Header(nullptr), Info(nullptr), image(nullptr) {
  File = std::fopen(filename, "rb");
  if (File == nullptr) {
    dos::printf("\a ");
    dos::printf(i18n::tr("Error: can not open file %s"), filename);
    return;
  }
  Header = new BITMAP_FILE{};
  Info = new BITMAP_INFO{};
  if (!ReadHeaders()) {
    // Too short to be a bitmap: the box stays empty, as for a missing file.
    dos::printf("\a ");
    dos::printf(i18n::tr("Error: can not read file %s"), filename);
    bmp::Forget(File, Header, Info);
    return;
  }
  if (Info->biCompr == 0) {
    for (int k = 0; k < 256; ++k) ColorsMask[k] = static_cast<int16_t>(k);
    SetPallete();
    Repaint();
  }
}

DBitMap::~DBitMap() {
  // The rectangle is the caller's, so the pointer is dropped before the base destructor runs.
  Attributes = nullptr;
  if (File != nullptr) std::fclose(File);
  delete Header;
  delete Info;
}

// Reads into locals first, so a failed read leaves the stored headers as they were.
bool DBitMap::ReadHeaders() {
  BitMapFile_typ h;
  BitMapHeader i;
  if (!bmp::ReadHeaders(File, h, i)) return false;
  *Header = BITMAP_FILE{{h.bfType[0], h.bfType[1]}, h.bfSize, h.bfReserved1, h.bfReserved2, h.bfOffs};
  *Info = BITMAP_INFO{i.biSize,   i.biWidth,   i.biHeight,  i.biPlanes,  i.biBitCnt,      i.biCompr,
                      i.biSizeIm, i.biXPels_m, i.biYPels_m, i.biClrUsed, i.biClrImportant};
  return true;
}

void DBitMap::SetPallete() {
  if (File != nullptr) bmp::MapPalette(File, Info->biBitCnt, bmp::PaletteOffset(Info->biSize), ColorsMask);
}

void DBitMap::PrintInfo() {}

// Headers are read from the file anew, but ColorsMask is not worked out again: after a change of
// the display's colours, SetPallete has to run first. The picture keeps its natural size, whatever
// the rectangle's.
void DBitMap::Repaint() {
  if (File == nullptr || !ReadHeaders() || Info->biCompr != 0) return;
  if (std::fseek(File, Header->bfOffs, SEEK_SET) != 0) return;
  bmp::DrawNatural(File, Info->biBitCnt, Info->biWidth, Info->biHeight, ColorsMask, Attributes->x, Attributes->y + 1);
}
