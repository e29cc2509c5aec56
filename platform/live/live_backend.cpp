#include "live_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "host_wait.h"
#include "key_map.h"
#include "screen_image.h"

namespace platform::live {
namespace {

// The clock may run this far ahead of the wall clock before the backend sleeps.
constexpr uint64_t kAheadLimitNs = 2'000'000;
// Window events are taken this often while the program polls or sleeps:
// often enough for the pointer to move within a frame, and for a close to be
// seen during long waits.
constexpr uint64_t kPumpIntervalNs = 4'000'000;
// The longest single sleep.
constexpr uint64_t kSleepSliceNs = 5'000'000;
// The program reads the buttons' state, not their events: a press and its
// release taken in the same batch (a touchpad tap, xdotool) would never be
// seen. The driver keeps such a tap only while the program polls nothing but
// the mouse; a loop that also polls the keyboard would still lose it. A press
// therefore lasts at least this long in machine time, some hundreds of
// driver calls, and a click made during a longer busy wait is still dropped.
constexpr uint64_t kMinPressNs = 20'000'000;

uint64_t monotonic_ns() { return host_monotonic_ns(); }

void sleep_ns(uint64_t ns) { host_sleep_ns(ns); }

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
    error = std::string("tonmera: cannot open the window: ") + SDL_GetError();
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return false;
  }
  std::string tried;
  const struct { const char* driver; const char* variable; } displays[] = {
      {"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
  for (const auto& d : displays) {
    const char* where = env(d.variable);
    if (!where) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    tried += std::string(tried.empty() ? "" : "; ") + d.variable + "=" + where + ": " + SDL_GetError();
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  error = tried.empty() ? "tonmera: no display to open the window on (DISPLAY is not set); "
                          "--headless runs without one"
                        : "tonmera: no display to open the window on (" + tried +
                              "); --headless runs without one";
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

}  // namespace

LiveBackend::~LiveBackend() { close(); }

uint64_t LiveBackend::wall_ns() const { return monotonic_ns() - start_ns_; }

bool LiveBackend::open(const Options& options, std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");          // nearest neighbour
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");       // a quiz waiting for clicks may blank
  if (!start_video(error)) return false;
  video_started_ = true;

  int scale = options.scale;
  if (scale <= 0) {
    SDL_Rect usable{};
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? fit_scale(usable.w, usable.h) : 1;
  }
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_SHOWN);
  if (window_) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  if (!texture_) {
    error = std::string("tonmera: cannot open the window: ") + SDL_GetError();
    close();
    return false;
  }

  SDL_ShowCursor(SDL_DISABLE);   // the program draws its own pointer
  SDL_StartTextInput();
  picture_.assign(size_t(kScreenWidth) * kScreenHeight, 0);
  closed_ = false;
  held_buttons_ = release_pending_ = 0;
  pacer_ = FramePacer(pacer_.interval());
  update_output();
  start_ns_ = monotonic_ns() - now_ns();
  checked_wall_ns_ = last_pump_ns_ = now_ns();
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
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                     ? mode.refresh_rate
                     : 60;
  pacer_.set_interval(1'000'000'000u / unsigned(hz));
  pacer_.invalidate();
}

void LiveBackend::poll() {
  const uint64_t wall = wall_ns();
  checked_wall_ns_ = wall;
  if (now_ns() < wall) advance_to_ns(wall);
  release_due_buttons();
  if (wall - last_pump_ns_ >= kPumpIntervalNs) pump(wall);
  present_if_due(wall);
}

void LiveBackend::button_event(int b, bool down) {
  const unsigned bit = 1u << b;
  if (down) {
    release_pending_ &= ~bit;
    if (!(held_buttons_ & bit)) pressed_at_ns_[b] = now_ns();
    held_buttons_ |= bit;
    host_mouse_button(b, true);
  } else if ((held_buttons_ & bit) && now_ns() < pressed_at_ns_[b] + kMinPressNs) {
    release_pending_ |= bit;
  } else {
    release_button(b);
  }
}

void LiveBackend::release_button(int b) {
  release_pending_ &= ~(1u << b);
  held_buttons_ &= ~(1u << b);
  host_mouse_button(b, false);
}

void LiveBackend::release_due_buttons() {
  if (!release_pending_) return;
  for (int b = 0; b < 3; ++b)
    if ((release_pending_ >> b & 1u) && now_ns() >= pressed_at_ns_[b] + kMinPressNs) release_button(b);
}

void LiveBackend::time_advanced(uint64_t now) {
  // Cheap test first: the wall clock only moves on, so a clock within the
  // limit of the last wall time looked at cannot be too far ahead.
  if (closed_ || now <= checked_wall_ns_ + kAheadLimitNs) return;
  uint64_t wall = wall_ns();
  checked_wall_ns_ = wall;
  if (now <= wall + kAheadLimitNs) return;
  // Ahead: show what is drawn (a screen drawn before a long delay shows at
  // once), then sleep until the wall clock catches up, taking events meanwhile.
  while (wall < now && !closed_) {
    if (wall - last_pump_ns_ >= kPumpIntervalNs) pump(wall);
    present_if_due(wall);
    uint64_t until = std::min(now, wall + kSleepSliceNs);
    if (pacer_.pending(screen_generation())) until = std::min(until, std::max(pacer_.next_allowed(), wall + 1));
    sleep_ns(until - wall);
    wall = wall_ns();
  }
  checked_wall_ns_ = wall;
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
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void LiveBackend::window_closed() {
  if (closed_) return;
  closed_ = true;
  host_close();
  // Gone at once for the user; the program still runs its shut-down.
  if (window_) SDL_HideWindow(window_);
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
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: update_output(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          // A button released outside the window while another one has
          // the focus would otherwise stay held for the program.
          const Uint32 held = SDL_GetGlobalMouseState(nullptr, nullptr);
          const Uint32 masks[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
          for (int b = 0; b < 3; ++b)
            if ((held_buttons_ >> b & 1u) && !(held & masks[b])) button_event(b, false);
          break;
        }
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
      last_motion_ns_ = wall_ns();
      host_mouse_position(placement_.screen_x(e.motion.x), placement_.screen_y(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int b = button_index(e.button.button);
      if (b < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      host_mouse_position(placement_.screen_x(e.button.x), placement_.screen_y(e.button.y));
      button_event(b, down);
      break;
    }
    case SDL_TEXTINPUT: host_text(e.text.text); break;
    case SDL_KEYDOWN:
      if (auto k = dos_key(e.key.keysym)) host_key(k->ascii, k->scan);
      break;
    default: break;
  }
}

void LiveBackend::present_if_due(uint64_t wall) {
  if (!window_ || closed_) return;
  if (pacer_.due(wall, screen_generation())) present(wall);
}

void LiveBackend::present(uint64_t wall) {
  const uint64_t generation = screen_generation();
  render_screen(picture_.data(), kScreenWidth);
  SDL_UpdateTexture(texture_, nullptr, picture_.data(), kScreenWidth * int(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst{placement_.left, placement_.top, kScreenWidth * placement_.scale,
                     kScreenHeight * placement_.scale};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  pacer_.shown(wall, generation);
  if (on_frame_shown) on_frame_shown(picture_.data(), wall);
}

}  // namespace platform::live
