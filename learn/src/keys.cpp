// SPDX-License-Identifier: GPL-2.0-or-later
#include "learn/keys.h"

#include <cstring>

namespace learn {
namespace {

// Note k's key in the Latin layout, then the Russian one (CP866, upper case).
constexpr char kLatin[] = "ZSXDCVGBHNJM";
// Я Ы Ч В С М П И Р Т О Ь
constexpr unsigned char kRussian[12] = {0x9F, 0x9B, 0x97, 0x82, 0x91, 0x8C, 0x8F, 0x88, 0x90, 0x92, 0x8E, 0x9C};

// CP866 lower case to upper: а..п are 0xA0..0xAF, р..я 0xE0..0xEF.
int Upper(int b) {
  if (b >= 'a' && b <= 'z') return b - 'a' + 'A';
  if (b >= 0xA0 && b <= 0xAF) return b - 0xA0 + 0x80;
  if (b >= 0xE0 && b <= 0xEF) return b - 0xE0 + 0x90;
  return b;
}

}   // namespace

KeyMeaning MeaningOfKey(int byte, int scan) {
  constexpr int kScanLeft = 0x4B, kScanRight = 0x4D;
  if (byte == 0) {
    if (scan == kScanLeft) return {KeyMeaning::Back, -1};
    if (scan == kScanRight) return {KeyMeaning::Forward, -1};
    return {};
  }
  if (byte == ' ') return {KeyMeaning::NoAnswer, -1};
  const int u = Upper(byte & 0xFF);
  for (int k = 0; k < 12; ++k)
    if (u == kLatin[k] || u == kRussian[k]) return {KeyMeaning::Note, k};
  return {};
}

}   // namespace learn
