// SPDX-License-Identifier: GPL-2.0-or-later
// The AdLib card: the chip on the bus and its stream, rendered as the writes
// come (headless) or taken by a live device (LiveStream), and recorded.
#include "platform/sound_device.h"

#include <memory>
#include <mutex>

#include "live_stream.h"
#include "opl2_chip.h"
#include "opl_stream.h"
#include "platform/machine.h"
#include "ports.h"
#include "recorder.h"

namespace platform::sound {

namespace {

class Card {
 public:
  // recorder: the recording to go on with (a machine reset), or none.
  Card(const Config& c, std::unique_ptr<Recorder> recorder)
      : config_(c),
        start_ns_(platform::now_ns()),
        chip_([this](uint8_t r, uint8_t v, uint64_t t) { on_write(r, v, t); }),
        stream_(kSampleRate),
        recorder_(recorder ? std::move(recorder) : std::make_unique<Recorder>()) {
    recorder_->restart_stream();
  }
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  // false with a message when the recording cannot be created.
  bool open_recording(std::string& error) {
    return config_.record_path.empty() || recorder_->open(config_.record_path, kSampleRate, error);
  }
  // Puts the chip on the bus and, live, opens the device.
  void start(AudioDeviceFactory factory);
  // Off the bus, everything rendered up to the machine clock and recorded;
  // the recording is closed, or handed back to go on in another card.
  void stop();
  std::unique_ptr<Recorder> stop_keeping_recording();

  bool live() const { return config_.live_audio; }
  const Config& config() const { return config_; }
  const Opl2Chip& chip() const { return chip_; }
  LiveStream* live_stream() { return live_.get(); }
  std::string recording_failure() const { return recorder_->failure(); }
  // Headless: everything rendered up to the machine clock.
  const std::vector<int16_t>& rendered() {
    render_to(platform::now_ns());
    return all_;
  }

 private:
  void on_write(uint8_t reg, uint8_t value, uint64_t t_ns);
  // Headless: renders up to the sample at machine time t.
  void render_to(uint64_t t_ns);

  Config config_;
  uint64_t start_ns_;
  Opl2Chip chip_;
  OplStream stream_;
  dos::PortHandle ports_;
  std::unique_ptr<Recorder> recorder_;
  std::vector<int16_t> all_;           // headless: the whole stream
  std::unique_ptr<LiveStream> live_;   // live: the device's side
};

std::unique_ptr<Card> g_card;
AudioDeviceFactory g_factory = nullptr;
// Why the last card's recording stopped early, once it is over.
std::mutex g_recording_error_mutex;
std::string g_recording_error;

void Card::start(AudioDeviceFactory factory) {
  if (live()) live_ = std::make_unique<LiveStream>(stream_, *recorder_, start_ns_, factory, config_.threads);
  ports_.install(dos::kOplIndexStatus, dos::kOplData, &chip_);
  if (live_) live_->start();
}

void Card::stop() {
  std::unique_ptr<Recorder> recording = stop_keeping_recording();
  recording->close();
  recorder_ = std::move(recording);   // for its failure
}

std::unique_ptr<Recorder> Card::stop_keeping_recording() {
  ports_.uninstall();
  if (live_)
    live_->stop();
  else
    render_to(platform::now_ns());
  live_.reset();
  return std::move(recorder_);
}

void Card::on_write(uint8_t reg, uint8_t value, uint64_t t_ns) {
  const StampedWrite w{sample_at(t_ns, start_ns_, kSampleRate), reg, value};
  if (live_) {
    live_->queue(w);
    return;
  }
  render_to(t_ns);
  stream_.queue(w);
}

void Card::render_to(uint64_t t_ns) {
  const uint64_t end = sample_at(t_ns, start_ns_, kSampleRate);
  if (end <= stream_.position()) return;
  const std::size_t at = all_.size();
  const auto n = std::size_t(end - stream_.position());
  all_.resize(at + n);
  stream_.render(all_.data() + at, n);
  recorder_->append(all_.data() + at, n, end);
}

LiveStream* live_stream() { return g_card ? g_card->live_stream() : nullptr; }

// The machine was reset and its clock is at 0 again: a running card starts
// again as start would, and its recording goes on in the same file.
void restart_with_machine() {
  if (!g_card) return;
  const Config config = g_card->config();
  std::unique_ptr<Recorder> recording = g_card->stop_keeping_recording();
  g_card.reset();
  g_card = std::make_unique<Card>(config, std::move(recording));
  g_card->start(g_factory);
}

}   // namespace

bool start(const Config& config, std::string& error) {
  platform::on_reset(restart_with_machine);
  stop();
  {
    std::lock_guard lock(g_recording_error_mutex);
    g_recording_error.clear();
  }
  auto s = std::make_unique<Card>(config, nullptr);
  if (!s->open_recording(error)) return false;
  g_card = std::move(s);
  g_card->start(g_factory);
  return true;
}

void stop() {
  if (!g_card) return;
  g_card->stop();
  {
    std::lock_guard lock(g_recording_error_mutex);
    g_recording_error = g_card->recording_failure();
  }
  g_card.reset();
}

std::string recording_error() {
  if (g_card) return g_card->recording_failure();
  std::lock_guard lock(g_recording_error_mutex);
  return g_recording_error;
}

std::vector<int16_t> rendered() {
  if (!g_card || g_card->live()) return {};
  return g_card->rendered();
}

uint8_t chip_register(uint8_t index) { return g_card ? g_card->chip().reg(index) : 0; }

void set_audio_device_factory(AudioDeviceFactory factory) { g_factory = factory; }

std::optional<uint64_t> device_limit_ns() {
  LiveStream* l = live_stream();
  return l ? l->device_limit_ns() : std::nullopt;
}

void wait_for_device(uint64_t t_ns, uint64_t max_wait_ns) {
  if (LiveStream* l = live_stream()) l->wait_for_device(t_ns, max_wait_ns);
}

void wake_device_wait() { LiveStream::wake_waiting(); }

Output output() {
  LiveStream* l = live_stream();
  if (!l) return Output::NotLive;
  return l->audible() ? Output::Playing : Output::Silent;
}

LiveStats live_stats() {
  LiveStream* l = live_stream();
  return l ? l->stats() : LiveStats{};
}

}   // namespace platform::sound
