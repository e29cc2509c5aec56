// SPDX-License-Identifier: GPL-2.0-or-later
// A small picture from an icon file, drawn bare at its corner or inside a
// framed light-grey box, with a pressed look for clicks.
//
// Icon file: records one after another from offset 0, numbered from 0, with
// no header, count or end marker. One record:
//   offset 0  int16 LE  width    pixels per row
//   offset 2  int16 LE  height   rows
//   offset 4  width * height bytes, top row first, each row left to right,
//             one colour number 0..15 a pixel (no transparent colour)
// Both sizes are 0..32,767 and the pixel count is a 16-bit unsigned
// quantity: at most 65,535 pixels, in any shape (700 x 10, 1 x 600 and
// 0 x 1000 are all records). A picture wider or taller than the screen is
// cut at the screen's edge when drawn; one of width or height 0 draws nothing.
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
  BadSize,        // a negative width or height, or more than 65,535 pixels
};

// Reads records 0..number of an icon file in turn (a number below 0 reads
// record 0) and keeps the last one. On anything but Ok, record tells which
// record was at fault, and nothing was read beyond the end of the file.
IconRead ReadIconRecord(std::FILE* file, int16_t number, Coor& size, std::vector<int8_t>& pixels, int& record);
// The problem as a phrase for the user, e.g. "record 3 is cut short";
// wanted is the record asked for, record and size what the read reported.
std::string IconReadProblem(IconRead result, int wanted, int record, const Coor& size);

// Opens an icon file for reading: the one place where icons and the check
// below find their file. Null when it cannot be opened.
std::FILE* OpenIconFile(const char* FileName);

// Reads every record of an icon file to its end, and asks for at least
// `needed` records. "" when they are all sound, or when the file cannot be
// opened (an icon that needs it says so itself); otherwise the message an
// icon would stop the program with, "Bad icon file NAME: PROBLEM".
std::string IconFileProblem(const char* FileName, int needed);

class GIcon : public GWindow {
 public:
  char* filename;   // unused
  // Attributes (inherited): the caller's record; x, y and color are read,
  // x1 and y1 are overwritten with the corner that fits the picture.
  Coor Attr;       // size of the picture held
  int8_t* image;   // owned: Attr.width * Attr.height pixels in file order

  // Loads record `number` of FileName, fits Coordinates to it (a corner
  // beyond 32,767 is held at 32,767) and draws it (bare when
  // Coordinates->color is 1, else framed). A file that cannot be opened or
  // holds no such record ends the program in text mode with code 1.
  GIcon(GSAttr* Coordinates, const char* FileName, int16_t number);
  ~GIcon() override;
  GIcon(const GIcon&) = delete;
  GIcon& operator=(const GIcon&) = delete;

  void Repaint() override;
  void ClickButton() override;
  void RestoreButton() override;
};
