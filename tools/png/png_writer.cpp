// SPDX-License-Identifier: GPL-2.0-or-later
// A PNG file: the signature, IHDR, one IDAT of zlib-compressed rows, IEND.
#include "png_writer.h"

#include <zlib.h>

#include <cassert>
#include <cstddef>

namespace png {

namespace {

// Most significant byte first, the order PNG uses for its integers: 640 goes out as 00 00 02 80.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  // Taken once the length is in, because the checksum covers the type and the data but not the
  // length.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

}   // namespace

std::vector<uint8_t> Encode(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
  assert(channels == 3 || channels == 4);
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  assert(pixels.size() == row * static_cast<std::size_t>(height));
  std::vector<uint8_t> raw;
  // One byte more per row for the filter number: 640 RGB pixels take 1 + 1920 = 1921 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (1 + row));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);   // no filter
    const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y));
    raw.insert(raw.end(), first, first + static_cast<std::ptrdiff_t>(row));
  }
  // Going in, packed_size is the room in the buffer, enough for the worst case; compress2 replaces
  // it with the length used, so the resize below cuts off the unused tail.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packed_size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(width));
  Put32(ihdr, static_cast<uint32_t>(height));
  const uint8_t colour_type = channels == 4 ? 6 : 2;    // RGBA or RGB
  // With the two 4-byte sizes above, these five bytes make up the 13 that IHDR holds.
  ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});   // 8 bits a sample, no interlace
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

}   // namespace png
