// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL2 audio device. SDL's audio thread calls the callback, which pulls
// the chip's stream (mono 16-bit at the chip's rate) and resamples it to the
// rate the device plays at: the sound server's own, so that the server
// neither resamples nor rounds the block to a quantum of its own. When the
// device took another format or channel count, an SDL audio stream converts
// (at one rate).
//
// A device is opened and closed on a thread of its own (see LiveStream), and
// one whose sound server stopped answering may still be closing while the
// next one opens: SDL's audio is started by the first device and ended by
// the last one closed, never under a device still closing.
#include "sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/i18n.h"
#include "platform/resampler.h"

namespace platform::live {

namespace {

const char* format_name(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_U8: return "U8";
    case AUDIO_S8: return "S8";
    case AUDIO_S16LSB: return "S16LE";
    case AUDIO_S16MSB: return "S16BE";
    case AUDIO_S32LSB: return "S32LE";
    case AUDIO_S32MSB: return "S32BE";
    case AUDIO_F32LSB: return "F32LE";
    case AUDIO_F32MSB: return "F32BE";
    default: return "?";
  }
}

bool is_heard(const char* driver) { return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "disk") != 0; }

// The drivers whose list of output devices follows the sound server's sinks.
bool lists_sinks(const char* driver) {
  return std::strcmp(driver, "pipewire") == 0 || std::strcmp(driver, "pulseaudio") == 0;
}

// SDL's audio, shared by the devices open or closing.
std::mutex g_subsystem_mutex;
int g_subsystem_users = 0;

bool use_subsystem(std::string& error) {
  std::lock_guard lock(g_subsystem_mutex);
  if (g_subsystem_users == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  ++g_subsystem_users;
  return true;
}

void leave_subsystem() {
  std::lock_guard lock(g_subsystem_mutex);
  if (--g_subsystem_users == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The sound server has no sink to play to: a stream opened now, or one
// whose sink went away, plays into nothing. A server without a sink makes a
// stand-in that plays into nothing (PulseAudio's and pipewire-pulse's
// module-always-sink), which SDL lists as any other.
bool no_sink(const char* driver) {
  if (!lists_sinks(driver)) return false;
  const int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name && std::strcmp(name, "Dummy Output") != 0) return false;
  }
  return true;
}

// The rate the device is asked for: its sound server's own where SDL knows
// it, else the rate most servers and cards run at.
constexpr int kUsualRate = 48000;
int server_rate() {
#if SDL_VERSION_ATLEAST(2, 24, 0)
  SDL_AudioSpec spec{};
  if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 && spec.freq >= 8000 && spec.freq <= 384000) return spec.freq;
#endif
  return kUsualRate;
}

class SdlAudio final : public sound::AudioDevice {
 public:
  ~SdlAudio() override { close(); }

  bool open(int rate, int block, sound::PullFn pull, std::string& report) override {
    std::string error;
    if (!use_subsystem(error)) {
      report = i18n::format(i18n::tr_utf8("no audio device (%s)"), error.c_str());
      return false;
    }
    subsystem_ = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver) driver = "?";
    driver_ = driver;
    // SDL's list of the server's sinks may fill a moment after its start,
    // later on a loaded machine (this runs on the opening's own thread).
    for (int tries = 0; tries < 40 && no_sink(driver_); ++tries) SDL_Delay(50);
    if (no_sink(driver_)) {
      report = i18n::format(i18n::tr_utf8("no audio device (SDL's %s driver: the sound server has no output)"), driver);
      close();
      return false;
    }
    pull_ = pull;

    SDL_AudioSpec want{};
    want.freq = server_rate();
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(block);
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ == 0 && want.freq != rate) {
      // A device that refuses that rate may still take the chip's own.
      want.freq = rate;
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, SDL_AUDIO_ALLOW_ANY_CHANGE);
    }
    if (device_ == 0) {
      report = i18n::format(i18n::tr_utf8("no audio device (%s)"), SDL_GetError());
      close();
      return false;
    }
    // The device may have taken another rate (a card's own): the stream is
    // resampled to whatever it took.
    resampler_.emplace(rate, have_.freq);
    chip_.resize(std::size_t(int64_t(have_.samples) * rate / have_.freq + 2));
    if (have_.format != want.format || have_.channels != want.channels) {
      convert_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, have_.freq, have_.format, have_.channels, have_.freq);
      if (!convert_) {
        report =
            i18n::format(i18n::tr_utf8("no audio device (cannot convert to the device's format: %s)"), SDL_GetError());
        close();
        return false;
      }
      frame_bytes_ = int(SDL_AUDIO_BITSIZE(have_.format) / 8) * have_.channels;
      frames_.resize(have_.samples);
    }

    char line[256];
    audible_ = is_heard(driver);
    if (!audible_) {
      // Opened, but nothing is heard: say so as for a missing device.
      std::snprintf(line, sizeof line, i18n::tr_utf8("no audio device (SDL's %s driver), running silently"), driver);
    } else {
      const double ms = 1000.0 * have_.samples / have_.freq;
      if (have_.freq != rate)
        std::snprintf(
            line, sizeof line,
            i18n::tr_utf8(
                "sound: %s, %d Hz %s %d ch, buffer %d frames (%.1f ms), converted from the chip's %d Hz mono"),
            driver, have_.freq, format_name(have_.format), int(have_.channels), int(have_.samples), ms, rate);
      else
        std::snprintf(line, sizeof line, i18n::tr_utf8("sound: %s, %d Hz %s %d ch, buffer %d frames (%.1f ms)"), driver,
                      have_.freq, format_name(have_.format), int(have_.channels), int(have_.samples), ms);
    }
    report = line;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // Stopped by SDL (the server closed the stream), or the server's last
  // sink went away and the stream plays into nothing.
  bool lost() const override {
    if (device_ == 0) return false;
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return true;
    // Sinks replaced one by another leave none for a moment.
    const Uint64 now = SDL_GetTicks64();
    if (!no_sink(driver_)) {
      no_sink_since_ = 0;
      return false;
    }
    if (no_sink_since_ == 0) no_sink_since_ = now;
    return now - no_sink_since_ >= kNoSinkMs;
  }
  bool audible() const override { return audible_; }
  bool plays_in_real_time() const override { return true; }

  void close() override {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);   // waits for a callback in progress
      device_ = 0;
    }
    if (convert_) {
      SDL_FreeAudioStream(convert_);
      convert_ = nullptr;
    }
    resampler_.reset();
    if (subsystem_) {
      leave_subsystem();
      subsystem_ = false;
    }
  }

 private:
  static void callback(void* userdata, Uint8* out, int len) { static_cast<SdlAudio*>(userdata)->fill(out, len); }

  void fill(Uint8* out, int len) {
    const int frames = len / frame_bytes_;
    if (convert_ && frames_.size() < std::size_t(frames)) frames_.resize(std::size_t(frames));
    int16_t* mono = convert_ ? frames_.data() : reinterpret_cast<int16_t*>(out);
    // Just the chip's samples that this block spans.
    const auto m = std::size_t(resampler_->input_for(uint64_t(frames)));
    if (chip_.size() < m) chip_.resize(m);
    pull_(chip_.data(), int(m));
    resampler_->run(chip_.data(), m, mono, std::size_t(frames));
    if (!convert_) return;
    // Whatever the converter could not give yet is silence in the device's format.
    if (SDL_AudioStreamPut(convert_, mono, frames * 2) != 0) SDL_AudioStreamClear(convert_);
    const int got = std::max(SDL_AudioStreamGet(convert_, out, len), 0);
    if (got < len) std::memset(out + got, have_.format == AUDIO_U8 ? 0x80 : 0, size_t(len - got));
  }

  bool subsystem_ = false;
  bool audible_ = false;
  const char* driver_ = "?";   // SDL's name, which lives as long as its audio
  static constexpr Uint64 kNoSinkMs = 200;
  mutable Uint64 no_sink_since_ = 0;   // SDL's ticks (never 0 once running)
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec have_{};
  std::optional<sound::Resampler> resampler_;
  SDL_AudioStream* convert_ = nullptr;
  int frame_bytes_ = 2;
  sound::PullFn pull_ = nullptr;
  // Sized for the device's blocks when it opens.
  std::vector<int16_t> chip_;     // the chip's samples a block takes
  std::vector<int16_t> frames_;   // a block at the device's rate, mono, for the converter
};

}   // namespace

std::unique_ptr<sound::AudioDevice> make_sdl_audio() { return std::make_unique<SdlAudio>(); }

// SDL's own order puts PipeWire's native driver last, behind its PulseAudio
// server (pipewire-pulse), which grants a far larger buffer: the native
// driver first, PulseAudio's for a PulseAudio server, then ALSA. At default
// priority, so that SDL_AUDIODRIVER still chooses.
void install_sdl_audio() {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, kAudioDriverOrder, SDL_HINT_DEFAULT);
  host::quiet_audio_library();
  sound::set_audio_device_factory(&make_sdl_audio);
}

}   // namespace platform::live
