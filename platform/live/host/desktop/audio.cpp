// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/host.h"

#include <dlfcn.h>

#include <cstdlib>

#include "sdl_audio.h"

namespace platform::live::host {
namespace {

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

}   // namespace

void install_audio() { install_sdl_audio(); }

// ALSA's library prints its own errors on stderr (eight lines on a machine
// without a sound card, as SDL tries its devices), and PulseAudio's its own
// (a line each time a client connects without a writable home, for the
// folder it could not make), so their printing is turned off, in the very
// libraries SDL loads: they are loaded here first and stay loaded.
void quiet_audio_library() {
  static bool done = false;
  if (done) return;
  done = true;
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&ignore_alsa_error);
  }
  // A user who asks PulseAudio for its log gets it.
  for (const char* asked : {"PULSE_LOG", "PULSE_LOG_SYSLOG", "PULSE_LOG_JOURNAL", "PULSE_LOG_FILE"})
    if (std::getenv(asked)) return;
  if (void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_GLOBAL)) {
    // Its log lives in the library libpulse itself uses (libpulsecommon).
    struct Target;
    using Parse = Target* (*)(const char*);
    using Set = int (*)(Target*);
    using Free = void (*)(Target*);
    auto parse = reinterpret_cast<Parse>(dlsym(pulse, "pa_log_parse_target"));
    auto set = reinterpret_cast<Set>(dlsym(pulse, "pa_log_set_target"));
    auto free_target = reinterpret_cast<Free>(dlsym(pulse, "pa_log_target_free"));
    if (parse && set && free_target)
      if (Target* null = parse("null")) {
        set(null);
        free_target(null);
      }
  }
}

}   // namespace platform::live::host
