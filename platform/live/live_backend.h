// SPDX-License-Identifier: GPL-2.0-or-later
// The live backend: the machine's screen in an SDL2 window, host mouse and
// keyboard into the driver and the BIOS buffer, and the machine clock paced
// by the audio device.
//
// Pacing: the program may run a few milliseconds ahead of what the audio
// device has played (of the wall clock, when there is no device); beyond
// that, time_advanced waits, pumping window events every millisecond, or,
// waiting on the device where the host wakes the wait for input (X11), as
// they come.
// The machine clock moves only by the program's own charges, so every wait
// lasts its length in machine time. A busy-polling program thus runs at the
// speed of the machine it was made for instead of taking a whole core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clock_pacer.h"
#include "frame_pacer.h"
#include "mouse_queue.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "window_scale.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace platform::live {

class LiveBackend final : public Backend {
 public:
  LiveBackend() = default;
  ~LiveBackend() override;
  LiveBackend(const LiveBackend&) = delete;
  LiveBackend& operator=(const LiveBackend&) = delete;

  // Opens the window and starts the wall clock at the machine's time 0.
  // false with a one-line message when there is no display.
  bool open(const Options& options, std::string& error);
  void close();

  // Without an audio device the machine may run this far ahead of the wall clock.
  static constexpr uint64_t kWallLeadNs = 2'000'000;
  // Without a device, the shortest wait for the wall clock.
  static constexpr uint64_t kWallSliceNs = 2'000'000;

  void poll() override;
  void time_advanced(uint64_t now_ns) override;
  void mouse_warped(int x, int y) override;
  bool graphics_available() override;

  // The host clock the backend reads and sleeps on (tests give their own).
  // Call before open.
  void set_host_clock(HostClock* clock) { host_ = clock ? clock : &system_clock(); }

  int scale() const { return placement_.scale; }
  // The window fills its display (Alt+Enter, F11, or Options::fullscreen).
  bool fullscreen() const;
  // The SDL window, for tests that act on it as a window manager would.
  SDL_Window* sdl_window() const { return window_; }
  // Where the screen sits in the window, and how window pixels map to it.
  const Placement& placement() const { return placement_; }
  uint64_t refresh_interval_ns() const { return pacer_.interval(); }
  // Wall time since open, in nanoseconds.
  uint64_t wall_ns() const;
  // Wall time at which the last host pointer motion was taken from SDL.
  uint64_t last_motion_ns() const { return last_motion_ns_; }
  // The window's title as shown now.
  std::string title() const;
  // SDL's video driver and renderer, e.g. "x11, opengl".
  std::string describe() const;

  // Called right after each frame reached the window, with the picture it
  // shows (640x480, 0x00RRGGBB) and the wall time it was started at (the
  // time the pacing counts from). For tests and measurements.
  std::function<void(const uint32_t* picture, uint64_t wall_ns)> on_frame_shown;

 private:
  SDL_Window* create_window(const Options& options);
  bool make_picture_target();
  void device_reset();
  bool window_key(const SDL_KeyboardEvent& key);
  void toggle_fullscreen();
  void pump(uint64_t wall);
  void handle(const SDL_Event& e);
  void present_if_due(uint64_t wall);
  void present(uint64_t wall);
  void update_output();
  void window_closed();
  uint64_t run_limit(uint64_t now, uint64_t wall);
  void wait_for_output(uint64_t now);
  void update_title();
  void mouse_event(const SDL_Event& e);
  void release_buttons_let_go_outside();
  void deliver_mouse();
  void keep_pointer_in_picture();
  void set_scale_mode();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool video_started_ = false;
  bool closed_ = false;     // the user closed the window: no more pacing or frames
  uint64_t start_ns_ = 0;   // monotonic clock at machine time 0
  uint64_t last_pump_ns_ = 0;
  // At the last wait: it was on the device, and input ends such a wait, so
  // the events are pumped as they come and by time only now and then.
  bool quiet_ = false;
  HostClock* host_ = &system_clock();
  uint64_t run_limit_ns_ = 0;   // machine time the program may run to, at the last look
  WallPacer wall_pacer_{kWallLeadNs};
  std::string title_;
  int shown_output_ = -1;   // the sound's state the title shows
  uint64_t last_motion_ns_ = 0;
  MouseQueue mouse_;   // host mouse events not yet given to the driver
  Placement placement_;
  // A fullscreen toggle's window size before it, and until when the new
  // size is waited for (0: no toggle pending).
  static constexpr uint64_t kPointerKeptNs = 2'000'000'000;
  std::pair<int, int> pointer_kept_from_{};
  uint64_t pointer_kept_until_ns_ = 0;
  FramePacer pacer_;
  std::vector<uint32_t> picture_;
};

}   // namespace platform::live
