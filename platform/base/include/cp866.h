// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 866 (DOS Cyrillic), the program's 8-bit character set.
//
// Source files keep their texts readable in UTF-8; the literal suffix _cp866
// turns such a text into CP866 bytes at compile time, with static storage, so
// widgets may keep the pointer for as long as they live:
//
//     new GButton(PlayS, "Прослушать"_cp866);
//
// The table also serves the platform at run time (host text input to CP866,
// program output to UTF-8).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code points of CP866 bytes 0x80..0xFF.
// clang-format off
inline constexpr std::array<char32_t, 128> kUpperHalf = {
    // 0x80..0x9F: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0..0xAF: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

// CP866 byte for a code point; '?' where the code page has none.
constexpr unsigned char from_unicode(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
    if (kUpperHalf[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

constexpr char32_t to_unicode(unsigned char b) { return b < 0x80 ? char32_t(b) : kUpperHalf[b - 0x80]; }

// Decodes one UTF-8 sequence at s[i], advancing i; malformed bytes give U+FFFD.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// UTF-8 text to CP866 bytes.
inline std::string from_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) out += static_cast<char>(from_unicode(decode_utf8(s, i)));
  return out;
}

// CP866 bytes to UTF-8 text.
inline std::string to_utf8(std::string_view s) {
  std::string out;
  for (char c : s) {
    const char32_t cp = to_unicode(static_cast<unsigned char>(c));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

namespace detail {
template <std::size_t N>
struct Utf8Text {
  char s[N]{};
  consteval Utf8Text(const char (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
  }
  consteval std::size_t encoded_length() const {
    std::size_t n = 0;
    std::string_view v(s, N - 1);
    for (std::size_t i = 0; i < v.size();) {
      decode_utf8(v, i);
      ++n;
    }
    return n;
  }
};

template <Utf8Text T>
consteval auto encode() {
  std::array<char, T.encoded_length() + 1> out{};
  std::string_view v(T.s, sizeof(T.s) - 1);
  std::size_t n = 0;
  for (std::size_t i = 0; i < v.size();) out[n++] = static_cast<char>(from_unicode(decode_utf8(v, i)));
  out[n] = 0;
  return out;
}

template <Utf8Text T>
inline constexpr auto kEncoded = encode<T>();
}   // namespace detail

}   // namespace cp866

// "Ноты"_cp866: the CP866 bytes of a UTF-8 literal, zero-terminated, static storage.
template <cp866::detail::Utf8Text T>
constexpr const char* operator""_cp866() {
  return cp866::detail::kEncoded<T>.data();
}
