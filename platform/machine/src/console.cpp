// SPDX-License-Identifier: GPL-2.0-or-later
// The 80x25 text screen and the BIOS keyboard buffer.
#include <cstdarg>
#include <cstdio>

#include "console.h"
#include "machine_state.h"
#include "text_screen.h"

namespace platform::detail {

namespace {
// Keeps the 80x25 grid of text cells and its cursor, and hands out buffered keys as getch bytes.
// cprintf here and dos::printf both format with vformat and feed the result to text_put byte by
// byte, which moves the cursor and scrolls through new_line and scroll_up. The state lives in the
// shared Machine, and code that changes cells or cursor calls touch_screen. getch and kbhit go
// through polling_point before they look at the key buffer, so input taken in during the poll is
// seen at once.
void scroll_up(uint8_t attr) {
  Machine& m = machine();
  for (int i = 0; i < kTextColumns * (kTextRows - 1); ++i) m.cells[i] = m.cells[i + kTextColumns];
  for (int i = kTextColumns * (kTextRows - 1); i < kTextColumns * kTextRows; ++i) m.cells[i] = {' ', attr};
}

void new_line(uint8_t attr) {
  Machine& m = machine();
  // The column is left alone; callers that want a line to start at the left set it themselves.
  if (++m.cursor_row == kTextRows) {
    m.cursor_row = kTextRows - 1;
    scroll_up(attr);
  }
}
}   // namespace

// With an attribute (cprintf) a newline only moves down and keeps the column; without one
// (standard output) it also returns to column 0, and written cells keep their colours.
void text_put(uint8_t ch, std::optional<uint8_t> attr) {
  Machine& m = machine();
  // Lines scrolled in take the writer's attribute, or the cell's for teletype output.
  const uint8_t fill = attr ? *attr : m.cells[m.cursor_row * kTextColumns + m.cursor_col].attr;
  switch (ch) {
    case '\n':
      if (!attr) m.cursor_col = 0;
      new_line(fill);
      break;
    case '\r': m.cursor_col = 0; break;
    case '\a': break;
    case '\b':
      if (m.cursor_col > 0) --m.cursor_col;
      break;
    case '\t':
      if (!attr) {   // DOS expands tabs on standard output
        // Writes at least one space: column 8 advances to 16, and column 77 takes three and wraps
        // to 0, which ends the loop too.
        do text_put(' ', std::nullopt);
        while (m.cursor_col % 8 != 0);
        return;
      }
      [[fallthrough]];
    default: {
      TextCell& cell = m.cells[m.cursor_row * kTextColumns + m.cursor_col];
      cell.ch = ch;
      if (attr) cell.attr = *attr;
      // The wrap comes with the character in column 79, not with the next one, so filling the
      // bottom right cell scrolls immediately.
      if (++m.cursor_col == kTextColumns) {
        m.cursor_col = 0;
        new_line(fill);
      }
    }
  }
  touch_screen();
}

std::string vformat(const char* format, va_list args) {
  if (!format) return {};
  va_list copy;
  // The first vsnprintf uses up its va_list, so it gets the copy and args stays fresh for the
  // second pass, needed from 256 characters on.
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (n < int(sizeof small)) return std::string(small, n);
  std::string out(size_t(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(size_t(n));
  return out;
}

}   // namespace platform::detail

using platform::detail::machine;

void clrscr() {
  auto& m = machine();
  m.cells.fill({' ', m.text_attr});
  m.cursor_col = m.cursor_row = 0;
  platform::detail::touch_screen();
}

void _setcursortype(int cursor_type) {
  if (cursor_type < _NOCURSOR || cursor_type > _NORMALCURSOR) return;
  machine().cursor_type = cursor_type;
  platform::detail::touch_screen();
}

// The attribute's bit 7 shows as a bright background: textbackground sets it
// for colours 8..15, and textcolor's BLINK (128) sets it too.
void textcolor(int color) {
  auto& m = machine();
  m.text_attr = uint8_t((m.text_attr & 0xF0) | (color & 0x0F) | (color & 0x80));
}

void textbackground(int color) {
  auto& m = machine();
  m.text_attr = uint8_t((m.text_attr & 0x0F) | ((color & 0x0F) << 4));
}

void gotoxy(int x, int y) {
  if (x < 1 || x > platform::kTextColumns || y < 1 || y > platform::kTextRows) return;
  auto& m = machine();
  m.cursor_col = x - 1;
  m.cursor_row = y - 1;
  platform::detail::touch_screen();
}

int cprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string s = platform::detail::vformat(format, args);
  va_end(args);
  for (char c : s) platform::detail::text_put(uint8_t(c), machine().text_attr);
  return int(s.size());
}

namespace {
// A key from the buffer, or -1.
int take_key() {
  auto& m = machine();
  if (m.key_count == 0) return -1;
  const platform::detail::KeyEntry e = m.keys[m.key_head];
  m.key_head = (m.key_head + 1) % platform::detail::kKeyBufferSize;
  --m.key_count;
  // Kept for the next getch: the up arrow reads as 0, then 0x48.
  if (e.ascii == 0) m.pending_scan = e.scan;
  return e.ascii;
}
}   // namespace

int getch() {
  auto& m = machine();
  if (m.pending_scan >= 0) {
    const int scan = m.pending_scan;
    m.pending_scan = -1;
    return scan;
  }
  for (;;) {
    platform::detail::polling_point(platform::kDriverCallNs);
    const int key = take_key();
    if (key >= 0) return key;
    // Reached only with the buffer empty, so keys typed before the close are still delivered
    // first.
    if (m.close_delivered) return 27;   // the window is gone: read as Escape
  }
}

int kbhit() {
  platform::detail::polling_point(platform::kDriverCallNs);
  const auto& m = machine();
  return m.pending_scan >= 0 || m.key_count > 0 || m.close_delivered;
}
