// SPDX-License-Identifier: GPL-2.0-or-later
// gettext catalogs made in memory, for tests of what a catalog changes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// A .mo file of these messages (msgid, translation), in either byte order;
// the header entry with the charset is added.
std::vector<uint8_t> MoFile(std::vector<std::pair<std::string, std::string>> messages, bool big_endian = false,
                             const std::string& charset = "UTF-8");

}   // namespace testkit
