// SPDX-License-Identifier: GPL-2.0-or-later
// A compiled gettext catalog (.mo) read into memory: its messages by msgid
// (with "CONTEXT\x04MSGID" for a message with a context), in UTF-8. Only the
// first plural form of a message is kept; the program has no plurals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class MoCatalog {
 public:
  // The catalog in `bytes`, or nothing with `error` saying why: not a .mo
  // file, a table or text outside the file, a charset other than UTF-8.
  static std::optional<MoCatalog> parse(const uint8_t* bytes, std::size_t size, std::string& error);
  // The file at `path`; files above kMaxFileSize are refused.
  static std::optional<MoCatalog> load(const std::string& path, std::string& error);
  static constexpr std::size_t kMaxFileSize = 16u << 20;

  // The translation of msgid, or nullptr when the catalog has none (an empty
  // translation counts as none). A translation whose printf conversions
  // differ from its msgid's is dropped at load, so that a format may be
  // passed to printf whichever text it is.
  const std::string* find(std::string_view msgid) const;
  const std::string* find(std::string_view context, std::string_view msgid) const;
  std::size_t size() const { return messages_.size(); }
  const std::map<std::string, std::string, std::less<>>& messages() const { return messages_; }

 private:
  std::map<std::string, std::string, std::less<>> messages_;
};

// The printf conversions of a text in order ("%d%s" -> "ds"), "%%" left out;
// empty for a text without any.
std::string printf_conversions(std::string_view text);

}   // namespace platform
