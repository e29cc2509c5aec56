// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's audio output: an AudioWorklet fed by the page from the chip's
// stream, two 128-frame quanta ahead of what it plays (library_tonmera.js,
// audio-worklet.js), the machine running no further ahead than that. The context runs at the chip's own rate, so the stream
// goes out unconverted. Where the page has no AudioWorklet (an old browser,
// or a page not served from a secure origin), SDL's browser audio plays
// instead: a ScriptProcessorNode, which takes blocks of 256 frames and more
// and keeps up only with 1024 or more.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "host/host.h"
#include "host/web/bridge.h"
#include "opl_stream.h"
#include "platform/i18n.h"
#include "platform/machine.h"
#include "sdl_audio.h"

namespace platform::live::host {
namespace {

constexpr int kSdlBlock = 1024;
constexpr int kQuantum = 128;
constexpr int kRingQuanta = 2;   // as library_tonmera.js keeps
// How far the machine runs past the ring's end: resumed by a report, the
// program has half a quantum to go, not a whole one, before the chunk the
// worklet needs next is complete: on a loaded machine, half the short
// quanta of no lead at all, for 1.3 ms more from click to sound.
constexpr int kLeadFrames = kQuantum / 2;
// SDL's output that has taken nothing for this long stood (its context
// waits for the page's first key or tap, or was suspended).
constexpr double kSdlStoodMs = 100;

// What the page's output takes of the chip's stream. No thread renders the
// stream while the output stands, so it is left behind the machine clock
// then, and caught up when the output goes on.
struct Feed {
  sound::PullFn pull = nullptr;
  int rate = 0;
  uint64_t start_ns = 0;   // the machine time of the stream's sample 0
  uint64_t pulled = 0;     // samples handed out

  void open(sound::PullFn p, int r) {
    pull = p;
    rate = r;
    start_ns = now_ns();   // sound::start opens the output at the stream's start
    pulled = 0;
  }
  // The stream's position: what was handed out, less the silence the stream
  // put before it and into its gaps.
  uint64_t position() const {
    const sound::LiveStats s = sound::live_stats();
    return pulled - s.lead_in_samples - s.gap_samples;
  }
  // The sample at the machine clock: the stream is complete up to it.
  uint64_t safe_end() const { return sound::sample_at(now_ns(), start_ns, rate); }
  // How far the machine may run: a ring's depth and a half quantum past the
  // sample the worklet plays now (what it has been handed, less what it
  // still holds). A chunk is taken as soon as the machine has passed it, so
  // a write reaches the worklet about a ring ahead of its sample; a lead
  // past what was taken, as a device's thread needs, would only add to
  // that. The time is rounded up, so that the machine clock there has
  // reached the sample.
  uint64_t limit_ns(uint64_t queued) const {
    const uint64_t at = position();
    const uint64_t limit = at - std::min(at, queued) + uint64_t(kRingQuanta * kQuantum + kLeadFrames);
    constexpr uint64_t kNsPerSecond = 1'000'000'000;
    const uint64_t r = uint64_t(rate);
    return start_ns + limit / r * kNsPerSecond + (limit % r * kNsPerSecond + r - 1) / r;
  }
  void take(int16_t* out, int n) {
    pull(out, n);
    pulled += uint64_t(n);
  }
  // Renders the stream and leaves it out (nobody heard it) up to `margin`
  // samples short of the machine clock, so that the next note sounds as
  // soon as after any other wait.
  void catch_up(uint64_t margin) {
    int16_t scratch[kQuantum];
    while (position() + kQuantum + margin <= safe_end()) take(scratch, kQuantum);
  }
};

Feed g_feed;
int16_t g_chunk[kQuantum];
// The open output: it alone knows whether it takes the stream now.
bool (*g_taking)() = nullptr;

bool worklet_taking() { return tonmera_web_audio_taking() != 0; }

class WorkletAudio final : public sound::AudioDevice {
 public:
  ~WorkletAudio() override { close(); }
  bool open(int rate, int /*block*/, sound::PullFn pull, std::string& report) override {
    g_feed.open(pull, rate);
    g_taking = &worklet_taking;
    tonmera_web_audio_open(rate);
    char line[160];
    std::snprintf(line, sizeof line,
                  i18n::tr_utf8("sound: Web Audio worklet, %d Hz mono, ring of %d x %d frames (%.1f ms)"), rate,
                  kRingQuanta, kQuantum, 1000.0 * kRingQuanta * kQuantum / rate);
    report = line;
    return true;
  }
  void close() override {
    if (!g_feed.pull) return;
    tonmera_web_audio_close();
    g_feed.pull = nullptr;
    g_taking = nullptr;
  }
};

// SDL's callback runs on the page's thread, between the program's waits.
// After a stand the stream is caught up first, to a block short of the
// machine clock, so that the blocks that follow find the stream there.
class SdlBrowserAudio final : public sound::AudioDevice {
 public:
  ~SdlBrowserAudio() override { close(); }
  bool open(int rate, int block, sound::PullFn pull, std::string& report) override {
    g_feed.open(pull, rate);
    last_ms_ = -1;
    g_taking = &taking;
    if (sdl_->open(rate, std::max(block, kSdlBlock), &take, report)) return true;
    g_feed.pull = nullptr;
    g_taking = nullptr;
    return false;
  }
  void close() override {
    if (!g_feed.pull) return;
    sdl_->close();
    g_feed.pull = nullptr;
    g_taking = nullptr;
  }

 private:
  static bool taking() { return last_ms_ >= 0 && emscripten_get_now() - last_ms_ <= kSdlStoodMs; }

  static void take(int16_t* out, int n) {
    const double now = emscripten_get_now();
    if (last_ms_ < 0 || now - last_ms_ > kSdlStoodMs) g_feed.catch_up(uint64_t(n));
    last_ms_ = now;
    g_feed.take(out, n);
  }

  static inline double last_ms_ = -1;   // when SDL last took a block
  std::unique_ptr<sound::AudioDevice> sdl_ = make_sdl_audio();
};

std::unique_ptr<sound::AudioDevice> make_browser_audio() {
  if (tonmera_web_audio_supported()) return std::make_unique<WorkletAudio>();
  return std::make_unique<SdlBrowserAudio>();
}

}   // namespace

// The page's audio has no library of its own to print, nor a dynamic loader.
void quiet_audio_library() {}

// What the output has played (the worklet) or taken (SDL's) paces the
// machine while it takes the stream; the page's clock does before it
// starts, while it sleeps and should it stop.
// The machine asks when it reaches its limit: the worklet takes what the
// machine has completed first, before the program draws or waits, so that
// the ring is topped up as early as it can be.
std::optional<uint64_t> output_limit_ns() {
  if (!g_taking || !g_taking()) return std::nullopt;
  if (g_taking != &worklet_taking) return sound::device_limit_ns();
  tonmera_web_audio_feed();
  return g_feed.limit_ns(uint64_t(std::max(0, tonmera_web_audio_queued())));
}

// No thread takes the stream while the program waits: the page feeds the
// worklet from its reports, SDL's callback comes between the program's
// sleeps. The worklet's ring is topped up first; when it has no room, the
// wait lasts until the worklet's next report, which feeds it.
void wait_for_output(uint64_t /*t_ns*/, uint64_t max_wait_ns) {
  const bool worklet = g_taking == &worklet_taking;
  if (worklet && tonmera_web_audio_feed()) return;
  tonmera_web_sleep(double(max_wait_ns) / 1e6, worklet ? 1 : 0);
}

void install_audio() {
  tonmera_web_audio_installed();
  sound::set_audio_device_factory(&make_browser_audio);
}

}   // namespace platform::live::host

// The page asks for the next n <= 128 frames of the stream, while the
// program waits. Null while they would reach past the machine clock: the
// program has not come that far, and its writes there are still to come
// (the stream would have to put silence in their place, even within a note).
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* tonmera_web_audio_pull(int n) {
  namespace l = platform::live::host;
  n = std::clamp(n, 0, int(std::size(l::g_chunk)));
  if (!l::g_feed.pull) return nullptr;
  if (l::g_feed.position() + uint64_t(n) > l::g_feed.safe_end()) return nullptr;
  l::g_feed.take(l::g_chunk, n);
  return l::g_chunk;
}

// The worklet plays again (at its start, or woken from its sleep): the
// stream, left behind the machine clock while it stood, is rendered up to it
// and left out.
extern "C" EMSCRIPTEN_KEEPALIVE void tonmera_web_audio_catch_up() {
  if (platform::live::host::g_feed.pull) platform::live::host::g_feed.catch_up(0);
}

// For the benchmark and the tests: 0 key-on writes handed to the output so
// far, 1 the mean and 2 the longest time (ms) from such a write to the chunk
// holding it being taken, 3 samples of silence in gaps (the output reached
// the machine clock), 4 samples of silence before the stream began.
extern "C" EMSCRIPTEN_KEEPALIVE double tonmera_web_audio_stat(int which) {
  const platform::sound::LiveStats s = platform::sound::live_stats();
  switch (which) {
    case 0: return double(s.key_ons);
    case 1: return s.key_ons ? double(s.key_on_latency_sum_ns) / double(s.key_ons) / 1e6 : 0.0;
    case 2: return double(s.key_on_latency_max_ns) / 1e6;
    case 3: return double(s.gap_samples);
    default: return double(s.lead_in_samples);
  }
}
