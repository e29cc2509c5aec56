// SPDX-License-Identifier: GPL-2.0-or-later
// Reader of the pointer file: records of five little-endian int16 (width,
// height, hot spot column and row, hide_pixel) followed by width x height
// colour bytes, row by row; no file header, no count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "mouse.h"

// Largest pointer image taken: the screen.
inline constexpr int16_t kMaxPointerWidth = 640;
inline constexpr int16_t kMaxPointerHeight = 480;

struct PointerImage {
  MouseAttributes header{};
  std::vector<uint8_t> pixels;   // header.width * header.height bytes
};

// Reads records 0 to `number` in turn from the current position of fp and
// returns record `number` (record 0 for a negative number). Every header is
// checked before its pixels are read, so a bad size never drives a read.
// On failure: nullopt, and `problem` says what is wrong, in a few words.
std::optional<PointerImage> ReadPointerRecord(std::FILE* fp, int16_t number, std::string& problem);

// Opens a pointer file for reading: the one place where the pointer and the
// check below find their file. Null when it cannot be opened.
std::FILE* OpenPointerFile(const char* FileName);

// Reads every record of a pointer file to its end, and asks for at least
// `needed` records. "" when they are all sound, or when the file cannot be
// opened (the pointer says so itself when it needs the file); otherwise the
// message the pointer would stop the program with, "Bad pointer file NAME: PROBLEM".
std::string PointerFileProblem(const char* FileName, int needed);
// The message for a pointer file the program cannot use.
std::string BadPointerFile(const char* FileName, const std::string& problem);
