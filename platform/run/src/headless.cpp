// SPDX-License-Identifier: GPL-2.0-or-later
// The headless backend: scripted input applied at polling points, nothing
// shown, nothing slept.
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "cp866.h"
#include "machine_state.h"
#include "platform/program.h"
#include "platform/sound.h"

namespace platform::headless {
namespace {

struct Event {
  enum Kind { MouseTo, Button, Key, Close, Idle } kind;
  uint64_t at_ns;
  int a = 0, b = 0;
};

class HeadlessBackend final : public Backend {
 public:
  void poll() override;
  void stdout_write(std::string_view) override {}   // captured by the machine instead
  bool graphics_available() override { return !no_graphics; }

  std::deque<Event> events;
  std::function<void()> hook;
  uint64_t idle_limit = 0;
  bool no_graphics = false;
  bool in_hook = false;
  bool hook_replaced = false;   // on_poll was called while the hook ran
};

HeadlessBackend g_backend;

void push(Event e) { g_backend.events.push_back(e); }

void HeadlessBackend::poll() {
  if (!events.empty() && events.front().at_ns <= now_ns()) {
    const Event e = events.front();
    events.pop_front();
    switch (e.kind) {
      case Event::MouseTo: host_mouse_position(e.a, e.b); break;
      case Event::Button: host_mouse_button(e.a, e.b != 0); break;
      case Event::Key: host_key(uint8_t(e.a), uint8_t(e.b)); break;
      case Event::Close: host_close(); break;
      case Event::Idle: break;
    }
  }
  // The hook may itself poll (kbhit, int33); those polls do not run it again.
  // It runs from a local so that it may replace or clear itself.
  if (hook && !in_hook) {
    std::function<void()> running = std::move(hook);
    hook = nullptr;
    hook_replaced = false;
    in_hook = true;
    struct Restore {
      HeadlessBackend& b;
      std::function<void()>& f;
      ~Restore() {
        b.in_hook = false;
        if (!b.hook_replaced) b.hook = std::move(f);
      }
    } restore{*this, running};
    running();
  }
  if (idle_limit != 0 && events.empty() && now_ns() > idle_limit) host_close();
}

// A test machine that cannot start is no use to any test after it.
[[noreturn]] void fatal(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  std::exit(1);
}

}   // namespace

void reset() {
  sound::stop();   // the last run's sound, if any, goes with it
  reset_machine();
  g_backend.events.clear();
  g_backend.hook = nullptr;
  g_backend.hook_replaced = true;
  g_backend.idle_limit = 0;
  g_backend.no_graphics = false;
  set_backend(&g_backend);
  auto& m = detail::machine();
  m.time_base = 0;   // dos::time counts from the epoch: runs repeat exactly
  m.capture_stdout = true;
  std::string error;
  if (!sound::start(sound::Config{}, error)) fatal(error);
}

void mouse_to(int x, int y, uint64_t at_ns) { push({Event::MouseTo, at_ns, x, y}); }
void mouse_button(int button, bool down, uint64_t at_ns) { push({Event::Button, at_ns, button, down}); }
void key(uint8_t ascii, uint8_t scan, uint64_t at_ns) { push({Event::Key, at_ns, ascii, scan}); }

void text(std::string_view utf8, uint64_t at_ns) {
  for (char c : cp866::from_utf8(utf8)) push({Event::Key, at_ns, uint8_t(c), 0});
}

void close_window(uint64_t at_ns) { push({Event::Close, at_ns}); }

void refuse_graphics(bool refuse) { g_backend.no_graphics = refuse; }

void idle(int polls) {
  for (int i = 0; i < polls; ++i) push({Event::Idle, 0});
}

std::size_t pending_events() { return g_backend.events.size(); }
void on_poll(std::function<void()> hook) {
  g_backend.hook = std::move(hook);
  g_backend.hook_replaced = true;
}
void set_idle_limit(uint64_t limit_ns) { g_backend.idle_limit = limit_ns; }

uint8_t pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return framebuffer()[y * kScreenWidth + x];
}

std::array<uint8_t, 3> palette_entry(int index) {
  const uint8_t* e = palette() + (index & 255) * 3;
  return {e[0], e[1], e[2]};
}

bool graphics_active() { return platform::graphics_active(); }

char text_char(int column, int row) {
  if (column < 0 || row < 0 || column >= kTextColumns || row >= kTextRows) return 0;
  return char(text_cells()[row * kTextColumns + column].ch);
}

uint8_t text_attr(int column, int row) {
  if (column < 0 || row < 0 || column >= kTextColumns || row >= kTextRows) return 0;
  return text_cells()[row * kTextColumns + column].attr;
}

int cursor_type() { return text_cursor_type(); }

int run(int (*program)(), const RunOptions& options) {
  reset();
  set_idle_limit(options.idle_limit_ns);
  if (!options.record_path.empty()) {
    std::string error;
    sound::stop();   // the reset started a chip that does not record
    if (!sound::start(sound::Config{false, options.record_path}, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  if (options.script) options.script();
  return run_program(program);
}
const std::string& stdout_text() { return detail::machine().stdout_capture; }

void trace_ports(bool on) { detail::machine().tracing = on; }
const std::vector<PortAccess>& port_trace() { return detail::machine().trace; }
void clear_port_trace() { detail::machine().trace.clear(); }

}   // namespace platform::headless

namespace platform::headless {

void record_texts(bool on) {
  detail::recording_texts() = on;
  detail::drawn_texts().clear();
}

const std::vector<DrawnText>& drawn_texts() { return detail::drawn_texts(); }

}   // namespace platform::headless
