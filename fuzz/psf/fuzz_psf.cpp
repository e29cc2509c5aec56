// SPDX-License-Identifier: GPL-2.0-or-later
// The console-font reader on arbitrary bytes. The glyphs are copied out of
// the input, so a read past its end shows under the sanitizers; a font that
// is accepted must hold exactly 256 glyphs of its height.
#include <cstddef>
#include <cstdint>
#include <string>

#include "psf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (auto font = platform::parse_psf(data, size, error)) {
    if (font->height < 1 || font->glyphs.size() != 256u * unsigned(font->height)) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();   // a refusal always says why
  }
  return 0;
}
