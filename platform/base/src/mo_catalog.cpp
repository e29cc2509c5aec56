// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/mo_catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Reads a gettext message catalog into a lookup table of translations. load gathers a file's bytes
// and hands them to parse, which works out the byte order, checks the header and both string
// tables, and fills messages_ through a Reader that bounds-checks what it fetches. Damaged input
// ends in nullopt with the reason in error, while a single unusable translation is merely left
// out, so that find returns null for it.
constexpr uint32_t kMagic = 0x950412de;

struct Reader {
  const uint8_t* bytes;
  std::size_t size;
  bool swapped;

  // The 32-bit word at `at`, or nothing past the end.
  std::optional<uint32_t> word(std::size_t at) const {
    // Comparing size - at, not at + 4, cannot wrap for a huge offset.
    if (at > size || size - at < 4) return std::nullopt;
    const uint8_t* p = bytes + at;
    return swapped ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // String i of the table at `table`: its bytes up to its length.
  std::optional<std::string_view> string(uint32_t table, uint32_t i) const {
    // A table entry is 8 bytes: the length, then the offset of the text.
    const std::size_t entry = std::size_t(table) + std::size_t(i) * 8;
    const auto length = word(entry), offset = word(entry + 4);
    // The offset is checked first so that the subtraction cannot go below zero. With size 100 and
    // offset 90, length 10 passes and 11 is refused.
    if (!length || !offset || *offset > size || size - *offset < *length) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes) + *offset, *length);
  }
};

// The first of the NUL-separated forms.
std::string_view first_form(std::string_view s) { return s.substr(0, s.find('\0')); }

// The header's charset, lower-cased; "" when it names none.
std::string header_charset(std::string_view header) {
  const std::size_t at = header.find("charset=");
  if (at == std::string_view::npos) return "";
  std::string charset;
  // The value starts 8 characters on, past "charset=", so "charset=UTF-8\n" gives "utf-8".
  for (std::size_t i = at + 8; i < header.size() && header[i] != '\n' && header[i] != ' ' && header[i] != ';'; ++i)
    charset += static_cast<char>(header[i] >= 'A' && header[i] <= 'Z' ? header[i] - 'A' + 'a' : header[i]);
  return charset;
}

}   // namespace

// Reduces a format to its conversion letters in order: "%d of %5.2f%%" gives "df", flags, widths
// and the literal "%%" being dropped.
std::string printf_conversions(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    ++i;
    while (i < text.size() && std::strchr("-+ #0'123456789.*hlLqjzt", text[i]) != nullptr) ++i;
    if (i >= text.size()) {
      out += '?';   // a '%' that ends the text: never equal to a whole conversion
      break;
    }
    if (text[i] != '%') out += text[i];
  }
  return out;
}

std::optional<MoCatalog> MoCatalog::parse(const uint8_t* bytes, std::size_t size, std::string& error) {
  Reader r{bytes, size, false};
  auto magic = r.word(0);
  // Bytes 95 04 12 de first read as 0xde120495; read again with swapped set they match kMagic, and
  // later words follow that order.
  if (magic && *magic != kMagic) {
    r.swapped = true;   // written on a machine of the other byte order
    if (*r.word(0) != kMagic) magic.reset();
  }
  if (!magic) {
    error = "not a gettext catalog (.mo file)";
    return std::nullopt;
  }
  const auto revision = r.word(4), count = r.word(8), originals = r.word(12), translations = r.word(16);
  if (!revision || !count || !originals || !translations) {
    error = "the catalog's header is cut short";
    return std::nullopt;
  }
  // The high half is the major revision: 0x00010001 passes as 1, 0x00020000 is refused as 2.
  if ((*revision >> 16) > 1) {
    error = "a catalog of an unknown revision " + std::to_string(*revision >> 16);
    return std::nullopt;
  }
  // Each message takes 16 bytes of tables: a count the file cannot hold is damage.
  if (*count > size / 16) {
    error = "the catalog claims " + std::to_string(*count) + " messages, more than its size allows";
    return std::nullopt;
  }
  MoCatalog c;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto id = r.string(*originals, i), text = r.string(*translations, i);
    if (!id || !text) {
      error = "message " + std::to_string(i) + " lies outside the catalog";
      return std::nullopt;
    }
    const std::string_view key = first_form(*id), translation = first_form(*text);
    // The empty id carries the catalog's header, which is checked but not stored. A header naming
    // no charset is accepted.
    if (key.empty()) {
      const std::string charset = header_charset(translation);
      if (!charset.empty() && charset != "utf-8" && charset != "ascii" && charset != "us-ascii") {
        error = "the catalog is in " + charset + ", not UTF-8";
        return std::nullopt;
      }
      continue;
    }
    if (translation.empty()) continue;
    // A key may be context, \x04, id. Only the id is compared, so a '%' in the context does not
    // count.
    const std::string_view bare_id = key.substr(key.find('\x04') == std::string_view::npos ? 0 : key.find('\x04') + 1);
    // Order matters too: "%s %d" against "%d %s" is "sd" against "ds", and the message is skipped.
    if (printf_conversions(bare_id) != printf_conversions(translation)) continue;
    // Copied, since the views point into the caller's bytes, which load frees on return.
    c.messages_.emplace(std::string(key), std::string(translation));
  }
  return c;
}

std::optional<MoCatalog> MoCatalog::load(const std::string& path, std::string& error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Checked after each chunk, so an endless file is given up at most one chunk past the limit.
    if (bytes.size() > kMaxFileSize) {
      error = path + ": too large for a catalog";
      return std::nullopt;
    }
    if (n < sizeof chunk) break;
  }
  // A short read means either the end or an error; only ferror tells them apart.
  if (std::ferror(f.get())) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  auto c = parse(bytes.data(), bytes.size(), error);
  if (!c) error = path + ": " + error;
  return c;
}

const std::string* MoCatalog::find(std::string_view msgid) const {
  const auto it = messages_.find(msgid);
  return it == messages_.end() ? nullptr : &it->second;
}

// Builds the same joined key that parse stored, context included.
const std::string* MoCatalog::find(std::string_view context, std::string_view msgid) const {
  std::string key(context);
  key += '\x04';
  key += msgid;
  return find(std::string_view(key));
}

}   // namespace platform
