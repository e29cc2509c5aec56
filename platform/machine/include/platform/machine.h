// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC as its backends see it: the machine clock, the screen state
// to present, and the entry points through which host input reaches the
// mouse driver and the keyboard buffer. Only the platform and its backends
// include this header; the program uses the DOS-style calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A fresh machine: 80x25 text mode cleared, standard colour table, empty
// input, clock at 0. The devices stay on the bus; each device registered
// with on_reset starts again from the new clock (a sound that was started
// does), so a device may be started before or after. Leaves the backend alone.
void reset_machine();

// A device that must start again with the machine registers here: reset_machine
// calls each handler once the machine is fresh, in the order registered. The
// same handler registered again is kept once.
using ResetHandler = void (*)();
void on_reset(ResetHandler handler);

// The window was closed. Thrown once, at the program's next polling point
// (mouse driver, keyboard, delay) after the close, so that the program can
// run its own shut-down from wherever it waits; later polls do not throw.
struct WindowClosed {};

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

// Machine-time costs of the platform services (nanoseconds).
inline constexpr uint64_t kPortAccessNs = 600;      // one ISA bus cycle
inline constexpr uint64_t kDriverCallNs = 25'000;   // a mouse-driver or keyboard-BIOS call

// ---- The machine clock -------------------------------------------------
// All time the program sees. It moves only by charges; the live backend waits
// while it runs more than a few milliseconds ahead of the audio device (or,
// without one, of the wall clock), and never moves it to meet either.
uint64_t now_ns();
void charge_ns(uint64_t ns);
// Moves the clock forward to t if it is behind.
void advance_to_ns(uint64_t t);

// ---- What a backend presents --------------------------------------------
struct TextCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

bool graphics_active();         // graphics mode, else 80x25 text
const uint8_t* framebuffer();   // kScreenWidth*kScreenHeight colour numbers 0..15
const uint8_t* palette();       // 256 entries of 6-bit R, G, B
const TextCell* text_cells();   // kTextColumns*kTextRows, row by row
int text_cursor_column();       // 0-based
int text_cursor_row();
int text_cursor_type();   // 0 hidden, 1 solid, 2 normal underline
// Counts every change of what is on the screen (pixels, colour table, text,
// mode); a backend presents when it differs from the last one it showed.
uint64_t screen_generation();
// The text-mode font: 16 rows of one glyph, most significant bit leftmost.
const uint8_t* text_glyph(uint8_t ch);

// ---- Host input ---------------------------------------------------------
// Absolute host pointer position in screen pixels; the driver turns the
// difference into motion counts for function 0x0B.
void host_mouse_position(int x, int y);
void host_mouse_button(int button, bool down);   // 0 left, 1 right, 2 middle
// One key into the 15-key BIOS buffer (dropped when full): a character as a
// CP866 byte with scan 0, or an extended key as ascii 0 with its scan code.
void host_key(uint8_t ascii, uint8_t scan);
// Typed text in UTF-8, each character as its CP866 byte.
void host_text(std::string_view utf8);
// The window was closed: the program's next wait or poll ends it.
void host_close();

// Ends the terminal's line if the program's standard output left one open
// (the terminal only; the text screen is unchanged), so that what comes next
// on the terminal starts on a line of its own.
void end_terminal_line();

// Where the driver's pointer is (for a backend that warps the host pointer).
int driver_mouse_x();
int driver_mouse_y();

// One port access as the machine's trace keeps it (see headless::trace_ports).
struct PortAccess {
  uint16_t port;
  uint8_t value;
  bool write;
  uint64_t t_ns;
};

// One text drawn with outtextxy, as the machine keeps it while asked (see
// headless::record_texts): the box it takes on the screen, in whole-screen
// pixels, inclusive, and its CP866 bytes.
struct DrawnText {
  int x, y, x1, y1;
  std::string text;
};

// ---- Backends -----------------------------------------------------------
class Backend {
 public:
  virtual ~Backend() = default;
  // A polling point: the program called the mouse driver, polled or read the
  // keyboard, or is inside delay. Take host input; present if the screen changed.
  virtual void poll() {}
  // The machine clock was charged; a live backend sleeps while it is ahead.
  virtual void time_advanced(uint64_t /*now_ns*/) {}
  // The program moved the driver position (function 4).
  virtual void mouse_warped(int /*x*/, int /*y*/) {}
  // Text the program wrote to standard output, already UTF-8.
  virtual void stdout_write(std::string_view utf8);
  // The program sets the graphics mode (initgraph): false when the backend
  // has nothing to show it on, and the mode set fails.
  virtual bool graphics_available() { return true; }
};

// The backend in use; never null (a headless do-nothing one by default). Not owned.
Backend& backend();
void set_backend(Backend* b);

}   // namespace platform
