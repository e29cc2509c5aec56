// SPDX-License-Identifier: GPL-2.0-or-later
// The signals that ask a program to end: Ctrl+C (SIGINT), a service manager
// or kill (SIGTERM), a terminal hanging up (SIGHUP). While the window is
// open each one is taken as its close, so that the program ends its own way
// (the credits, the recording finished, the history closed); the process
// then ends by that signal with its default action, as a shell or a service
// manager expects (status 128 + the signal). A second one before that ends
// the process at once.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>

namespace platform::live {

// Holds the three signals while it lives and puts back what was there
// before. One that was ignored when it started (nohup, a background job of
// a shell script) stays ignored. Made before the video starts, so that SDL
// leaves them to it.
class EndingSignals {
 public:
  EndingSignals();
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  static constexpr size_t kCount = 3;   // SIGINT, SIGTERM, SIGHUP

 private:
  std::array<struct sigaction, kCount> before_{};
};

// The first of the signals that came while an EndingSignals lived, or 0;
// kept after it is gone, until the next one is made.
int ending_signal();

// Ends the process by sig with its default action (stdio flushed first).
[[noreturn]] void end_by_signal(int sig);

}   // namespace platform::live
