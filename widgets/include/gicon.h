// A small picture from an icon file, drawn bare at its corner or inside a
// framed light-grey box, with a pressed look for clicks.
//
// Icon file: records one after another from offset 0, numbered from 0, with
// no header, count or end marker. One record:
//   offset 0  int16 LE  width    pixels per row
//   offset 2  int16 LE  height   rows
//   offset 4  width * height bytes, top row first, each row left to right,
//             one colour number 0..15 a pixel (no transparent colour)
// The pixel count is a 16-bit unsigned quantity: at most 65,535 pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gwindow.h"

// The first four bytes of an icon record.
struct Coor {
  int16_t width;
  int16_t height;
};

// What reading a record from an icon file found.
enum class IconRead {
  Ok,
  NoSuchRecord,   // the file ends before the record starts
  CutShort,       // a record ends before its header or pixels are complete
  BadSize,        // a width or height below 1, or more than 65,535 pixels
};

// Reads records 0..number of an icon file in turn (a number below 0 reads
// record 0) and keeps the last one. On anything but Ok, record tells which
// record was at fault, and nothing was read beyond the end of the file.
IconRead ReadIconRecord(std::FILE* file, int16_t number, Coor& size, std::vector<int8_t>& pixels,
                        int& record);
// The problem as a phrase for the user, e.g. "record 3 is cut short";
// wanted is the record asked for, record and size what the read reported.
std::string IconReadProblem(IconRead result, int wanted, int record, const Coor& size);

class GIcon : public GWindow {
 public:
  char* filename;   // unused
  // Attributes (inherited): the caller's record; x, y and color are read,
  // x1 and y1 are overwritten with the corner that fits the picture.
  Coor Attr;        // size of the picture held
  int8_t* image;    // owned: Attr.width * Attr.height pixels in file order

  // Loads record `number` of FileName, fits Coordinates to it and draws it
  // (bare when Coordinates->color is 1, else framed). A file that cannot be
  // opened or holds no such record ends the program in text mode with code 1.
  GIcon(GSAttr* Coordinates, const char* FileName, int16_t number);
  ~GIcon() override;
  GIcon(const GIcon&) = delete;
  GIcon& operator=(const GIcon&) = delete;

  void Repaint() override;
  void ClickButton() override;
  void RestoreButton() override;
};
