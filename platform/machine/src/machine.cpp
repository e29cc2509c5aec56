// SPDX-License-Identifier: GPL-2.0-or-later
// The machine: its clock, the screen state that backends present, host input
// and the backend in use.
#include <algorithm>
#include <atomic>
#include <ctime>
#include <iostream>
#include <vector>

#include "machine_state.h"
#include "cp866.h"
#include "fonts.h"

namespace platform {
namespace {

// Keeps the emulated PC's state and moves it forward at polling points. Time is virtual: charge_ns
// adds to the clock and tells the backend, which is then polled and can report input through the
// host functions. Those only store keys, mouse state or a close request for the program to pick up
// later. The clock and the screen generation sit outside Machine, so reset_machine zeroes the
// clock separately, while the generation keeps counting.
std::atomic<uint64_t> g_now{0};
std::atomic<uint64_t> g_generation{0};

class NullBackend final : public Backend {};
NullBackend g_null_backend;
Backend* g_backend = &g_null_backend;

// The list is built on first use, so on_reset also works from static initialisers, whatever order
// they run in.
std::vector<ResetHandler>& reset_handlers() {
  static std::vector<ResetHandler> handlers;
  return handlers;
}

}   // namespace

namespace detail {

Machine& machine() {
  static Machine m;
  return m;
}

void touch_screen() { g_generation.fetch_add(1, std::memory_order_relaxed); }

void polling_point(uint64_t ns, bool mouse_call) {
  Machine& m = machine();
  if (!mouse_call) m.polling_buttons = false;
  charge_ns(ns);
  backend().poll();
  if (m.close_requested && !m.close_delivered) {
    // Set before the throw, so polling points reached while the program unwinds do not throw a
    // second time.
    m.close_delivered = true;
    throw WindowClosed{};
  }
}

const uint8_t* graphics_glyph(uint8_t ch) { return fonts::kGraphics8x8 + ch * 8; }

void reset_text_mode() {
  Machine& m = machine();
  // "Press any to continue" and the credit lines after it are on different
  // screens: on the terminal they go on different lines too.
  platform::end_terminal_line();
  m.cells.fill(TextCell{});
  m.cursor_col = m.cursor_row = 0;
  m.cursor_type = 2;
  m.graphics = false;
  touch_screen();
}

}   // namespace detail

void end_terminal_line() {
  detail::Machine& m = detail::machine();
  if (!m.terminal_line_open) return;
  backend().stdout_write("\n");
  m.terminal_line_open = false;
}

void reset_machine() {
  detail::Machine& m = detail::machine();
  static const detail::Machine fresh;   // static: the machine is too big for the stack
  // This also clears terminal_line_open, so reset_text_mode below writes no line end to the
  // terminal.
  m = fresh;
  m.time_base = static_cast<int64_t>(std::time(nullptr));
  detail::reset_text_mode();
  detail::reset_graphics_state();
  g_now.store(0);
  detail::reset_dac();
  for (ResetHandler h : reset_handlers()) h();
}

void on_reset(ResetHandler handler) {
  std::vector<ResetHandler>& handlers = reset_handlers();
  if (handler && std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

uint64_t now_ns() { return g_now.load(std::memory_order_acquire); }

void charge_ns(uint64_t ns) {
  // fetch_add returns the old value, so ns is added again to get the new time: 50 charged at 100
  // reports 150.
  const uint64_t t = g_now.fetch_add(ns, std::memory_order_acq_rel) + ns;
  backend().time_advanced(t);
}

void advance_to_ns(uint64_t t) {
  uint64_t cur = g_now.load(std::memory_order_acquire);
  // A failed exchange reloads cur, so the loop also ends once another thread has passed t. The
  // clock never goes back: at 500, a call with 300 changes nothing.
  while (cur < t && !g_now.compare_exchange_weak(cur, t, std::memory_order_acq_rel)) {}
}

bool graphics_active() { return detail::machine().graphics; }
const uint8_t* framebuffer() { return detail::machine().framebuffer.data(); }
const uint8_t* palette() { return detail::machine().palette.data(); }
const TextCell* text_cells() { return detail::machine().cells.data(); }
int text_cursor_column() { return detail::machine().cursor_col; }
int text_cursor_row() { return detail::machine().cursor_row; }
int text_cursor_type() { return detail::machine().cursor_type; }
uint64_t screen_generation() { return g_generation.load(std::memory_order_relaxed); }

const uint8_t* text_glyph(uint8_t ch) { return fonts::kText8x16 + ch * 16; }

void host_mouse_position(int x, int y) {
  detail::Machine& m = detail::machine();
  m.mouse_x = x;
  m.mouse_y = y;
}

void host_mouse_button(int button, bool down) {
  if (button < 0 || button > 2) return;
  detail::Machine& m = detail::machine();
  const uint16_t bit = uint16_t(1u << button);
  // A button with a deferred release is still set in buttons but already up for the host.
  // Comparing with the host's view keeps repeated reports of one state from counting as new
  // events.
  const bool host_held = (m.buttons & ~m.deferred_releases) & bit;
  if (down != host_held) {
    auto& events = down ? m.presses[size_t(button)] : m.releases[size_t(button)];
    ++events.count;
    events.x = m.mouse_x;
    events.y = m.mouse_y;
  }
  if (down) {
    m.buttons = uint16_t(m.buttons | bit);
    if (m.polling_buttons) m.unseen_presses = uint16_t(m.unseen_presses | bit);
    m.deferred_releases = uint16_t(m.deferred_releases & ~bit);
  } else if (m.unseen_presses & bit) {
    // A left tap between two polls leaves buttons and deferred_releases both at 1; function 3
    // reports the press, then clears both.
    m.deferred_releases = uint16_t(m.deferred_releases | bit);
  } else {
    m.buttons = uint16_t(m.buttons & ~bit);
  }
}

void host_key(uint8_t ascii, uint8_t scan) {
  detail::Machine& m = detail::machine();
  if (m.key_count == detail::kKeyBufferSize) return;   // the BIOS beeps and drops it
  // The next free slot, wrapping round: head 13 with 4 keys waiting gives 17 % 15 = 2.
  m.keys[(m.key_head + m.key_count) % detail::kKeyBufferSize] = {ascii, scan};
  ++m.key_count;
}

void host_text(std::string_view utf8) {
  for (char c : cp866::from_utf8(utf8)) host_key(static_cast<uint8_t>(c), 0);
}

void host_close() { detail::machine().close_requested = true; }

int driver_mouse_x() { return detail::machine().mouse_x; }
int driver_mouse_y() { return detail::machine().mouse_y; }

void Backend::stdout_write(std::string_view utf8) {
  std::cout << utf8;
  std::cout.flush();
}

Backend& backend() { return *g_backend; }
// The backend is not owned and must outlive its use; null goes back to the do-nothing one.
void set_backend(Backend* b) { g_backend = b ? b : &g_null_backend; }

}   // namespace platform
