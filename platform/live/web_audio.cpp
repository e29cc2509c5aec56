// The browser's audio output. SDL's browser audio (a ScriptProcessorNode)
// takes blocks of 256 frames and more, and keeps up only with 1024 or more.
#include <algorithm>
#include <memory>

#include "live_audio.h"
#include "sdl_audio.h"

extern "C" void tonmera_web_audio_installed();

namespace platform::live {
namespace {

constexpr int kSdlBlock = 1024;

class SdlBrowserAudio final : public sound::AudioDevice {
 public:
  bool open(int rate, int block, sound::PullFn pull, std::string& report) override {
    return sdl_->open(rate, std::max(block, kSdlBlock), pull, report);
  }
  void close() override { sdl_->close(); }

 private:
  std::unique_ptr<sound::AudioDevice> sdl_ = make_sdl_audio();
};

std::unique_ptr<sound::AudioDevice> make_browser_audio() { return std::make_unique<SdlBrowserAudio>(); }

}  // namespace

void install_live_audio() {
  tonmera_web_audio_installed();
  sound::set_audio_device_factory(&make_browser_audio);
}

}  // namespace platform::live
