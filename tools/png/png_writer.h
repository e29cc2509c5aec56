// SPDX-License-Identifier: GPL-2.0-or-later
// A PNG file of an 8-bit RGB or RGBA picture, in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace png {

// The file's bytes for `pixels`, rows top to bottom, `channels` bytes a pixel
// (3: RGB, 4: RGBA); no filter, best compression, no interlace. Empty when
// the picture cannot be compressed.
std::vector<uint8_t> Encode(int width, int height, int channels, const std::vector<uint8_t>& pixels);

}   // namespace png
