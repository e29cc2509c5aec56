// SPDX-License-Identifier: GPL-2.0-or-later
// Text files as the text window reads them: any bytes, then the word-wrapped
// drawing of what was kept, in a window-sized and a tiny rectangle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgi.h"
#include "fuzz_kit.h"
#include "gtextwindow.h"
#include "printtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = fuzzkit::OpenScreen();
  (void)started;

  // fmemopen refuses an empty buffer; an empty file is a one-byte buffer read
  // from its end.
  static const char empty = 0;
  std::FILE* f = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(const_cast<char*>(&empty), 1, "rb");
  if (f == nullptr) return 0;
  if (size == 0) std::fseek(f, 0, SEEK_END);
  char* text = ReadStoredText(f);
  std::fclose(f);
  if (text == nullptr) std::abort();   // a readable stream always gives a text
  if (std::strlen(text) > kMaxStoredText) std::abort();

  GSAttr window{20, 20, 620, 460, 9, 0};
  PrintText(text, &window, 0);
  GSAttr tiny{100, 100, 140, 125, 9, 0};
  PrintText(text, &tiny, 0);
  delete[] text;
  return 0;
}
