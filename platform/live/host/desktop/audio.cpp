// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/host.h"

#include <dlfcn.h>

#include "sdl_audio.h"

namespace platform::live::host {
namespace {

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

}   // namespace

void install_audio() { install_sdl_audio(); }

// ALSA's library prints its own errors on stderr (eight lines on a machine
// without a sound card, as SDL tries its devices), so its printing is turned
// off, in the very library SDL loads: it is loaded here first and stays
// loaded.
void quiet_audio_library() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;   // no ALSA: nothing prints
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(&ignore_alsa_error);
}

}   // namespace platform::live::host
