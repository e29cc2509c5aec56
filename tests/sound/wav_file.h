// SPDX-License-Identifier: GPL-2.0-or-later
// A WAV file as the recording writes it, read back field by field, for the
// sound tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

struct Wav {
  std::string riff, wave, fmt, data;
  uint32_t riff_size = 0, fmt_size = 0, rate = 0, byte_rate = 0, data_size = 0;
  uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
  std::size_t file_size = 0;
  std::vector<int16_t> samples;   // 16-bit little-endian from byte 44 on
};

// The header fields of the 44-byte header and the samples after it; a file
// shorter than the header gives only its size.
Wav ReadWav(const std::string& path);

}   // namespace soundtest
