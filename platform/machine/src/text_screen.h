// SPDX-License-Identifier: GPL-2.0-or-later
// Writing into the text screen, shared by the console and standard output.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::detail {

// One byte at the cursor. With an attribute (the console), '\n' moves down a
// row; without one (BIOS teletype), the cell keeps its attribute and '\n'
// also returns to column 1 and '\t' goes on to the next multiple of 8.
// '\r' returns, '\b' steps back, '\a' is silent; the last column wraps and
// the bottom row scrolls.
void text_put(uint8_t ch, std::optional<uint8_t> attr);

// vsnprintf into a string of any length.
std::string vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}   // namespace platform::detail
