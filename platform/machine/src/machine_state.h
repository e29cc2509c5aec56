// SPDX-License-Identifier: GPL-2.0-or-later
// State of the emulated PC shared by the platform's modules. One machine per
// process; everything here runs on the program's thread except the clock,
// which the audio thread reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform::detail {

inline constexpr int kKeyBufferSize = 15;

struct KeyEntry {
  uint8_t ascii;
  uint8_t scan;
};

struct Machine {
  // Screen.
  std::array<uint8_t, kScreenWidth * kScreenHeight> framebuffer{};
  std::array<uint8_t, 256 * 3> palette{};
  std::array<TextCell, kTextColumns * kTextRows> cells{};
  int cursor_col = 0, cursor_row = 0;
  int cursor_type = 2;
  uint8_t text_attr = 0x07;
  bool graphics = false;

  // BIOS keyboard buffer: a ring of kKeyBufferSize entries.
  std::array<KeyEntry, kKeyBufferSize> keys{};
  int key_head = 0, key_count = 0;
  int pending_scan = -1;   // scan code owed by getch after it returned 0

  // Mouse driver.
  int mouse_x = 0, mouse_y = 0;             // driver position = host pointer
  int mouse_read_x = 0, mouse_read_y = 0;   // position at the last 0x0B call
  uint16_t buttons = 0;
  // A press that function 3 has not reported yet stays held until it has:
  // a quick tap (press and release between two polls) still counts as a click.
  // Only while the program is in a mouse polling loop, though: a tap made
  // while it waits elsewhere (notes playing, a key wait, a field being
  // edited) was never seen on DOS, and keeping it would replay the click
  // once the program is back.
  uint16_t unseen_presses = 0;
  uint16_t deferred_releases = 0;
  // True from the first function 3 on, until a polling point that is not a
  // mouse-driver call (a delay, a keyboard poll); function 3 sets it again.
  bool polling_buttons = false;
  // Functions 5 and 6: per button, the presses (releases) since the last
  // call and the driver position at the last of them.
  struct ButtonEvents {
    uint16_t count = 0;
    int x = 0, y = 0;
  };
  std::array<ButtonEvents, 3> presses{}, releases{};

  // Window close: requested by the host, delivered once as WindowClosed.
  bool close_requested = false;
  bool close_delivered = false;

  int64_t time_base = 0;   // dos::time at machine time 0
  uint32_t rand_next = 1;

  bool tracing = false;
  std::vector<PortAccess> trace;
  bool capture_stdout = false;
  // The terminal's last line has text and no line end yet. The terminal
  // only gets what printf writes, not where gotoxy put it, so a new text
  // screen starts a new terminal line.
  bool terminal_line_open = false;
  std::string stdout_capture;
};

Machine& machine();

// Records that the screen changed (pixels, colours, text, cursor or mode).
void touch_screen();

// One polling point: charges `ns`, lets the backend poll, and delivers a
// pending window close as WindowClosed (once). mouse_call: the point is a
// mouse-driver call, which keeps the program counted as polling the buttons.
void polling_point(uint64_t ns, bool mouse_call = false);

// Graphics defaults of initgraph (colours, fill, line style, viewport, text).
void reset_graphics_state();
// The texts outtextxy drew while recording them (headless::record_texts).
bool& recording_texts();
std::vector<DrawnText>& drawn_texts();
// Sets 80x25 text mode as the video BIOS does: the screen cleared to blanks
// in attribute 0x07, the cursor at the top left in its normal shape.
void reset_text_mode();
// The 8x8 graphics glyph of a CP866 byte: 8 rows, most significant bit left.
const uint8_t* graphics_glyph(uint8_t ch);
// The VGA colour table (always on the bus) back in its power-on state.
void reset_dac();

}   // namespace platform::detail
