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
