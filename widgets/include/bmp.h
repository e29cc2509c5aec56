// SPDX-License-Identifier: GPL-2.0-or-later
// Windows bitmap (BMP) records shared by the picture widgets, and the rule
// that maps a bitmap colour to the nearest colour of the display palette.
//
// File layout, all values little-endian:
//   offset  0  BitMapFile_typ, 14 bytes
//   offset 14  BitMapHeader, 40 bytes of information header (biSize bytes
//              in all: later writers add colour-space fields after the 40)
//   14+biSize  the palette: 16 (4-bit) or 256 (8-bit) BitMapRGB entries,
//              offset 54 for the classic 40-byte header
//   bfOffs     the pixel rows, bottom row first, each padded to 4 bytes
#pragma once

#include <cstdint>
#include <cstdio>

struct BitMapFile_typ {
  char bfType[2];
  int32_t bfSize;
  int16_t bfReserved1;
  int16_t bfReserved2;
  int32_t bfOffs;   // file offset of the pixel data
};

struct BitMapRGB {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbres;
};

struct BitMapHeader {
  int32_t biSize;
  int32_t biWidth;
  int32_t biHeight;   // positive: rows stored bottom row first
  int16_t biPlanes;
  int16_t biBitCnt;   // 4 and 8 are drawn
  int32_t biCompr;    // 0: uncompressed, the only kind drawn
  int32_t biSizeIm;
  int32_t biXPels_m;
  int32_t biYPels_m;
  int32_t biClrUsed;
  int32_t biClrImportant;
  BitMapRGB Palette[256];   // the 1,024 bytes after the header as the file holds them
};

namespace bmp {

inline constexpr int kFileHeaderBytes = 14;
inline constexpr int kInfoHeaderBytes = 40;
inline constexpr int kPaletteOffset = kFileHeaderBytes + kInfoHeaderBytes;   // 54
inline constexpr int kPaletteAreaBytes = 1024;

// Decoding of the records from the bytes as the file holds them.
void DecodeFileHeader(const uint8_t (&bytes)[kFileHeaderBytes], BitMapFile_typ& out);
void DecodeInfoHeader(const uint8_t (&bytes)[kInfoHeaderBytes], BitMapHeader& out);

// Reads the two headers from the start of the file; false when the file is
// shorter than 54 bytes. The palette area of info is left alone.
bool ReadHeaders(std::FILE* file, BitMapFile_typ& header, BitMapHeader& info);

// Closes a file that turned out not to be a bitmap and frees its headers,
// leaving all three null: the picture is then shown as a missing file.
template <class FileHeader, class InfoHeader>
void Forget(std::FILE*& file, FileHeader*& header, InfoHeader*& info) {
  std::fclose(file);
  file = nullptr;
  delete header;
  delete info;
  header = nullptr;
  info = nullptr;
}

// Bytes one stored row occupies: width pixels of bits each, padded to a
// multiple of 4. 0 for a width below 1.
int64_t RowBytes(int64_t width, int bits);

// Where the palette starts: right after the information header, whose length
// the file gives in biSize (40 classic, 108 and 124 for the later headers
// image programs write today). A biSize below 40 or beyond any known header
// is not trusted and the classic offset 54 is taken.
int64_t PaletteOffset(int32_t biSize);

// 8-bit palette component to the 6-bit scale of the display: v * 63 / 255.
constexpr int Scale8to6(int v) { return v * 63 / 255; }

// The display colour nearest to a 6-bit colour among the first `candidates`
// entries of the display's colour table, read through the VGA DAC ports:
// smallest sum of absolute component differences, the lowest number on a tie.
int16_t NearestColor(int red, int green, int blue, int candidates);

// Builds the colour map of a bitmap of `bits` per pixel from the palette at
// file offset `palette`: 16 entries for 4 bits, 256 for 8, each matched
// against as many display colours. Entries not read (other bit counts, a
// palette cut short) keep their values. Leaves the file after the palette.
void MapPalette(std::FILE* file, int bits, int64_t palette, int16_t (&colors)[256]);

// Draws the pixel rows that start at the file's current position at natural
// size, the top-left pixel on (left, top), each pixel in colors[index]. Only
// what the file holds is drawn; false when it ended before the last pixel.
bool DrawNatural(std::FILE* file, int bits, int32_t width, int32_t height, const int16_t (&colors)[256], int64_t left,
                 int64_t top);

// What a file holds, as far as a converter needs to know before drawing it.
enum class Check {
  Ok,
  Unreadable,   // shorter than its two headers
  NotBmp,       // does not start with "BM"
  OldHeader,    // an information header shorter than 40 bytes (OS/2 1.x)
  Compressed,
  BitCount,   // neither 4 nor 8 bits per pixel
  BadSize,    // width or height below 1
  CutShort,   // the pixel rows run past the end of the file, or start inside the headers
};
Check CheckFile(std::FILE* file, BitMapFile_typ& header, BitMapHeader& info);
const char* Describe(Check c);

}   // namespace bmp
