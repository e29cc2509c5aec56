// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the icon-file reader. Input: one byte choosing the record asked for
// (signed, so negative numbers are tried too), then the file's bytes. The
// whole-file check must agree with the reader. A record the reader accepts
// is then loaded by the icon widget from a file and drawn, which must show
// exactly its pixels at the fitted place, cut at the screen's edge.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bgi.h"
#include "gicon.h"
#include "fuzz_kit.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzzkit::OpenScreen();
  (void)started;
  static const fuzzkit::Scratch scratch("fuzz_icon", ".icn");
  if (size < 1) return 0;
  const int16_t number = static_cast<int8_t>(data[0]);
  Coor attr{};
  std::vector<int8_t> pixels;
  int record = 0;
  IconRead result = IconRead::Ok;
  {
    const fuzzkit::MemoryFile file(data + 1, size - 1);
    if (file.Get() == nullptr) return 0;
    result = ReadIconRecord(file.Get(), number, attr, pixels, record);
  }

  if (!scratch.Write(data + 1, size - 1)) return 0;
  // The whole-file check finds the file sound, with the record asked for in
  // it, only where reading that record succeeds.
  const std::string whole = IconFileProblem(scratch.path.c_str(), std::max<int>(number, 0) + 1);
  if (!whole.empty() && whole.rfind("Bad icon file ", 0) != 0) std::abort();
  if (whole.empty() && result != IconRead::Ok) std::abort();

  if (result != IconRead::Ok) {
    if (IconReadProblem(result, number, record, attr).empty()) std::abort();
    return 0;
  }
  if (attr.width < 0 || attr.height < 0 || pixels.size() != size_t(attr.width) * size_t(attr.height)) std::abort();
  GSAttr a{3, 5, 0, 0, static_cast<int16_t>(data[0] & 1 ? 1 : 7), 0};
  GIcon icon(&a, scratch.path.c_str(), number);
  // The fitted corner is held at the largest 16-bit value.
  if (a.x1 != std::min(3 + attr.width + 4, 32767) || a.y1 != std::min(5 + attr.height + 4, 32767)) std::abort();
  const int inset = a.color == 1 ? 0 : 2;
  for (int r = 0; r < attr.height && 5 + inset + r < 480; ++r)
    for (int c = 0; c < attr.width && 3 + inset + c < 640; ++c)
      if (platform::headless::pixel(3 + inset + c, 5 + inset + r) != (pixels[size_t(r) * attr.width + c] & 0x0F))
        std::abort();
  return 0;
}
