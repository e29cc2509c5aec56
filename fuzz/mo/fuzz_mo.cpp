// SPDX-License-Identifier: GPL-2.0-or-later
// The catalog reader on arbitrary bytes: it never reads outside them, an
// accepted catalog's translations keep their msgid's printf conversions, and
// a refusal says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/mo_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (const auto c = platform::MoCatalog::parse(data, size, error)) {
    for (const auto& [key, text] : c->messages()) {
      const std::size_t at = key.find('\x04');
      const std::string id = at == std::string::npos ? key : key.substr(at + 1);
      if (text.empty() || platform::printf_conversions(id) != platform::printf_conversions(text)) __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
