// SPDX-License-Identifier: GPL-2.0-or-later
#include "bmp.h"

#include <cstdlib>

#include "bgi.h"
#include "platform/i18n.h"
#include "ports.h"

namespace bmp {
namespace {

// Low byte first, whatever the byte order of the machine. The cast keeps the sign: FF FF gives -1.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened to unsigned before its shift, because a top byte of 80 hex or more shifted
// by 24 would not fit a signed int.
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}   // namespace

// Fields are picked out by byte offset, since a compiler may pad a struct that puts a 32-bit field
// after two chars.
void DecodeFileHeader(const uint8_t (&b)[kFileHeaderBytes], BitMapFile_typ& out) {
  out.bfType[0] = static_cast<char>(b[0]);
  out.bfType[1] = static_cast<char>(b[1]);
  out.bfSize = Get32(b + 2);
  out.bfReserved1 = Get16(b + 6);
  out.bfReserved2 = Get16(b + 8);
  out.bfOffs = Get32(b + 10);
}

void DecodeInfoHeader(const uint8_t (&b)[kInfoHeaderBytes], BitMapHeader& out) {
  out.biSize = Get32(b + 0);
  out.biWidth = Get32(b + 4);
  out.biHeight = Get32(b + 8);
  out.biPlanes = Get16(b + 12);
  out.biBitCnt = Get16(b + 14);
  out.biCompr = Get32(b + 16);
  out.biSizeIm = Get32(b + 20);
  out.biXPels_m = Get32(b + 24);
  out.biYPels_m = Get32(b + 28);
  out.biClrUsed = Get32(b + 32);
  out.biClrImportant = Get32(b + 36);
}

// Rewinds first, so it may be called again at any time. Both blocks are read before either is
// decoded: a short file leaves header and info untouched. The values themselves are not checked
// here.
bool ReadHeaders(std::FILE* file, BitMapFile_typ& header, BitMapHeader& info) {
  uint8_t fh[kFileHeaderBytes];
  uint8_t ih[kInfoHeaderBytes];
  std::rewind(file);
  if (std::fread(fh, 1, sizeof fh, file) != sizeof fh) return false;
  if (std::fread(ih, 1, sizeof ih, file) != sizeof ih) return false;
  DecodeFileHeader(fh, header);
  DecodeInfoHeader(ih, info);
  return true;
}

// Width 5 at 8 bits is 40 bits, which takes two words, so 8 bytes; at 4 bits it is 20 bits, so 4
// bytes.
int64_t RowBytes(int64_t width, int bits) {
  if (width < 1) return 0;
  // Pixels of a row rounded up to whole 32-bit words.
  return (width * bits + 31) / 32 * 4;
}

// The wanted colour must be in the display's 6-bit scale, 0..63. The largest possible distance is
// then 189, so the first candidate always replaces the starting value.
int16_t NearestColor(int red, int green, int blue, int candidates) {
  int best = 32767;
  int16_t color = 0;
  for (int i = 0; i < candidates; ++i) {
    outportb(dos::kDacPixelMask, 0xFF);
    outportb(dos::kDacReadIndex, static_cast<uint8_t>(i));
    // The data port hands out red, green and blue in turn, so these three reads must stay separate
    // and in this order.
    const int r = inportb(dos::kDacData);
    const int g = inportb(dos::kDacData);
    const int b = inportb(dos::kDacData);
    const int distance = std::abs(red - r) + std::abs(green - g) + std::abs(blue - b);
    if (distance < best) {   // strictly nearer: the lowest number keeps a tie
      best = distance;
      color = static_cast<int16_t>(i);
    }
  }
  return color;
}

int64_t PaletteOffset(int32_t biSize) {
  // The largest header there is (BITMAPV5HEADER) is 124 bytes; a little room
  // is left for writers that pad it.
  constexpr int32_t kLongestHeader = 256;
  // A size of 40 puts the palette at 54 and one of 124 at 138; an implausible size falls back to
  // the usual place.
  if (biSize < kInfoHeaderBytes || biSize > kLongestHeader) return kPaletteOffset;
  return int64_t{kFileHeaderBytes} + biSize;
}

// Entries that cannot be read keep what colors held before, so the caller must fill the table
// first. The entry count also limits the match: a 4-bit bitmap gets only display colours 0..15.
void MapPalette(std::FILE* file, int bits, int64_t palette, int16_t (&colors)[256]) {
  const int n = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  if (n == 0 || std::fseek(file, static_cast<long>(palette), SEEK_SET) != 0) return;
  for (int k = 0; k < n; ++k) {
    uint8_t e[4];   // blue, green, red, reserved
    if (std::fread(e, 1, sizeof e, file) != sizeof e) return;
    colors[k] = NearestColor(Scale8to6(e[2]), Scale8to6(e[1]), Scale8to6(e[0]), n);
  }
}

// Reads from the file's current position, which must be the first pixel row. When the data ends
// early, the pixels already drawn stay on the screen.
bool DrawNatural(std::FILE* file, int bits, int32_t width, int32_t height, const int16_t (&colors)[256], int64_t left,
                 int64_t top) {
  if ((bits != 4 && bits != 8) || width < 1 || height < 1) return false;
  // A 4-bit row of 5 pixels uses 3 bytes, the last one half filled, and is stored in 4, so pad is
  // 1.
  const int64_t used = bits == 8 ? width : (int64_t{width} + 1) / 2;
  const int64_t pad = RowBytes(width, bits) - used;
  // The first row stored is the bottom one.
  for (int64_t t = int64_t{height} - 1; t >= 0; --t) {
    int byte = 0;
    for (int64_t c = 0; c < width; ++c) {
      int value;
      if (bits == 8 || c % 2 == 0) {
        // The byte is read even when its pixel will not be drawn, which keeps the stream in step
        // with the columns.
        byte = std::getc(file);
        if (byte == EOF) return false;
        value = bits == 8 ? byte : byte >> 4;   // the left pixel of a pair is the high nibble
      } else {
        value = byte & 0x0F;
      }
      // A bitmap may claim any size; points outside the graphics library's
      // 16-bit coordinates are not drawn.
      const int64_t x = left + c;
      const int64_t y = top + t;
      if (x >= INT16_MIN && x <= INT16_MAX && y >= INT16_MIN && y <= INT16_MAX)
        putpixel(static_cast<int>(x), static_cast<int>(y), colors[value]);
    }
    if (pad != 0 && std::fseek(file, static_cast<long>(pad), SEEK_CUR) != 0) return false;
  }
  return true;
}

// The order matters: the size sum further down relies on a supported bit count and positive
// dimensions. On Ok the file is back at its start, not at the pixels.
Check CheckFile(std::FILE* file, BitMapFile_typ& header, BitMapHeader& info) {
  if (!ReadHeaders(file, header, info)) return Check::Unreadable;
  if (header.bfType[0] != 'B' || header.bfType[1] != 'M') return Check::NotBmp;
  if (info.biSize < kInfoHeaderBytes) return Check::OldHeader;
  if (info.biCompr != 0) return Check::Compressed;
  if (info.biBitCnt != 4 && info.biBitCnt != 8) return Check::BitCount;
  // A negative height marks rows stored top first, which DrawNatural's bottom-up loop does not
  // handle.
  if (info.biWidth < 1 || info.biHeight < 1) return Check::BadSize;
  if (std::fseek(file, 0, SEEK_END) != 0) return Check::Unreadable;
  const long size = std::ftell(file);
  std::rewind(file);
  if (size < 0) return Check::Unreadable;
  // Worked out in 64 bits, as the header may claim any size. With pixels at 1078, 8 bits, width 5
  // and height 10, the end is 1078 + 8 * 10 = 1158; a longer file is accepted.
  const int64_t end = int64_t{header.bfOffs} + RowBytes(info.biWidth, info.biBitCnt) * info.biHeight;
  if (header.bfOffs < PaletteOffset(info.biSize) || end > size) return Check::CutShort;
  return Check::Ok;
}

const char* Describe(Check c) {
  switch (c) {
    case Check::Ok: return N_("a bitmap");
    case Check::Unreadable: return N_("not a bitmap file: it is shorter than its headers");
    case Check::NotBmp: return N_("not a BMP file: it does not start with \"BM\"");
    case Check::OldHeader: return N_("an OS/2 bitmap with a short header; only Windows bitmaps can be read");
    case Check::Compressed: return N_("a compressed bitmap; only uncompressed ones can be read");
    case Check::BitCount: return N_("neither a 4-bit nor an 8-bit bitmap");
    case Check::BadSize: return N_("a bitmap without a width or height (or stored top row first)");
    case Check::CutShort: return N_("a bitmap whose pixel data is cut short or lies inside its headers");
  }
  return "?";
}

}   // namespace bmp
