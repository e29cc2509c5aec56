// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/mo_file.h"

#include <algorithm>

namespace testkit {

// Builds a gettext message catalogue in memory: a 28-byte header, a table of originals, one of
// translations, then the texts, each ended by a zero byte. The entry with the empty original
// carries the charset and is added here, so callers leave it out.
std::vector<uint8_t> MoFile(std::vector<std::pair<std::string, std::string>> messages, bool big_endian,
                             const std::string& charset) {
  std::string header = "Content-Type: text/plain; charset=";
  header.append(charset).append("\n");
  messages.emplace_back(std::string(), std::move(header));
  // Readers may look originals up by binary search, so they must be in order; both tables then
  // follow this order.
  std::sort(messages.begin(), messages.end());
  const uint32_t n = uint32_t(messages.size());
  // Each table entry is a length and an offset, 8 bytes: two messages put translations at 44 and
  // the texts at 60.
  const uint32_t originals = 28, translations = originals + 8 * n;
  uint32_t text = translations + 8 * n;
  std::vector<uint8_t> out(text);
  auto put = [&out, big_endian](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (big_endian ? 24 - 8 * i : 8 * i));
  };
  put(0, 0x950412de);
  put(4, 0);
  put(8, n);
  put(12, originals);
  put(16, translations);
  put(20, 0);
  put(24, 0);
  auto add = [&](std::size_t entry, const std::string& s) {
    put(entry, uint32_t(s.size()));
    put(entry + 4, text);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    text += uint32_t(s.size()) + 1;
  };
  for (uint32_t i = 0; i < n; ++i) add(originals + 8 * i, messages[i].first);
  for (uint32_t i = 0; i < n; ++i) add(translations + 8 * i, messages[i].second);
  return out;
}

}   // namespace testkit
