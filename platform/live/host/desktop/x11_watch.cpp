// SPDX-License-Identifier: GPL-2.0-or-later
// The X connection under the window (see host.h).
#include "host/host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/sound_device.h"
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

// ---- The input watcher ----------------------------------------------------
// A thread that waits for the connection to have something to read, says so
// and ends the backend's wait, then waits for the backend to take it before
// it looks again (the data stays there until then). It only polls the
// connection's socket; Xlib is the backend's thread's alone.
struct Watcher {
  int fd = -1;              // the X connection
  int stop_pipe[2] = {-1, -1};
  std::mutex mutex;
  std::condition_variable taken_cv;
  bool ready = false;   // seen, not taken yet
  bool quit = false;
  ~Watcher() {
    for (int p : stop_pipe)
      if (p >= 0) close(p);
  }
};

using EventsQueued = int (*)(Display*, int);
EventsQueued g_events_queued = nullptr;
std::shared_ptr<Watcher> g_watcher;
std::atomic<bool> g_input_ready{false};
// A backend that does not take input for this long is busy elsewhere; the
// watcher looks again and wakes it again.
constexpr auto kTakenPatience = std::chrono::milliseconds(100);

void watch_input(const std::shared_ptr<Watcher>& w) {
  pthread_setname_np(pthread_self(), "tonmera-input");
  for (;;) {
    pollfd fds[2] = {{w->fd, POLLIN, 0}, {w->stop_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    // The server gone: the backend finds out on its next look, once woken.
    const bool gone = (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    {
      std::lock_guard lock(w->mutex);
      if (w->quit) return;
      w->ready = true;
      g_input_ready.store(true);
    }
    platform::sound::wake_device_wait();
    if (gone) return;
    std::unique_lock lock(w->mutex);
    w->taken_cv.wait_for(lock, kTakenPatience, [&] { return !w->ready || w->quit; });
    if (w->quit) return;
  }
}

void stop_input_watcher() {
  if (!g_watcher) return;
  {
    std::lock_guard lock(g_watcher->mutex);
    g_watcher->quit = true;
  }
  g_watcher->taken_cv.notify_all();
  const char stop = 1;
  (void)!write(g_watcher->stop_pipe[1], &stop, 1);
  g_watcher.reset();   // the thread keeps its own share until it ends
  g_input_ready.store(false);
}

void start_input_watcher(int fd) {
  stop_input_watcher();
  auto w = std::make_shared<Watcher>();
  w->fd = fd;
  if (pipe2(w->stop_pipe, O_CLOEXEC) != 0) return;   // no watcher: the backend polls
  try {
    std::thread([w] { watch_input(w); }).detach();
  } catch (const std::system_error&) {
    return;   // no thread to be had: the backend polls
  }
  g_watcher = w;
}

}   // namespace

void watch_window(SDL_Window* window) {
  stop_input_watcher();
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
    g_events_queued = find<EventsQueued>(lib, "XEventsQueued");
    if (g_events_queued) start_input_watcher(ConnectionNumber(g_display));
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

void forget_window() {
  stop_input_watcher();
  g_watching = false;
}

bool input_wakes() { return g_watcher != nullptr && !g_lost; }

bool input_pending() {
  if (!g_watcher || g_lost) return false;
  return g_input_ready.load() || g_events_queued(g_display, QueuedAlready) > 0;
}

bool input_arrived() { return g_input_ready.load(std::memory_order_relaxed); }

void input_taken() {
  if (!g_watcher) return;
  {
    std::lock_guard lock(g_watcher->mutex);
    g_watcher->ready = false;
    g_input_ready.store(false);
  }
  g_watcher->taken_cv.notify_all();
}

#else

void watch_window(SDL_Window*) {}
bool window_lost() { return false; }
void forget_window() {}
bool input_wakes() { return false; }
bool input_pending() { return false; }
bool input_arrived() { return false; }
void input_taken() {}

#endif

}   // namespace platform::live::host
