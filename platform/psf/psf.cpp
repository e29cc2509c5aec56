// SPDX-License-Identifier: GPL-2.0-or-later
// PSF1: magic 36 04, mode (bit 0: 512 glyphs), bytes per glyph; glyphs follow.
// PSF2: magic 72 b5 4a 86, then little-endian uint32 version, header size,
// flags, glyph count, bytes per glyph, height, width; glyphs at header size.
#include "psf.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Loads a font in two steps: load_psf reads the whole file through zlib into memory, and parse_psf
// turns either header form into the same offset, count and height before checking them and copying
// the glyphs. Failures come back as nullopt with a message, to which load_psf adds the path. This
// cap counts bytes after decompression.
constexpr std::size_t kMaxFontFile = 1 << 20;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}   // namespace

std::optional<PsfFont> parse_psf(const uint8_t* data, std::size_t size, std::string& error) {
  std::size_t offset = 0, count = 0, glyph_bytes = 0, height = 0;
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    count = (data[2] & 1) ? 512 : 256;
    glyph_bytes = height = data[3];
    offset = 4;
  } else if (size >= 32 && le32(data) == 0x864ab572) {
    const uint32_t header = le32(data + 8), n = le32(data + 16), bytes = le32(data + 20), rows = le32(data + 24),
                   width = le32(data + 28);
    if (width != 8) {
      error = "glyphs are " + std::to_string(width) + " pixels wide, not 8";
      return std::nullopt;
    }
    // At 8 pixels wide a row is one byte, so the bytes per glyph must equal the rows.
    if (header < 32 || rows == 0 || bytes != rows) {
      error = "malformed PSF2 header";
      return std::nullopt;
    }
    offset = header;
    count = n;
    glyph_bytes = bytes;
    height = rows;
  } else {
    error = "not a PSF font";
    return std::nullopt;
  }
  // PSF1 heights are first checked here; refusing 0 also keeps the division by glyph_bytes below
  // valid.
  if (height == 0 || height > 64) {
    error = "glyph height " + std::to_string(height) + " out of range";
    return std::nullopt;
  }
  if (count < 256) {
    error = "only " + std::to_string(count) + " glyphs";
    return std::nullopt;
  }
  // Only the first 256 glyphs are used; the file must hold at least those.
  if (offset > size || (size - offset) / glyph_bytes < 256) {
    // The offset is compared first because size - offset is unsigned and would wrap. With 16 rows,
    // a PSF1 file needs at least 4 + 256 * 16 = 4100 bytes.
    error = "file ends inside the glyphs";
    return std::nullopt;
  }
  PsfFont font;
  font.height = static_cast<int>(height);
  font.glyphs.assign(data + offset, data + offset + 256 * glyph_bytes);
  return font;
}

std::optional<PsfFont> load_psf(const std::string& path, int height, std::string& error) {
  // gzopen can fail without setting errno, so it is cleared to keep an older error out of the
  // message.
  errno = 0;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read font " + path + ": " + std::strerror(errno ? errno : ENOENT);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[8192];
  int n = 0;
  // Once the cap is reached nothing more is stored, and the check below refuses the font, even at
  // exactly kMaxFontFile bytes.
  while ((n = gzread(f, chunk, sizeof chunk)) > 0 && bytes.size() < kMaxFontFile)
    bytes.insert(bytes.end(), chunk, chunk + n);
  int zerr = Z_OK;
  const char* zmsg = n < 0 ? gzerror(f, &zerr) : nullptr;
  // Copied now because gzclose frees the text that gzerror returned.
  const std::string zmessage = zmsg ? zmsg : "";
  gzclose(f);
  if (n < 0) {
    error = "cannot read font " + path + ": " + (zerr == Z_ERRNO ? std::strerror(errno) : zmessage);
    return std::nullopt;
  }
  if (bytes.size() >= kMaxFontFile) {
    error = "font " + path + " is too large";
    return std::nullopt;
  }
  std::string why;
  auto font = parse_psf(bytes.data(), bytes.size(), why);
  if (!font) {
    error = "font " + path + ": " + why;
    return std::nullopt;
  }
  if (font->height != height) {
    error =
        "font " + path + ": glyphs are " + std::to_string(font->height) + " rows high, not " + std::to_string(height);
    return std::nullopt;
  }
  return font;
}

}   // namespace platform
