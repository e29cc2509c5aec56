// The console-font reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "psf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (auto font = platform::parse_psf(data, size, error)) {
    // Every glyph byte must be readable.
    unsigned sum = 0;
    for (uint8_t b : font->glyphs) sum += b;
    if (font->glyphs.size() != 256u * unsigned(font->height)) __builtin_trap();
    (void)sum;
  }
  return 0;
}
