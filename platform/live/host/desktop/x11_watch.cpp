// SPDX-License-Identifier: GPL-2.0-or-later
// The X connection under the window (see host.h).
#include "host/host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#define TONMERA_HAVE_X11 1
#endif

namespace platform::live::host {

#ifdef TONMERA_HAVE_X11
namespace {

// SDL loads Xlib itself at run time; its functions are taken from the copy
// already loaded, so that nothing links against it.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);
using IOErrorExitHandler = void (*)(Display*, void*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
using SetIOErrorExitHandler = void (*)(Display*, IOErrorExitHandler, void*);

std::atomic<bool> g_lost{false};
bool g_watching = false;
Display* g_display = nullptr;
ErrorHandler g_previous_error = nullptr;

int on_io_error(Display*) {
  g_lost = true;
  return 0;
}

// Called where Xlib would exit; returning lets the failed call return.
void on_io_error_exit(Display*, void*) { g_lost = true; }

int on_error(Display* display, XErrorEvent* e) {
  if (g_watching && display == g_display && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    g_lost = true;
    return 0;
  }
  if (g_watching && display == g_display) return 0;   // nothing else we ask for is worth an exit
  return g_previous_error ? g_previous_error(display, e) : 0;
}

template <typename F>
F find(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}

}   // namespace

void watch_window(SDL_Window* window) {
  g_lost = false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return;
  const auto set_error = find<SetErrorHandler>(lib, "XSetErrorHandler");
  const auto set_io_error = find<SetIOErrorHandler>(lib, "XSetIOErrorHandler");
  const auto set_io_exit = find<SetIOErrorExitHandler>(lib, "XSetIOErrorExitHandler");
  if (set_error && set_io_error && set_io_exit) {
    g_display = info.info.x11.display;
    const ErrorHandler previous = set_error(on_error);
    if (previous != on_error) g_previous_error = previous;   // a window opened again keeps the first
    set_io_error(on_io_error);
    set_io_exit(g_display, on_io_error_exit, nullptr);
    g_watching = true;
    // A request written to a server that has just gone would end the
    // process by SIGPIPE before Xlib could report the loss.
    struct sigaction action {};
    if (sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL) {
      action.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &action, nullptr);
    }
  }
  dlclose(lib);   // SDL keeps it loaded
}

bool window_lost() { return g_lost; }

void forget_window() { g_watching = false; }

#else

void watch_window(SDL_Window*) {}
bool window_lost() { return false; }
void forget_window() {}

#endif

}   // namespace platform::live::host
