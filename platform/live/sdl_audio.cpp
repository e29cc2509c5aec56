// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL2 audio device. SDL's audio thread calls the callback, which pulls
// the chip's stream (mono 16-bit at the chip's rate). When the device took
// another format, rate or channel count, an SDL audio stream converts.
#include "sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "host/host.h"
#include "platform/i18n.h"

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

class SdlAudio final : public sound::AudioDevice {
 public:
  ~SdlAudio() override { close(); }

  bool open(int rate, int block, sound::PullFn pull, std::string& report) override {
    host::quiet_audio_library();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      report = i18n::format(i18n::tr_utf8("no audio device (%s)"), SDL_GetError());
      return false;
    }
    subsystem_ = true;
    pull_ = pull;
    rate_ = rate;

    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(block);
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ == 0) {
      report = i18n::format(i18n::tr_utf8("no audio device (%s)"), SDL_GetError());
      close();
      return false;
    }
    if (have_.freq != want.freq || have_.format != want.format || have_.channels != want.channels) {
      convert_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, rate, have_.format, have_.channels, have_.freq);
      if (!convert_) {
        report =
            i18n::format(i18n::tr_utf8("no audio device (cannot convert to the device's format: %s)"), SDL_GetError());
        close();
        return false;
      }
      frame_bytes_ = int(SDL_AUDIO_BITSIZE(have_.format) / 8) * have_.channels;
    }

    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver) driver = "?";
    char line[256];
    audible_ = is_heard(driver);
    if (!audible_) {
      // Opened, but nothing is heard: say so as for a missing device.
      std::snprintf(line, sizeof line, i18n::tr_utf8("no audio device (SDL's %s driver), running silently"), driver);
    } else {
      const double ms = 1000.0 * have_.samples / have_.freq;
      if (convert_)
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

  bool lost() const override { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }
  bool audible() const override { return audible_; }

  void close() override {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);   // waits for a callback in progress
      device_ = 0;
    }
    if (convert_) {
      SDL_FreeAudioStream(convert_);
      convert_ = nullptr;
    }
    if (subsystem_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystem_ = false;
    }
  }

 private:
  static void callback(void* userdata, Uint8* out, int len) { static_cast<SdlAudio*>(userdata)->fill(out, len); }

  void fill(Uint8* out, int len) {
    if (!convert_) {
      pull_(reinterpret_cast<int16_t*>(out), len / 2);
      return;
    }
    // Feed the converter with about as much as the block needs, in the
    // chip's rate, until it has the block ready.
    int available = SDL_AudioStreamAvailable(convert_);
    while (available < len) {
      const int frames_out = (len - available + frame_bytes_ - 1) / frame_bytes_;
      const int frames_in = std::min(int(int64_t(frames_out) * rate_ / have_.freq) + 1, int(std::size(scratch_)));
      pull_(scratch_, frames_in);
      if (SDL_AudioStreamPut(convert_, scratch_, frames_in * 2) != 0) break;
      available = SDL_AudioStreamAvailable(convert_);
    }
    // Whatever the converter could not give is silence in the device's format.
    const int got = std::max(SDL_AudioStreamGet(convert_, out, len), 0);
    if (got < len) std::memset(out + got, have_.format == AUDIO_U8 ? 0x80 : 0, size_t(len - got));
  }

  bool subsystem_ = false;
  bool audible_ = false;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec have_{};
  SDL_AudioStream* convert_ = nullptr;
  int frame_bytes_ = 2;
  int rate_ = 0;
  sound::PullFn pull_ = nullptr;
  int16_t scratch_[4096];
};

}   // namespace

std::unique_ptr<sound::AudioDevice> make_sdl_audio() { return std::make_unique<SdlAudio>(); }

void install_sdl_audio() { sound::set_audio_device_factory(&make_sdl_audio); }

}   // namespace platform::live
