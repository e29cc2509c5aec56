// The AdLib card: the chip on the bus, its stream, the live device and the
// recording.
//
// Threads: the program's thread runs the chip (ports, timers, register file)
// and queues its writes. Headless, it also renders. Live, the device's thread
// renders in pull(), as it takes the stream; while no device takes it, the
// service thread renders up to the machine clock. The service thread also
// writes the recording, notices a device that went away and tries to open
// one again. Everything the program's thread shares with them sits behind
// queue_mutex (the writes), render_mutex (the stream and what follows it) and
// pull_mutex (how far the device has taken the stream).
#include "platform/sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "live_pacer.h"
#include "opl2_chip.h"
#include "opl_stream.h"
#include "platform/machine.h"
#include "ports.h"
#include "wav_writer.h"

namespace platform::sound {

namespace {

// The block asked of a live device: 1.3 ms.
constexpr int kDeviceBlock = 64;
// How far the machine may run ahead of what the device has taken: the
// device's next block (the largest it asked for) and a slack for the
// program's thread to wake and for the jitter of the device's calls, 1.9 ms
// at first, a little more after every gap, up to 3.2 ms. A click polled by
// the program reaches the device within this lead and the note's own
// register time (the chip reset and the voice, 6.7 ms at ISA speed).
constexpr uint64_t kLeadSlack = 96;
constexpr uint64_t kLeadSlackGrowth = 16;
constexpr uint64_t kLeadSlackMax = 160;
// The recording reaches the disk at least this often (milliseconds).
constexpr int kFlushIntervalMs = 250;
// How often the service thread looks at the device (milliseconds).
constexpr int kServiceIntervalMs = 50;
// Without a device, one is tried again this often (milliseconds).
constexpr int kRetryIntervalMs = 1000;
// A device that asks before the program has got as far waits up to this
// long for it (the device still has what it was given before to play).
constexpr uint64_t kPullPatienceNs = 600'000;
// An open device that has asked for nothing in this long has gone away.
constexpr uint64_t kDeviceSilentNs = 1'000'000'000;

uint64_t wall_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Machine nanoseconds from sample 0 to sample n.
uint64_t ns_of_samples(uint64_t n) {
  constexpr uint64_t kNsPerSecond = 1'000'000'000;
  return n / kSampleRate * kNsPerSecond + n % kSampleRate * kNsPerSecond / kSampleRate;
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
        pacer(kDeviceBlock, kLeadSlack, kLeadSlackGrowth, kLeadSlackMax) {}

  void on_write(uint8_t reg, uint8_t value, uint64_t t_ns);

  // Live: renders n stream samples into out and keeps them for the
  // recording. render_mutex held.
  void render(int16_t* out, std::size_t n);
  // Live, while no device takes the stream: takes the queue and renders up
  // to the machine clock. render_mutex held.
  void render_to_clock();
  // Headless: renders up to the sample at machine time t.
  void render_headless_to(uint64_t t_ns);
  // Live: moves the writes queued by the program's thread into the stream.
  // render_mutex held.
  void take_queue();
  void pull(int16_t* out, int n);
  void count_key_ons();    // render_mutex held
  // How far the device has taken the stream; with on, whether a device
  // takes it at all.
  void set_taken(uint64_t position);
  void set_taken(uint64_t position, bool on);
  uint64_t limit_ns() const { return start_ns + ns_of_samples(pacer.limit(taken)); }

  bool open_device(bool first);
  void watch_device();
  void close_device();
  void service_loop();
  void write_recording();   // live: what the renderer left for the disk

  Config config;
  uint64_t start_ns;
  bool live;
  Opl2Chip chip;

  std::mutex render_mutex;
  OplStream stream;
  LivePacer pacer;
  std::vector<int16_t> all;           // headless: the whole stream
  std::vector<int16_t> for_disk;      // live: rendered, not yet in the file
  std::vector<int16_t> scratch;
  uint64_t last_flush_sample = 0;     // headless
  LiveStats stats;
  std::deque<KeyOn> key_ons_rendering;
  std::unique_ptr<AudioDevice> device;

  std::mutex queue_mutex;
  std::vector<StampedWrite> queue;
  std::vector<KeyOn> key_ons_queued;

  // How far the device has taken the stream; device_on: a device takes it.
  std::mutex pull_mutex;
  std::condition_variable pulled;
  uint64_t taken = 0;
  bool device_on = false;
  std::atomic<uint64_t> last_pull_wall_ns{0};
  std::atomic<bool> audible{false};

  WavWriter wav;
  bool wav_failed_reported = false;

  std::thread service;
  std::mutex service_mutex;
  std::condition_variable service_wake;
  bool service_quit = false;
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
  if (end > stream.position()) {
    scratch.resize(std::size_t(end - stream.position()));
    render(scratch.data(), scratch.size());
  }
  key_ons_rendering.clear();   // nobody hears them
  stats.late_writes = stream.late_writes();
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

void Session::set_taken(uint64_t position) {
  {
    std::lock_guard lock(pull_mutex);
    taken = position;
  }
  pulled.notify_all();
}

void Session::set_taken(uint64_t position, bool on) {
  {
    std::lock_guard lock(pull_mutex);
    taken = position;
    device_on = on;
  }
  pulled.notify_all();
}

void Session::count_key_ons() {
  const uint64_t now = wall_ns();
  while (!key_ons_rendering.empty() && key_ons_rendering.front().sample < stream.position()) {
    const uint64_t latency = now - key_ons_rendering.front().wall_ns;
    key_ons_rendering.pop_front();
    ++stats.key_ons;
    stats.key_on_latency_sum_ns += latency;
    stats.key_on_latency_max_ns = std::max(stats.key_on_latency_max_ns, latency);
  }
}

void Session::pull(int16_t* out, int n) {
  // A program a little late to wake costs a moment's wait here, not a gap.
  uint64_t want;
  {
    std::lock_guard lock(render_mutex);
    want = stream.position() + uint64_t(n);
  }
  for (const uint64_t until = wall_ns() + kPullPatienceNs;
       sample_at(platform::now_ns(), start_ns, kSampleRate) < want && wall_ns() < until;)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  uint64_t position = 0;
  {
    std::lock_guard lock(render_mutex);
    // The queue first: a write queued after this was stamped at the clock
    // read below or later, so it is never late.
    take_queue();
    const uint64_t safe_end = sample_at(platform::now_ns(), start_ns, kSampleRate);
    const BlockPlan plan = pacer.plan(uint64_t(n), stream.position(), safe_end);
    std::fill(out, out + plan.lead_in, int16_t(0));
    render(out + plan.lead_in, std::size_t(plan.render));
    std::fill(out + plan.lead_in + plan.render, out + n, int16_t(0));
    count_key_ons();
    ++stats.blocks;
    stats.device_samples += uint64_t(n);
    stats.gaps = pacer.gaps();
    stats.gap_samples = pacer.gap_samples();
    stats.lead_in_samples = pacer.lead_in_samples();
    stats.late_writes = stream.late_writes();
    position = stream.position();
  }
  last_pull_wall_ns.store(wall_ns(), std::memory_order_relaxed);
  set_taken(position);
}

void pull_from_session(int16_t* out, int n) {
  // The device is closed before the session goes, so the session is there.
  g_session->pull(out, n);
}

void Session::write_recording() {
  std::vector<int16_t> chunk;
  {
    std::lock_guard lock(render_mutex);
    chunk.swap(for_disk);
  }
  wav.append(chunk.data(), chunk.size());
  if (!wav.flush()) report_recording_failure(*this);
}

// Opens a device to take the stream from the machine clock on. The first
// time it says on stderr what it got, or that there is none; later tries say
// only a success.
bool Session::open_device(bool first) {
  if (!g_factory) {
    if (first) std::fprintf(stderr, "tonmera: no audio output in this build, running silently\n");
    return false;
  }
  std::unique_ptr<AudioDevice> d = g_factory();
  if (!d) return false;
  std::string report;
  if (!d->open(kSampleRate, kDeviceBlock, &pull_from_session, report)) {
    if (first)
      std::fprintf(stderr, "tonmera: %s, running silently\n", report.empty() ? "no audio device" : report.c_str());
    return false;
  }
  audible.store(d->audible());
  {
    // Level with the machine: the device goes on from where the program is
    // (the program waited for nobody while the device opened).
    std::lock_guard lock(render_mutex);
    render_to_clock();
    pacer.restart();
    device = std::move(d);
    ++stats.devices_opened;
    last_pull_wall_ns.store(wall_ns(), std::memory_order_relaxed);
    set_taken(stream.position(), true);
  }
  std::fprintf(stderr, first ? "tonmera: %s\n" : "tonmera: the audio device is back: %s\n", report.c_str());
  return true;
}

void Session::close_device() {
  std::unique_ptr<AudioDevice> d;
  {
    std::lock_guard lock(render_mutex);
    d.swap(device);
  }
  // Outside render_mutex: closing waits for a pull in progress.
  if (d) d->close();
  set_taken(0, false);
  audible.store(false);
}

// Only the service thread changes the device while it runs, so it may look
// at it without render_mutex (which the device's own thread takes in pull,
// under the device's locks).
void Session::watch_device() {
  if (!device) return;
  const bool gone = device->lost() ||
                    wall_ns() - last_pull_wall_ns.load(std::memory_order_relaxed) > kDeviceSilentNs;
  if (!gone) return;
  {
    std::lock_guard lock(render_mutex);
    ++stats.devices_lost;
  }
  close_device();
  std::fprintf(stderr, "tonmera: the audio device went away; running silently until it is back\n");
}

void Session::service_loop() {
  uint64_t last_flush = wall_ns();
  uint64_t last_try = last_flush;
  std::unique_lock lock(service_mutex);
  while (!service_quit) {
    service_wake.wait_for(lock, std::chrono::milliseconds(kServiceIntervalMs));
    if (service_quit) break;
    lock.unlock();
    watch_device();
    const uint64_t now = wall_ns();
    bool have_device;
    {
      std::lock_guard r(render_mutex);
      have_device = device != nullptr;
      if (!have_device) render_to_clock();
    }
    if (wav.is_open() && now - last_flush >= uint64_t(kFlushIntervalMs) * 1'000'000) {
      last_flush = now;
      write_recording();
    }
    if (!have_device && g_factory && now - last_try >= uint64_t(kRetryIntervalMs) * 1'000'000) {
      last_try = now;
      open_device(false);
    }
    lock.lock();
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
    g.open_device(true);
    try {
      g.service = std::thread([&g] { g.service_loop(); });
    } catch (const std::system_error&) {
      // A host without threads (the browser page): its one device is never
      // lost, and there is nothing to render for while it plays; a
      // recording is written at the end.
    }
  }
  return true;
}

void stop() {
  if (!g_session) return;
  Session& s = *g_session;
  dos::detach_ports(&s.chip);
  if (s.service.joinable()) {
    {
      std::lock_guard lock(s.service_mutex);
      s.service_quit = true;
    }
    s.service_wake.notify_all();
    s.service.join();
  }
  if (s.live) {
    s.close_device();
    // The device plays a little behind; the recording gets the rest.
    {
      std::lock_guard lock(s.render_mutex);
      s.render_to_clock();
    }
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

std::optional<uint64_t> device_limit_ns() {
  if (!g_session || !g_session->live) return std::nullopt;
  Session& s = *g_session;
  std::lock_guard lock(s.pull_mutex);
  if (!s.device_on) return std::nullopt;
  return s.limit_ns();
}

void wait_for_device(uint64_t t_ns, uint64_t max_wait_ns) {
  if (!g_session || !g_session->live) return;
  Session& s = *g_session;
  std::unique_lock lock(s.pull_mutex);
  s.pulled.wait_for(lock, std::chrono::nanoseconds(max_wait_ns),
                    [&] { return !s.device_on || s.limit_ns() >= t_ns; });
}

Output output() {
  if (!g_session || !g_session->live) return Output::none;
  return g_session->audible.load() ? Output::playing : Output::silent;
}

LiveStats live_stats() {
  if (!g_session) return {};
  std::lock_guard lock(g_session->render_mutex);
  return g_session->stats;
}

}  // namespace platform::sound
