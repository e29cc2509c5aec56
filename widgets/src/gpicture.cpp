// SPDX-License-Identifier: GPL-2.0-or-later
#include "gpicture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "bgi.h"
#include "bmp.h"
#include "gicon.h"
#include "platform/replacing_file.h"

GPicture::GPicture(GSAttr* Coordinates, const char* filename)
    : GWindow(Coordinates, 15),
      ColorsMask{},
      h(0),
      w(0),
      have(1),
      image{},
      File(nullptr),
      Header(nullptr),
      Info(nullptr) {
  for (int k = 0; k < 256; ++k) ColorsMask[k] = static_cast<int16_t>(k);
  File = std::fopen(filename, "rb");
  if (File != nullptr) {
    Header = new BitMapFile_typ{};
    Info = new BitMapHeader{};
    if (bmp::ReadHeaders(File, *Header, *Info)) {
      // The palette area is whatever follows the header, as much as there is.
      uint8_t area[bmp::kPaletteAreaBytes] = {};
      const std::size_t got = std::fread(area, 1, sizeof area, File);
      std::memcpy(Info->Palette, area, got);
    } else {
      // Too short to be a bitmap: shown like a file that is not there.
      bmp::Forget(File, Header, Info);
    }
  }
  if (File == nullptr) have = 0;

  if (have == 1 && Info->biCompr == 0) {
    SetPallete();
    PaintBox();
    Repaint();
  }
  if (have == 0) {
    const GSAttr& a = *Attributes;
    setcolor(4);
    line(a.x + 4, a.y + 4, a.x1 - 4, a.y1 - 4);
    line(a.x1 - 4, a.y + 4, a.x + 4, a.y1 - 4);
  }
}

GPicture::~GPicture() {
  if (File != nullptr) std::fclose(File);
  delete Header;
  delete Info;
}

void GPicture::PaintBox() { GWindow box(Attributes, 15); }

void GPicture::SetPallete() {
  if (have == 1) bmp::MapPalette(File, Info->biBitCnt, bmp::PaletteOffset(Info->biSize), ColorsMask);
}

bool GPicture::Drawable() const {
  return have == 1 && Info->biCompr == 0 && (Info->biBitCnt == 4 || Info->biBitCnt == 8) && Info->biWidth > 0 &&
         Info->biHeight > 0;
}

bool GPicture::AtPixels() {
  // The headers are read afresh; the palette area keeps what the constructor read.
  return have == 1 && bmp::ReadHeaders(File, *Header, *Info) && Drawable() &&
         std::fseek(File, Header->bfOffs, SEEK_SET) == 0;
}

void GPicture::Repaint() {
  if (!AtPixels()) return;
  if (Info->biBitCnt == 8) {
    DrawScaled();
  } else {
    bmp::DrawNatural(File, 4, Info->biWidth, Info->biHeight, ColorsMask, Attributes->x + 4, Attributes->y + 4);
  }
}

bool GPicture::DrawScaled() {
  const GSAttr& a = *Attributes;
  const int32_t width = Info->biWidth;
  const int32_t height = Info->biHeight;
  // The room inside the frame; a box narrower or lower than its frame has
  // none, not even the one pixel a picture scaled to nothing falls on.
  const int32_t room_x = int32_t{a.x1} - a.x - 4;
  const int32_t room_y = int32_t{a.y1} - a.y - 4;
  if (room_x < 0 || room_y < 0) return true;
  const float s = std::min(static_cast<float>(room_x) / static_cast<float>(width),
                           static_cast<float>(room_y) / static_cast<float>(height));
  // i * s lies in 0..room for every i up to the picture's size; held there
  // before the conversion, an offset can never overflow, and its integer
  // part is the same.
  const auto offset = [s](int64_t i, int32_t room) {
    return static_cast<int>(std::min(static_cast<float>(i) * s, static_cast<float>(room)));
  };
  const int64_t pad = bmp::RowBytes(width, 8) - width;
  for (int64_t t = int64_t{height} - 1; t >= 0; --t) {
    const int top = a.y + 2 + offset(t, room_y);
    const int bottom = a.y + 2 + offset(t + 1, room_y);
    for (int64_t c = 0; c < width; ++c) {
      const int p = std::getc(File);
      if (p == EOF) return false;
      setfillstyle(SOLID_FILL, ColorsMask[p]);
      bar(a.x + 2 + offset(c, room_x), top, a.x + 2 + offset(c + 1, room_x), bottom);
    }
    if (pad != 0 && std::fseek(File, static_cast<long>(pad), SEEK_CUR) != 0) return false;
  }
  return true;
}

bool GPicture::SaveAsIcon(const char* FileName, const char* PutToFile) {
  if (have != 1) {
    errno = EBADF;
    return false;
  }
  // A record holds 16-bit sizes and a 16-bit pixel count.
  const int64_t width = Info->biWidth;
  const int64_t height = Info->biHeight;
  if (width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX || width * height > 65535) {
    errno = EOVERFLOW;
    return false;
  }

  // The icon file is never opened over itself: the record goes to a copy
  // that replaces it only once it is whole.
  const bool append = std::strchr(PutToFile, 'a') != nullptr;
  platform::ReplacingFile fp_input(
      FileName, append ? platform::ReplacingFile::Mode::Append : platform::ReplacingFile::Mode::Replace);
  if (!fp_input.ok()) {
    errno = fp_input.error_number();
    return false;
  }

  const int x = Attributes->x;
  const int y = Attributes->y;
  if (AtPixels()) bmp::DrawNatural(File, Info->biBitCnt, Info->biWidth, Info->biHeight, ColorsMask, x + 4, y + 4);

  // The screen, not the bitmap, is the record's source: whatever shows in the
  // capture area is what the icon will show.
  Coor Attr{static_cast<int16_t>(width), static_cast<int16_t>(height)};
  std::vector<uint8_t> buffer(static_cast<std::size_t>(width * height));
  for (int t = 0; t < Attr.height; ++t)
    for (int c = 0; c < Attr.width; ++c)
      buffer[static_cast<std::size_t>(t) * Attr.width + c] = static_cast<uint8_t>(getpixel(x + 4 + c, y + 4 + t));

  const uint8_t head[4] = {static_cast<uint8_t>(Attr.width & 0xFF), static_cast<uint8_t>(Attr.width >> 8),
                           static_cast<uint8_t>(Attr.height & 0xFF), static_cast<uint8_t>(Attr.height >> 8)};
  const bool ok =
      fp_input.write(head, sizeof head) && fp_input.write(buffer.data(), buffer.size()) && fp_input.commit();

  for (int t = 0; t < Attr.height; ++t)
    for (int c = 0; c < Attr.width; ++c)
      putpixel(300 + c, 300 + t, static_cast<int8_t>(buffer[static_cast<std::size_t>(t) * Attr.width + c]));
  if (!ok) errno = fp_input.error_number();
  return ok;
}
