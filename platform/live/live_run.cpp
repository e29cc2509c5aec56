// SPDX-License-Identifier: GPL-2.0-or-later
// The live entry: the machine booted with the window and the sound device,
// the program run to its end, and the signals that ask for an end turned
// into a close of the window.
#include <cstdio>

#include "ending_signals.h"
#include "host/host.h"
#include "live_backend.h"
#include "platform/live.h"
#include "platform/machine.h"
#include "platform/sound_device.h"
#include "sdl_audio.h"

namespace platform::live {

int run_and_return(const Options& options, int (*program)()) {
  std::string error;
  reset_machine();
  const EndingSignals ending;   // before the video starts: SDL then leaves them alone
  int code = 1;
  {
    Backend& previous = backend();
    LiveBackend window;
    if (!window.open(options, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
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
  return code;
}

int finish(int code) {
  if (const int sig = ending_signal()) end_by_signal(sig);
  return code;
}

int run(const Options& options, int (*program)()) { return finish(run_and_return(options, program)); }

}   // namespace platform::live
