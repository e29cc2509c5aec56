// SPDX-License-Identifier: GPL-2.0-or-later
// The headless machine, for tests: no window, no device, nothing sleeps.
// The clock moves only by charges. Tests script input, run a program or a
// widget in-process, and read back the screen, the colour table, the text
// screen, the program's standard output, the port trace and the audio.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform::headless {

// A fresh machine with the headless backend: text mode 80x25 cleared, graphics
// framebuffer black, the standard colour table, empty keyboard buffer, mouse
// at (0, 0) with no button held, clock at 0, port trace off and empty,
// standard output empty, no scripted input, no poll hook, no idle limit, the
// sound chip restarted on the bus, dos::time counting from 0. Missing fonts
// end the process with the message on stderr and exit status 1.
void reset();

// Scripted input. Events apply in the order given, one event per polling
// point: an event with at_ns == 0 at the next polling point, one with a time
// at the first polling point at or after that machine time.
void mouse_to(int x, int y, uint64_t at_ns = 0);
void mouse_button(int button, bool down, uint64_t at_ns = 0);    // 0 left, 1 right
void key(uint8_t ascii, uint8_t scan = 0, uint64_t at_ns = 0);   // extended: ascii 0 and the scan code
void text(std::string_view utf8, uint64_t at_ns = 0);            // one key event per character
void close_window(uint64_t at_ns = 0);
// From now on initgraph fails as with no screen to show graphics on
// (until the next reset).
void refuse_graphics(bool refuse = true);
// Several polls with no event, e.g. to let the pointer settle.
void idle(int polls = 1);
std::size_t pending_events();

// Called at every polling point, after any due event was applied. A test may
// look at the state, queue more input, or replace or clear the hook from here;
// polls made from inside the hook apply events but do not run it again.
void on_poll(std::function<void()> hook);

// Once the clock passes limit_ns with no scripted input left, the window is
// closed, so that a program that waits for more input ends. 0 = no limit.
void set_idle_limit(uint64_t limit_ns);

// The screen as the program left it.
uint8_t pixel(int x, int y);                       // 0..15, whole-screen coordinates
std::array<uint8_t, 3> palette_entry(int index);   // 6-bit R, G, B
bool graphics_active();
char text_char(int column, int row);   // 0-based cell; CP866 byte
uint8_t text_attr(int column, int row);
int cursor_type();
// Everything written through dos::printf, as CP866 bytes.
const std::string& stdout_text();

// The texts drawn with outtextxy while recording is on (off at start;
// turning it on clears the list): the box each one takes on the screen, in
// whole-screen pixels, and its CP866 bytes. For the layout tests.
using DrawnText = platform::DrawnText;
void record_texts(bool on);
const std::vector<DrawnText>& drawn_texts();

// The port trace.
using PortAccess = platform::PortAccess;
void trace_ports(bool on);
const std::vector<PortAccess>& port_trace();
void clear_port_trace();

// ---- Whole runs, for tests and benchmarks ------------------------------
struct RunOptions {
  std::string record_path;                      // record the sound into this WAV file
  uint64_t idle_limit_ns = 10'000'000'000ULL;   // see set_idle_limit; 0 = none
  std::function<void()> script;                 // queues input and hooks, after the reset
};
// A fresh machine (reset), the sound recorded when asked, the script, then
// program to its end through platform::run_program: the program's exit code,
// 1 when the recording stopped early. A recording that cannot be created
// gives its message on stderr and 1, and the program does not run.
int run(int (*program)(), const RunOptions& options = {});

}   // namespace platform::headless
