// SPDX-License-Identifier: GPL-2.0-or-later
// The live entry: the machine booted with the window and the sound device,
// the program run to its end, and Ctrl+C turned into a close of the window.
#include <signal.h>

#include <csignal>
#include <cstdio>

#include "host/host.h"
#include "live_backend.h"
#include "platform/live.h"
#include "platform/machine.h"
#include "platform/sound_device.h"
#include "sdl_audio.h"

namespace platform::live {
namespace {

// SIGINT while the window is open. SDL's own handler (installed when its
// video starts) turns the signal into a quit event, which the backend takes
// as the window being closed; this one runs first, to remember that the
// close came from the terminal.
volatile std::sig_atomic_t g_interrupted = 0;
struct sigaction g_sdl_action {};

void on_interrupt(int sig, siginfo_t* info, void* context) {
  g_interrupted = 1;
  if (g_sdl_action.sa_flags & SA_SIGINFO) {
    if (g_sdl_action.sa_sigaction) g_sdl_action.sa_sigaction(sig, info, context);
  } else if (g_sdl_action.sa_handler != SIG_DFL && g_sdl_action.sa_handler != SIG_IGN) {
    g_sdl_action.sa_handler(sig);
  }
  // SDL's handler puts itself back; a second Ctrl+C ends the program at once.
  signal(SIGINT, SIG_DFL);
}

// Holds SIGINT for the window's lifetime and puts back what was there before.
class InterruptAsClose {
 public:
  InterruptAsClose() { sigaction(SIGINT, nullptr, &before_); }
  ~InterruptAsClose() { sigaction(SIGINT, &before_, nullptr); }
  InterruptAsClose(const InterruptAsClose&) = delete;
  InterruptAsClose& operator=(const InterruptAsClose&) = delete;

  // Call once the window is open (SDL's handler is in place).
  void arm() {
    g_interrupted = 0;
    sigaction(SIGINT, nullptr, &g_sdl_action);
    // Started with SIGINT ignored (a background job of a shell script): it stays ignored.
    if (!(g_sdl_action.sa_flags & SA_SIGINFO) && g_sdl_action.sa_handler == SIG_IGN) return;
    struct sigaction mine {};
    mine.sa_sigaction = on_interrupt;
    mine.sa_flags = SA_SIGINFO;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, nullptr);
  }
  bool interrupted() const { return g_interrupted != 0; }

 private:
  struct sigaction before_ {};
};

// Ends the process by SIGINT, with its default action, once everything is shut down.
[[noreturn]] void end_as_interrupted() {
  std::fflush(stdout);
  std::fflush(stderr);
  signal(SIGINT, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGINT);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGINT);
  std::_Exit(128 + SIGINT);   // not reached
}

}   // namespace

int run(const Options& options, int (*program)()) {
  std::string error;
  reset_machine();
  InterruptAsClose interrupt;
  int code = 1;
  {
    Backend& previous = backend();
    LiveBackend window;
    if (!window.open(options, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    interrupt.arm();
    set_backend(&window);
    host::install_audio();
    if (sound::start(sound::Config{true, options.record_path, host::threads()}, error)) {
      code = run_program(program);   // stops the sound
    } else {
      std::fprintf(stderr, "%s\n", error.c_str());
    }
    set_backend(&previous);
    window.close();
  }
  if (interrupt.interrupted()) end_as_interrupted();
  return code;
}

}   // namespace platform::live
