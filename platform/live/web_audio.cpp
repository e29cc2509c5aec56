// The browser's audio output: an AudioWorklet fed by the page from the chip's
// stream, a few 128-frame quanta ahead of what it plays (library_tonmera.js,
// audio-worklet.js). The context runs at the chip's own rate, so the stream
// goes out unconverted. Where the page has no AudioWorklet (an old browser,
// or a page not served from a secure origin), SDL's browser audio plays
// instead: a ScriptProcessorNode, which takes blocks of 256 frames and more
// and keeps up only with 1024 or more.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "live_audio.h"
#include "platform/machine.h"
#include "sdl_audio.h"

extern "C" {
int tonmera_web_audio_supported();
void tonmera_web_audio_open(int rate);
void tonmera_web_audio_close();
void tonmera_web_audio_installed();
}

namespace platform::live {
namespace {

constexpr int kSdlBlock = 1024;
constexpr int kQuantum = 128;
constexpr int kRingQuanta = 4;   // as library_tonmera.js keeps

sound::PullFn g_pull = nullptr;
int16_t g_chunk[kQuantum];

class WorkletAudio final : public sound::AudioDevice {
 public:
  ~WorkletAudio() override { close(); }
  bool open(int rate, int /*block*/, sound::PullFn pull, std::string& report) override {
    g_pull = pull;
    tonmera_web_audio_open(rate);
    char line[160];
    std::snprintf(line, sizeof line, "sound: Web Audio worklet, %d Hz mono, ring of %d x %d frames (%.1f ms)",
                  rate, kRingQuanta, kQuantum, 1000.0 * kRingQuanta * kQuantum / rate);
    report = line;
    return true;
  }
  void close() override {
    if (!g_pull) return;
    tonmera_web_audio_close();
    g_pull = nullptr;
  }
};

class SdlBrowserAudio final : public sound::AudioDevice {
 public:
  bool open(int rate, int block, sound::PullFn pull, std::string& report) override {
    return sdl_->open(rate, std::max(block, kSdlBlock), pull, report);
  }
  void close() override { sdl_->close(); }

 private:
  std::unique_ptr<sound::AudioDevice> sdl_ = make_sdl_audio();
};

std::unique_ptr<sound::AudioDevice> make_browser_audio() {
  if (tonmera_web_audio_supported()) return std::make_unique<WorkletAudio>();
  return std::make_unique<SdlBrowserAudio>();
}

}  // namespace

void install_live_audio() {
  tonmera_web_audio_installed();
  sound::set_audio_device_factory(&make_browser_audio);
}

}  // namespace platform::live

// The page asks for the next n <= 128 frames of the stream.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* tonmera_web_audio_pull(int n) {
  using platform::live::g_chunk;
  n = std::clamp(n, 0, int(std::size(g_chunk)));
  if (platform::live::g_pull) platform::live::g_pull(g_chunk, n);
  else std::fill(g_chunk, g_chunk + n, int16_t(0));
  return g_chunk;
}

// A tap on the title screen counts as its key: the page sends the first tap
// made before any key as a space bar.
extern "C" EMSCRIPTEN_KEEPALIVE void tonmera_web_title_tap() { platform::host_key(' ', 0x39); }
