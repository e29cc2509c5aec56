// SPDX-License-Identifier: GPL-2.0-or-later
#include "live_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ending_signals.h"
#include "host/host.h"
#include "key_map.h"
#include "platform/diagnostics.h"
#include "platform/i18n.h"
#include "platform/sound_device.h"
#include "screen_image.h"

namespace platform::live {
namespace {

// Window events are taken this often while the program polls or sleeps:
// a click reaches the program within a millisecond (its sound follows it to
// the speaker), the pointer moves within a frame, a close is seen during
// long waits.
constexpr uint64_t kPumpIntervalNs = 1'000'000;
// While the program waits for the audio device and the host wakes the wait
// for input (host::input_wakes), the events are taken as they come, and the
// pump runs by time only this often: for the title, a signal to end, and
// what SDL does on its pumps besides taking events.
constexpr uint64_t kQuietPumpIntervalNs = 10'000'000;

class SystemClock final : public HostClock {
 public:
  uint64_t now_ns() const override { return host::monotonic_ns(); }
  void sleep_ns(uint64_t ns) override { host::sleep_ns(ns); }
};

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// Starts SDL's video on a real display. SDL would otherwise fall back to its
// offscreen driver and "open" a window nobody sees, so without a display
// named by the environment there is no window. SDL_VIDEODRIVER, when set, is
// honoured as it stands (tests use the offscreen driver on purpose).
bool start_video(std::string& error) {
  if (env("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = named(i18n::format(i18n::tr_utf8("cannot open the window: %s"), SDL_GetError()));
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return false;
  }
  std::string tried;
  const struct {
    const char* driver;
    const char* variable;
  } displays[] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
  for (const auto& d : displays) {
    const char* where = env(d.variable);
    if (!where) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    tried += std::string(tried.empty() ? "" : "; ") + d.variable + "=" + where + ": " + SDL_GetError();
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  error = named(tried.empty() ? std::string(i18n::tr_utf8("no display to open the window on (DISPLAY is not set)"))
                              : i18n::format(i18n::tr_utf8("no display to open the window on (%s)"), tried.c_str()));
  return false;
}

int button_index(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}   // namespace

HostClock& system_clock() {
  static SystemClock clock;
  return clock;
}

LiveBackend::~LiveBackend() { close(); }

uint64_t LiveBackend::wall_ns() const { return host_->now_ns() - start_ns_; }

bool LiveBackend::open(const Options& options, std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");      // nearest neighbour
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");   // a quiz waiting for clicks may blank
  // SDL drops a press that comes right after the window got the focus: under
  // a click-to-focus window manager the first click on a button would be lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!start_video(error)) return false;
  video_started_ = true;

  window_ = create_window(options);
  if (!make_picture_target()) {
    error = named(i18n::format(i18n::tr_utf8("cannot open the window: %s"), SDL_GetError()));
    close();
    return false;
  }
  host::watch_window(window_);

  SDL_ShowCursor(SDL_DISABLE);   // the program draws its own pointer
  SDL_StartTextInput();
  picture_.assign(size_t(kScreenWidth) * kScreenHeight, 0);
  closed_ = false;
  mouse_.clear();
  pacer_ = FramePacer(pacer_.interval());
  update_output();
  title_ = options.title;
  shown_output_ = -1;
  start_ns_ = host_->now_ns() - now_ns();
  last_pump_ns_ = now_ns();
  quiet_ = false;
  run_limit_ns_ = 0;
  wall_pacer_.restart(now_ns(), now_ns());
  return true;
}

// A resizable window at the scale asked for, or at the largest that fits the
// usable desktop (saying so when the one asked for does not fit).
SDL_Window* LiveBackend::create_window(const Options& options) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
  const ScaleChoice choice = choose_scale(options.scale, usable.w, usable.h);
  if (!choice.note.empty()) report(choice.note);
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (host::window_resizable()) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kScreenWidth * choice.scale, kScreenHeight * choice.scale, flags);
  // Smaller, the one-pixel lines of the screen would be lost.
  if (w) SDL_SetWindowMinimumSize(w, kScreenWidth, kScreenHeight);
  if (w && options.icon && options.icon->size > 0 && options.icon->argb) {
    const int size = options.icon->size;
    // SDL copies the pixels into the window's icon property; it only reads them.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(options.icon->argb), size, size, 32,
                                                           size * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
      SDL_SetWindowIcon(w, icon);
      SDL_FreeSurface(icon);
    }
  }
  return w;
}

// The renderer and the texture the picture goes through; made again after
// the graphics device was reset. false when the window cannot have them.
bool LiveBackend::make_picture_target() {
  if (!window_) return false;
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ && !texture_) {
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    set_scale_mode();
  }
  return texture_ != nullptr;
}

// Shrunk below the screen's size, one-pixel lines and glyph strokes would
// drop out picked by the nearest pixel: averaged they stay legible. Whole
// factors stay sharp blocks.
void LiveBackend::set_scale_mode() {
  if (texture_) SDL_SetTextureScaleMode(texture_, placement_.scale == 0 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// The graphics screen needs a picture the window can show. Once the window
// is closed the program ends at its next polling point whatever it sets.
bool LiveBackend::graphics_available() { return closed_ || make_picture_target(); }

void LiveBackend::device_reset() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;   // lost with the device
  make_picture_target();
  pacer_.invalidate();
}

bool LiveBackend::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void LiveBackend::toggle_fullscreen() {
  if (!window_ || closed_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The host pointer stays where it is on the desktop while the picture moves
  // under it; it is put back on the program's pointer once the window has
  // its new size (at once, or when a window manager answers).
  pointer_kept_from_ = {w, h};
  pointer_kept_until_ns_ = wall_ns() + kPointerKeptNs;
  update_output();
}

// After a fullscreen toggle: the host pointer onto the pixel of the picture
// the program's pointer is on, in the window's new geometry.
void LiveBackend::keep_pointer_in_picture() {
  if (pointer_kept_until_ns_ == 0) return;
  if (wall_ns() > pointer_kept_until_ns_) {
    pointer_kept_until_ns_ = 0;   // no new size came: a resize by the user later is left alone
    return;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w == pointer_kept_from_.first && h == pointer_kept_from_.second) return;
  pointer_kept_until_ns_ = 0;
  SDL_WarpMouseInWindow(window_, placement_.window_x(std::clamp(driver_mouse_x(), 0, kScreenWidth - 1)),
                        placement_.window_y(std::clamp(driver_mouse_y(), 0, kScreenHeight - 1)));
}

// Alt+Enter and F11 belong to the window, not to the program.
bool LiveBackend::window_key(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const bool alt = key.keysym.mod & KMOD_ALT;
  const bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
  if (sc != SDL_SCANCODE_F11 && !(alt && enter)) return false;
  if (!key.repeat) toggle_fullscreen();
  return true;
}

std::string LiveBackend::describe() const {
  SDL_RendererInfo info{};
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string d = driver ? driver : "no video";
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) d += std::string(", ") + info.name;
  return d;
}

void LiveBackend::close() {
  if (host::window_lost()) {
    // Xlib would wait for the server's answers forever: the window and the
    // video are left to the end of the process.
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    video_started_ = false;
    return;
  }
  host::forget_window();
  host::keep_loaded_libraries();   // the graphics driver, before the video unloads it
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) {
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    // The last user of SDL lets it go entirely (its D-Bus connection too).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    video_started_ = false;
  }
}

// The window's size in pixels and its display's refresh rate decide where
// the picture goes and how often it may change.
void LiveBackend::update_output() {
  if (!window_) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
  placement_ = Placement::for_output(w, h);
  set_scale_mode();
  keep_pointer_in_picture();
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const int hz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  pacer_.set_interval(1'000'000'000u / unsigned(hz));
  pacer_.invalidate();
}

void LiveBackend::poll() {
  const uint64_t wall = wall_ns();
  if (wall - last_pump_ns_ >= (quiet_ ? kQuietPumpIntervalNs : kPumpIntervalNs) || (quiet_ && host::input_arrived()))
    pump(wall);
  deliver_mouse();
  present_if_due(wall);
}

// One step of the host mouse a polling point, so that the program sees a
// motion before the press that follows it (see MouseQueue). Spaced in
// machine time: the program has made many driver calls between two steps,
// whatever the wall clock did while it slept.
void LiveBackend::deliver_mouse() {
  const auto step = mouse_.next(now_ns(), driver_mouse_x(), driver_mouse_y());
  if (!step) return;
  if (step->move) host_mouse_position(step->x, step->y);
  if (step->button >= 0) host_mouse_button(step->button, step->down);
}

void LiveBackend::time_advanced(uint64_t now) {
  // Cheap test first: the limit only moves on, so a clock within the last
  // one looked at cannot be too far ahead.
  if (closed_ || now <= run_limit_ns_) return;
  run_limit_ns_ = run_limit(now, wall_ns());
  if (now > run_limit_ns_) wait_for_output(now);
}

// How far the machine may run: a lead ahead of what the audio device has
// played, or of the wall clock when no device plays.
uint64_t LiveBackend::run_limit(uint64_t now, uint64_t wall) {
  if (const auto device = host::output_limit_ns()) {
    wall_pacer_.follow(*device, wall);
    return *device;
  }
  return wall_pacer_.limit(now, wall);
}

// Ahead: show what is drawn (a screen drawn before a long delay shows at
// once), then wait for the output to catch up, taking events meanwhile. The
// clock stays where the program put it, however late the wait ends.
void LiveBackend::wait_for_output(uint64_t now) {
  while (!closed_) {
    const uint64_t wall = wall_ns();
    // Waiting on the device, with input ending the wait, nothing is missed
    // between two pumps by time.
    quiet_ = host::input_wakes() && host::output_limit_ns().has_value();
    const uint64_t interval = quiet_ ? kQuietPumpIntervalNs : kPumpIntervalNs;
    if (wall - last_pump_ns_ >= interval || (quiet_ && host::input_pending())) pump(wall);
    present_if_due(wall);
    run_limit_ns_ = run_limit(now, wall);
    if (now <= run_limit_ns_) return;
    const bool output = host::output_limit_ns().has_value();
    uint64_t wait;
    if (output) {
      // The device's limit moves only when it pulls, and a pull ends the
      // wait (as input does): until then it lasts up to the next pump. A
      // wait as short as the program's lead over the limit would spin,
      // thousands of timed waits a second, between two pulls.
      const uint64_t next_pump = last_pump_ns_ + interval;
      wait = next_pump > wall ? next_pump - wall : 1;
    } else {
      // The wall clock moves on continuously: a busy-polling program would
      // otherwise sleep for each poll's few microseconds, thousands of times
      // a second. It sleeps a slice at a time and then runs that much.
      wait = std::max(std::min(now - run_limit_ns_, kPumpIntervalNs), kWallSliceNs);
    }
    if (pacer_.pending(screen_generation()))
      wait = std::min(wait, std::max<uint64_t>(pacer_.next_allowed(), wall + 1) - wall);
    if (output)
      host::wait_for_output(now, wait);
    else
      host_->sleep_ns(wait);
  }
}

void LiveBackend::mouse_warped(int x, int y) {
  // The driver keeps the position; the host pointer follows only while the
  // window has the focus, so that the program never pulls the pointer out of
  // another application.
  if (window_ && !closed_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS))
    SDL_WarpMouseInWindow(window_, placement_.window_x(std::clamp(x, 0, kScreenWidth - 1)),
                          placement_.window_y(std::clamp(y, 0, kScreenHeight - 1)));
}

void LiveBackend::pump(uint64_t wall) {
  last_pump_ns_ = wall;
  if (ending_signal() != 0) window_closed();   // Ctrl+C, SIGTERM, SIGHUP
  if (host::window_lost()) return;
  SDL_Event e;
  while (!host::window_lost() && SDL_PollEvent(&e)) handle(e);
  // The watcher looks at the connection again: what came after the last
  // read above is still there to be seen.
  host::input_taken();
  if (host::window_lost()) {
    window_closed();   // the server went away, or the window was destroyed
    return;
  }
  update_title();
}

std::string LiveBackend::title() const { return window_ ? SDL_GetWindowTitle(window_) : ""; }

// The title says when nothing is heard: no audio device, or it went away.
void LiveBackend::update_title() {
  const int output = int(sound::output());
  if (!window_ || output == shown_output_) return;
  shown_output_ = output;
  const std::string title = sound::Output(output) == sound::Output::Silent
                                ? i18n::format(i18n::tr_utf8("%s - no sound"), title_.c_str())
                                : title_;
  SDL_SetWindowTitle(window_, title.c_str());
}

void LiveBackend::window_closed() {
  if (closed_) return;
  closed_ = true;
  host_close();
  // Gone at once for the user; the program still runs its shut-down.
  if (window_ && !host::window_lost()) SDL_HideWindow(window_);
}

void LiveBackend::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: window_closed(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: window_closed(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED: pacer_.invalidate(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: update_output(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: release_buttons_let_go_outside(); break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouse_event(e); break;
    case SDL_TEXTINPUT: host_text(e.text.text); break;
    case SDL_KEYDOWN:
      if (window_key(e.key)) break;
      if (auto k = dos_key(e.key.keysym)) host_key(k->ascii, k->scan);
      break;
    case SDL_RENDER_TARGETS_RESET: pacer_.invalidate(); break;
    case SDL_RENDER_DEVICE_RESET: device_reset(); break;
    default: break;
  }
}

void LiveBackend::mouse_event(const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION) {
    last_motion_ns_ = wall_ns();
    mouse_.motion(placement_.screen_x(e.motion.x), placement_.screen_y(e.motion.y));
    return;
  }
  const int b = button_index(e.button.button);
  if (b >= 0)
    mouse_.button(b, e.type == SDL_MOUSEBUTTONDOWN, placement_.screen_x(e.button.x), placement_.screen_y(e.button.y));
}

// A button released outside the window while another one has the focus
// would otherwise stay held for the program.
void LiveBackend::release_buttons_let_go_outside() {
  const Uint32 held = SDL_GetGlobalMouseState(nullptr, nullptr);
  unsigned still = 0;
  if (held & SDL_BUTTON_LMASK) still |= 1u;
  if (held & SDL_BUTTON_RMASK) still |= 2u;
  if (held & SDL_BUTTON_MMASK) still |= 4u;
  mouse_.release_all_but(still);
}

void LiveBackend::present_if_due(uint64_t wall) {
  if (!window_ || closed_ || !texture_) return;
  if (pacer_.due(wall, screen_generation())) present(wall);
}

void LiveBackend::present(uint64_t wall) {
  const uint64_t generation = screen_generation();
  render_screen(picture_.data(), kScreenWidth);
  SDL_UpdateTexture(texture_, nullptr, picture_.data(), kScreenWidth * int(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst{placement_.left, placement_.top, placement_.width, placement_.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  pacer_.shown(wall, generation);
  if (on_frame_shown) on_frame_shown(picture_.data(), wall);
}

}   // namespace platform::live
