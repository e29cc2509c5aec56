// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_file.h"

#include <fstream>
#include <iterator>

namespace soundtest {

// Decodes the header at fixed offsets in a copy of the whole file and stores tags and sizes as
// found, so comparing them is left to the caller.
Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  w.file_size = b.size();
  if (b.size() < 44) return w;
  // The top byte is widened before its shift, as 0x80 or more shifted by 24 would not fit an int.
  auto u32 = [&](std::size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
  };
  auto u16 = [&](std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
  w.riff.assign(b.begin(), b.begin() + 4);
  w.riff_size = u32(4);
  w.wave.assign(b.begin() + 8, b.begin() + 12);
  w.fmt.assign(b.begin() + 12, b.begin() + 16);
  w.fmt_size = u32(16);
  w.format = u16(20);
  w.channels = u16(22);
  w.rate = u32(24);
  w.byte_rate = u32(28);
  w.block_align = u16(32);
  w.bits = u16(34);
  w.data.assign(b.begin() + 36, b.begin() + 40);
  w.data_size = u32(40);
  // Runs to the end of the file whatever data_size says; an odd last byte is dropped, so 47 bytes
  // give one sample.
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(int16_t(u16(i)));
  return w;
}

}   // namespace soundtest
