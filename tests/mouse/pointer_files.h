// SPDX-License-Identifier: GPL-2.0-or-later
// Pointer files for the tests, written into the test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

// One pointer image as a record of the pointer file holds it: its size, the
// hot spot, the colour shown as see-through, and the pixels row by row.
struct PointerImage {
  int16_t width, height, seg_x, seg_y, hide_pixel;
  std::vector<uint8_t> pixels;
};

inline void AppendLE16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(uint8_t(uint16_t(v) & 0xFF));
  out.push_back(uint8_t(uint16_t(v) >> 8));
}

inline std::vector<uint8_t> EncodePointerFile(const std::vector<PointerImage>& records) {
  std::vector<uint8_t> out;
  for (const PointerImage& r : records) {
    AppendLE16(out, r.width);
    AppendLE16(out, r.height);
    AppendLE16(out, r.seg_x);
    AppendLE16(out, r.seg_y);
    AppendLE16(out, r.hide_pixel);
    out.insert(out.end(), r.pixels.begin(), r.pixels.end());
  }
  return out;
}

// Writes the bytes to a scratch file named after the running test; returns its path.
inline std::string WriteTestFile(const std::vector<uint8_t>& bytes, const std::string& tag = "") {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  return testkit::TempFile(std::string(t->test_suite_name()) + "_" + t->name() + tag + ".dat",
                            std::string(bytes.begin(), bytes.end()));
}

// A record with every pixel given row by row.
inline PointerImage Record(int16_t w, int16_t h, int16_t sx, int16_t sy, std::vector<uint8_t> px,
                                int16_t hide = 0) {
  return {w, h, sx, sy, hide, std::move(px)};
}

// A record whose pixels are all `color`.
inline PointerImage Solid(int16_t w, int16_t h, int16_t sx, int16_t sy, uint8_t color) {
  return {w, h, sx, sy, 0, std::vector<uint8_t>(size_t(w) * size_t(h), color)};
}
