// The AdLib card: the chip on the bus, its stream, the live device and the
// recording.
//
// Threads: the program's thread runs the chip (ports, timers, register file)
// and queues its writes. Headless, it also renders. Live, the device's thread
// renders in pull(); without a device but with a recording, the recorder's
// thread does. Everything the program's thread shares with them sits behind
// queue_mutex (the writes) and render_mutex (the stream and what follows it).
#include "platform/sound.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "live_pacer.h"
#include "opl2_chip.h"
#include "opl_stream.h"
#include "platform/machine.h"
#include "ports.h"
#include "wav_writer.h"

namespace platform::sound {

namespace {

// The block asked of a live device: 2.6 ms. The program's note starts with a
// chip reset of 6.4 ms at ISA speed; with this block the note's first sample
// reaches the device within about 10 ms of the reset's first write.
constexpr int kDeviceBlock = 128;
// How far behind the machine clock a live device is kept while quiet, for
// the jitter of its calls (0.6 ms).
constexpr uint64_t kLiveMargin = 32;
// An output whose last block peaked no higher than this is heard as silence.
constexpr int kQuietPeak = 8;
// The recording reaches the disk at least this often (milliseconds).
constexpr int kFlushIntervalMs = 250;

uint64_t wall_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

struct KeyOn {
  uint64_t sample;
  uint64_t wall_ns;
};

bool is_key_on(uint8_t reg, uint8_t value) { return reg >= 0xB0 && reg <= 0xB8 && (value & 0x20); }

struct Session {
  explicit Session(const Config& c)
      : config(c),
        start_ns(platform::now_ns()),
        live(c.live_audio),
        chip([this](uint8_t r, uint8_t v, uint64_t t) { on_write(r, v, t); }),
        stream(kSampleRate),
        pacer(kLiveMargin) {}

  void on_write(uint8_t reg, uint8_t value, uint64_t t_ns);

  // Live: renders n stream samples into out and keeps them for the
  // recording. render_mutex held.
  void render(int16_t* out, std::size_t n);
  // Live, with nothing pacing the stream: takes the queue and renders up to
  // the machine clock. render_mutex held.
  void render_to_clock();
  // Headless: renders up to the sample at machine time t.
  void render_headless_to(uint64_t t_ns);
  // Live: moves the writes queued by the program's thread into the stream.
  // render_mutex held.
  void take_queue();
  void pull(int16_t* out, int n);
  void recorder_loop();
  void write_recording();   // live: what the renderer left for the disk

  Config config;
  uint64_t start_ns;
  bool live;
  Opl2Chip chip;
  bool rendering = true;    // false: live with neither device nor recording

  std::mutex render_mutex;
  OplStream stream;
  LivePacer pacer;
  std::vector<int16_t> all;           // headless: the whole stream
  std::vector<int16_t> for_disk;      // live: rendered, not yet in the file
  std::vector<int16_t> scratch;
  int16_t last_out = 0;
  int last_peak = 0;
  uint64_t last_flush_sample = 0;     // headless
  LiveStats stats;
  std::deque<KeyOn> key_ons_rendering;

  std::mutex queue_mutex;
  std::vector<StampedWrite> queue;
  std::vector<KeyOn> key_ons_queued;

  WavWriter wav;
  bool wav_failed_reported = false;

  std::unique_ptr<AudioDevice> device;
  std::thread recorder;
  std::mutex recorder_mutex;
  std::condition_variable recorder_wake;
  bool recorder_quit = false;
};

std::unique_ptr<Session> g_session;
AudioDeviceFactory g_factory = nullptr;
std::mutex g_recording_error_mutex;
std::string g_recording_error;

void report_recording_failure(Session& s) {
  if (s.wav_failed_reported) return;
  s.wav_failed_reported = true;
  std::fprintf(stderr, "%s; the recording stops here\n", s.wav.error().c_str());
  std::lock_guard lock(g_recording_error_mutex);
  g_recording_error = s.wav.error();
}

void Session::on_write(uint8_t reg, uint8_t value, uint64_t t_ns) {
  if (!rendering) return;
  const StampedWrite w{sample_at(t_ns, start_ns, kSampleRate), reg, value};
  if (!live) {
    render_headless_to(t_ns);
    stream.queue(w);
    return;
  }
  std::lock_guard lock(queue_mutex);
  queue.push_back(w);
  if (is_key_on(reg, value)) key_ons_queued.push_back({w.sample, wall_ns()});
}

void Session::render(int16_t* out, std::size_t n) {
  stream.render(out, n);
  if (wav.is_open()) for_disk.insert(for_disk.end(), out, out + n);
}

void Session::render_to_clock() {
  take_queue();
  const uint64_t end = sample_at(platform::now_ns(), start_ns, kSampleRate);
  if (end <= stream.position()) return;
  scratch.resize(std::size_t(end - stream.position()));
  render(scratch.data(), scratch.size());
}

void Session::render_headless_to(uint64_t t_ns) {
  const uint64_t end = sample_at(t_ns, start_ns, kSampleRate);
  if (end <= stream.position()) return;
  const std::size_t at = all.size();
  const auto n = std::size_t(end - stream.position());
  all.resize(at + n);
  stream.render(all.data() + at, n);
  if (wav.is_open()) {
    wav.append(all.data() + at, n);
    if (end - last_flush_sample >= uint64_t(kSampleRate) * kFlushIntervalMs / 1000) {
      last_flush_sample = end;
      if (!wav.flush()) report_recording_failure(*this);
    }
  }
}

void Session::take_queue() {
  std::lock_guard lock(queue_mutex);
  for (const StampedWrite& w : queue) stream.queue(w);
  queue.clear();
  key_ons_rendering.insert(key_ons_rendering.end(), key_ons_queued.begin(), key_ons_queued.end());
  key_ons_queued.clear();
}

void Session::pull(int16_t* out, int n) {
  std::lock_guard lock(render_mutex);
  take_queue();
  const uint64_t safe_end = sample_at(platform::now_ns(), start_ns, kSampleRate);
  const bool quiet = last_peak <= kQuietPeak && stream.pending() == 0;
  const BlockPlan plan = pacer.plan(uint64_t(n), stream.position(), safe_end, quiet);

  for (uint64_t left = plan.skip; left > 0;) {
    const auto k = std::size_t(std::min<uint64_t>(left, 4096));
    scratch.resize(k);
    render(scratch.data(), k);
    left -= k;
  }
  std::fill(out, out + plan.hold, last_out);
  render(out + plan.hold, std::size_t(plan.render));

  int peak = 0;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(out[i])));
  last_peak = peak;
  if (n > 0) last_out = out[n - 1];

  const uint64_t now = wall_ns();
  while (!key_ons_rendering.empty() && key_ons_rendering.front().sample < stream.position()) {
    const uint64_t latency = now - key_ons_rendering.front().wall_ns;
    key_ons_rendering.pop_front();
    ++stats.key_ons;
    stats.key_on_latency_sum_ns += latency;
    stats.key_on_latency_max_ns = std::max(stats.key_on_latency_max_ns, latency);
  }
  ++stats.blocks;
  stats.skipped = pacer.skipped();
  stats.held = pacer.held();
  stats.late_writes = stream.late_writes();
}

void pull_from_session(int16_t* out, int n) {
  // The device is closed before the session goes, so the session is there.
  g_session->pull(out, n);
}

void Session::write_recording() {
  std::vector<int16_t> chunk;
  {
    std::lock_guard lock(render_mutex);
    if (!device) render_to_clock();
    chunk.swap(for_disk);
  }
  wav.append(chunk.data(), chunk.size());
  if (!wav.flush()) report_recording_failure(*this);
}

void Session::recorder_loop() {
  std::unique_lock lock(recorder_mutex);
  while (!recorder_quit) {
    recorder_wake.wait_for(lock, std::chrono::milliseconds(kFlushIntervalMs));
    if (recorder_quit) break;
    lock.unlock();
    write_recording();
    lock.lock();
  }
}

void open_device(Session& s) {
  if (!g_factory) {
    std::fprintf(stderr, "tonmera: no audio output in this build, running silently\n");
    return;
  }
  std::unique_ptr<AudioDevice> d = g_factory();
  std::string report;
  if (d && d->open(kSampleRate, kDeviceBlock, &pull_from_session, report)) {
    s.device = std::move(d);
    std::fprintf(stderr, "tonmera: %s\n", report.c_str());
  } else {
    std::fprintf(stderr, "tonmera: %s, running silently\n",
                 report.empty() ? "no audio device" : report.c_str());
  }
}

}  // namespace

bool start(const Config& config, std::string& error) {
  stop();
  {
    std::lock_guard lock(g_recording_error_mutex);
    g_recording_error.clear();
  }
  auto s = std::make_unique<Session>(config);
  if (!config.record_path.empty() && !s->wav.open(config.record_path, kSampleRate, error))
    return false;
  dos::attach_ports(dos::kOplIndexStatus, dos::kOplData, &s->chip);
  g_session = std::move(s);

  Session& g = *g_session;
  if (g.live) {
    open_device(g);
    g.rendering = g.device || g.wav.is_open();
    if (g.wav.is_open()) g.recorder = std::thread([&g] { g.recorder_loop(); });
  }
  return true;
}

void stop() {
  if (!g_session) return;
  Session& s = *g_session;
  dos::detach_ports(&s.chip);
  if (s.device) s.device->close();
  if (s.recorder.joinable()) {
    {
      std::lock_guard lock(s.recorder_mutex);
      s.recorder_quit = true;
    }
    s.recorder_wake.notify_all();
    s.recorder.join();
  }
  if (s.live) {
    // The device plays a little behind; the recording gets the rest.
    if (s.rendering) {
      std::lock_guard lock(s.render_mutex);
      s.render_to_clock();
    }
    s.device.reset();
    if (s.wav.is_open()) s.write_recording();
  } else {
    s.render_headless_to(platform::now_ns());
  }
  if (s.wav.is_open() && !s.wav.close()) report_recording_failure(s);
  g_session.reset();
}

std::string recording_error() {
  std::lock_guard lock(g_recording_error_mutex);
  return g_recording_error;
}

std::vector<int16_t> rendered() {
  if (!g_session || g_session->live) return {};
  g_session->render_headless_to(platform::now_ns());
  return g_session->all;
}

uint8_t chip_register(uint8_t index) { return g_session ? g_session->chip.reg(index) : 0; }

void set_audio_device_factory(AudioDeviceFactory factory) { g_factory = factory; }

LiveStats live_stats() {
  if (!g_session) return {};
  std::lock_guard lock(g_session->render_mutex);
  return g_session->stats;
}

}  // namespace platform::sound
