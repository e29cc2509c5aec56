// SPDX-License-Identifier: GPL-2.0-or-later
// LoadSBI on arbitrary file contents: it must store exactly the record bytes
// the file holds (from offset 36) and leave the rest of the record alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adlib.h"
#include "fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzkit::Scratch scratch("fuzz_sbi", ".sbi");
  const std::string& path = scratch.path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    std::fclose(f);
    return 0;
  }
  std::fclose(f);

  // The record sits between guard bytes that must stay untouched.
  struct {
    uint8_t before[16];
    FMInstrument ins;
    uint8_t after[16];
  } box;
  std::memset(&box, 0xA5, sizeof box);
  if (LoadSBI(path.c_str(), &box.ins) != 1) std::abort();
  const auto* rec = reinterpret_cast<const uint8_t*>(&box.ins);
  for (size_t i = 0; i < sizeof box.ins; ++i) {
    const uint8_t expected = 36 + i < size ? data[36 + i] : 0xA5;
    if (rec[i] != expected) std::abort();
  }
  for (uint8_t b : box.before)
    if (b != 0xA5) std::abort();
  for (uint8_t b : box.after)
    if (b != 0xA5) std::abort();
  std::remove(path.c_str());
  return 0;
}
