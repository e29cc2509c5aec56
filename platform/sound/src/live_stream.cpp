// SPDX-License-Identifier: GPL-2.0-or-later
#include "live_stream.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/i18n.h"
#include "platform/machine.h"

namespace platform::sound {

namespace {

// The block asked of a live device, in its own samples: 64 at a server's
// 48 kHz (1.3 ms) is one graph quantum of PipeWire's, as a plain client's.
// At the chip's rate no block maps to a quantum: 128 samples (2.6 ms) were
// resampled by the server into a quantum of 64 and pulled twice now and
// then, 64 forced a quantum of 32 on the whole desktop at twice the
// server's CPU. On PulseAudio 128 samples took a third less of the server's
// CPU but 3 ms more from click to sink; 64 costs it what a plain client's
// 64 do.
constexpr int kDeviceBlock = 64;
// The lead before the device has asked for anything: one 64-sample block.
constexpr uint64_t kFirstBlock = 64;
// How far the machine may run ahead of what the device has taken: the
// device's next block (the largest it asked for, or its burst of blocks) and
// a slack for the jitter of the device's calls, 64 samples (1.3 ms); a
// program a little late to wake is covered by the device's patience below.
// With 64-sample blocks at 48 kHz (67 of the stream's samples) the lead is
// 2.6 ms, and with the note's own register time (the chip reset and the
// voice, 6.7 ms at ISA speed) a click reaches the device within 10 ms. The slack does not grow after gaps: the
// host stalls that cause gaps (2 to 5 ms) are longer than any slack worth
// its latency.
constexpr uint64_t kLeadSlack = 64;
// How often the service thread looks at the device (milliseconds).
constexpr int kServiceIntervalMs = 50;
// The recording is written out this often (milliseconds).
constexpr int kWriteIntervalMs = 250;
// Without a device, one is tried again this often (milliseconds).
constexpr int kRetryIntervalMs = 1000;
// A device that asks before the program has got as far waits up to this
// long for it (the device still has what it was given before to play).
constexpr uint64_t kPullPatienceNs = 600'000;
// A device that has taken blocks and then asked for nothing in this long has
// gone away (a stopped sound server); its drivers ask every 1 to 20 ms.
constexpr uint64_t kDeviceSilentNs = 500'000'000;
// A new device may take this long to start (below): a sound server just
// restarted takes up to 2 s to start a stream.
constexpr uint64_t kDeviceStartNs = 4'000'000'000;
// A new device has started once it has taken this much (20 ms): a stream
// on a PulseAudio server takes one block, then nothing for a second or two.
constexpr uint64_t kStartedSamples = 1024;
// The program waits this long in all for a new device's first block; then
// the machine goes on by the wall clock until it comes.
constexpr uint64_t kStartHoldNs = 200'000'000;
// A close that takes longer than this is left to finish on its own.
constexpr uint64_t kClosePatienceNs = 100'000'000;
// The first opening is waited for this long before the program starts
// without it (a server that does not answer); it says later what it got.
constexpr uint64_t kFirstOpenWaitNs = 2'000'000'000;

uint64_t wall_ns() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Machine nanoseconds from sample 0 to sample n.
uint64_t ns_of_samples(uint64_t n) {
  constexpr uint64_t kNsPerSecond = 1'000'000'000;
  return n / kSampleRate * kNsPerSecond + n % kSampleRate * kNsPerSecond / kSampleRate;
}

bool is_key_on(uint8_t reg, uint8_t value) { return reg >= 0xB0 && reg <= 0xB8 && (value & 0x20); }

// A device's way to the stream. Each open device pulls through a gate of
// its own: a device being dropped is cut off at once, its later pulls get
// silence, while its close may take its time. A gate is lent from the
// opening of a device until its close has returned. It points at the stream
// from the opening on, so that the silence a device gets before the stream
// takes it, or while it is dropped, is counted in the stream's figures.
struct Gate {
  std::mutex mutex;           // held through a pull
  LiveStream* to = nullptr;   // nullptr: silence
  bool lent = false;          // g_gates_mutex
};
constexpr int kGates = 8;
Gate g_gates[kGates];
std::mutex g_gates_mutex;

template <int I>
void pull_through(int16_t* out, int n) {
  Gate& g = g_gates[I];
  std::lock_guard lock(g.mutex);
  if (g.to)
    g.to->pull(I, out, n);
  else
    std::fill(out, out + n, int16_t(0));
}
constexpr PullFn kGatePulls[kGates] = {&pull_through<0>, &pull_through<1>, &pull_through<2>, &pull_through<3>,
                                       &pull_through<4>, &pull_through<5>, &pull_through<6>, &pull_through<7>};
static_assert(std::size(kGatePulls) == kGates);

// A free gate, lent; -1 when every one is still held by a device closing.
int lend_gate() {
  std::lock_guard lock(g_gates_mutex);
  for (int i = 0; i < kGates; ++i)
    if (!g_gates[i].lent) {
      g_gates[i].lent = true;
      return i;
    }
  return -1;
}

void return_gate(int gate) {
  std::lock_guard lock(g_gates_mutex);
  g_gates[gate].lent = false;
}

// Points the gate at the stream (or at silence). Setting it waits for a pull
// in progress, so after a cut no pull reaches the stream any more.
void point_gate(int gate, LiveStream* to) {
  if (gate < 0) return;
  std::lock_guard lock(g_gates[gate].mutex);
  g_gates[gate].to = to;
}

// Runs job on a thread nothing joins; where the host has no threads (the
// browser page), here and now.
template <typename Job>
void run_detached(bool threads, Job job) {
  if (threads)
    std::thread(job).detach();
  else
    job();
}

// A device to close in the background, and whether it is closed yet.
struct Closing {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
};

// Closes the device on a thread of its own and waits up to patience_ns for
// it; a close that takes longer finishes on its own (and gives the gate back
// then).
void close_in_background(std::unique_ptr<AudioDevice> d, int gate, uint64_t patience_ns, bool threads) {
  if (!d) {
    if (gate >= 0) return_gate(gate);
    return;
  }
  auto closing = std::make_shared<Closing>();
  std::shared_ptr<AudioDevice> device(std::move(d));
  run_detached(threads, [closing, device, gate]() mutable {
    device->close();
    device.reset();
    if (gate >= 0) return_gate(gate);
    std::lock_guard lock(closing->mutex);
    closing->done = true;
    closing->done_cv.notify_all();
  });
  std::unique_lock lock(closing->mutex);
  closing->done_cv.wait_for(lock, std::chrono::nanoseconds(patience_ns), [&] { return closing->done; });
}

// The live stream there is, for a wake from another thread (the host's
// input watcher), which may come while the stream is made or ended.
std::mutex g_live_mutex;
LiveStream* g_live = nullptr;

}   // namespace

// A device being opened on a thread of its own.
struct LiveStream::Opening {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  bool abandoned = false;   // nobody takes it: the opening closes it itself
  bool ok = false;
  std::unique_ptr<AudioDevice> device;
  int gate = -1;
  std::string said;
};

LiveStream::LiveStream(OplStream& stream, Recorder& recorder, uint64_t start_ns, AudioDeviceFactory factory,
                       bool threads)
    : stream_(stream),
      recorder_(recorder),
      start_ns_(start_ns),
      factory_(factory),
      threads_(threads),
      pacer_(kFirstBlock, kLeadSlack) {
  std::lock_guard lock(g_live_mutex);
  g_live = this;
}

LiveStream::~LiveStream() {
  stop();
  std::lock_guard lock(g_live_mutex);
  if (g_live == this) g_live = nullptr;
}

void LiveStream::wake_waiting() {
  std::lock_guard lock(g_live_mutex);
  if (!g_live) return;
  {
    std::lock_guard pull(g_live->pull_mutex_);
    g_live->woken_ = true;
  }
  g_live->pulled_.notify_all();
}

void LiveStream::start() {
  begin_open(kFirstOpenWaitNs);
  // Without threads (the browser page) the one device is never lost, and
  // there is nothing to render for while it plays; a recording is written
  // at the end.
  if (threads_) service_ = std::thread([this] { service_loop(); });
}

void LiveStream::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (service_.joinable()) {
    {
      std::lock_guard lock(service_mutex_);
      service_quit_ = true;
    }
    service_wake_.notify_all();
    service_.join();
  }
  // An opening still under way is left to close what it opens.
  if (opening_ && !finish_open()) {
    // Its pulls reach this stream no more, whatever becomes of it.
    point_gate(opening_->gate, nullptr);
    std::lock_guard lock(opening_->mutex);
    if (!opening_->done)
      opening_->abandoned = true;
    else
      close_in_background(std::move(opening_->device), opening_->gate, 0, threads_);
  }
  opening_.reset();
  drop_device();
  // The device plays a little behind; the recording gets the rest.
  {
    std::lock_guard lock(render_mutex_);
    render_to_clock();
  }
  recorder_.write_kept();
}

void LiveStream::queue(const StampedWrite& w) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(w);
  if (is_key_on(w.reg, w.value)) key_ons_queued_.push_back({w.sample, wall_ns()});
}

void LiveStream::render(int16_t* out, std::size_t n) {
  stream_.render(out, n);
  recorder_.keep(out, n);
}

void LiveStream::render_to_clock() {
  take_queue();
  const uint64_t end = sample_at(platform::now_ns(), start_ns_, kSampleRate);
  if (end > stream_.position()) {
    scratch_.resize(std::size_t(end - stream_.position()));
    render(scratch_.data(), scratch_.size());
  }
  key_ons_rendering_.clear();   // nobody hears them
  stats_.late_writes = stream_.late_writes();
}

void LiveStream::take_queue() {
  std::lock_guard lock(queue_mutex_);
  for (const StampedWrite& w : queue_) stream_.queue(w);
  queue_.clear();
  key_ons_rendering_.insert(key_ons_rendering_.end(), key_ons_queued_.begin(), key_ons_queued_.end());
  key_ons_queued_.clear();
}

void LiveStream::set_limit(uint64_t limit) {
  {
    std::lock_guard lock(pull_mutex_);
    limit_ = limit;
  }
  pulled_.notify_all();
}

void LiveStream::set_limit(uint64_t limit, bool on) {
  {
    std::lock_guard lock(pull_mutex_);
    limit_ = limit;
    device_on_ = on;
  }
  pulled_.notify_all();
}

uint64_t LiveStream::limit_ns() const { return start_ns_ + ns_of_samples(limit_); }

void LiveStream::count_key_ons() {
  const uint64_t now = wall_ns();
  while (!key_ons_rendering_.empty() && key_ons_rendering_.front().sample < stream_.position()) {
    const uint64_t latency = now - key_ons_rendering_.front().wall_ns;
    key_ons_rendering_.pop_front();
    ++stats_.key_ons;
    stats_.key_on_latency_sum_ns += latency;
    stats_.key_on_latency_max_ns = std::max(stats_.key_on_latency_max_ns, latency);
  }
}

void LiveStream::pull(int gate, int16_t* out, int n) {
  {
    // A device still opening starts with silence (it leads in); one being
    // dropped gets silence while it closes (a gap).
    std::lock_guard lock(render_mutex_);
    if (!taking_ || gate != gate_) {
      std::fill(out, out + n, int16_t(0));
      if (gate == opening_gate_) {
        opening_lead_in_ += uint64_t(n);
        stats_.lead_in_samples = opening_lead_in_ + pacer_.lead_in_samples();
        return;
      }
      pacer_.cut_off(uint64_t(n));
      stats_.gaps = pacer_.gaps();
      stats_.gap_samples = pacer_.gap_samples();
      return;
    }
  }
  const uint64_t burst = real_time_ ? bursts_.pull(wall_ns(), uint64_t(n)) : 0;
  // A program a little late to wake costs a moment's wait here, not a gap.
  uint64_t want;
  {
    std::lock_guard lock(render_mutex_);
    if (burst > 0) pacer_.burst(burst);
    want = stream_.position() + uint64_t(n);
  }
  for (const uint64_t until = wall_ns() + kPullPatienceNs;
       sample_at(platform::now_ns(), start_ns_, kSampleRate) < want && wall_ns() < until;)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  uint64_t limit = 0;
  {
    std::lock_guard lock(render_mutex_);
    if (start_skipped_.exchange(false)) {
      // The machine went on by the wall clock while the device started:
      // level with it, as a new device does.
      render_to_clock();
      pacer_.restart();
    }
    // The queue first: a write queued after this was stamped at the clock
    // read below or later, so it is never late.
    take_queue();
    const uint64_t safe_end = sample_at(platform::now_ns(), start_ns_, kSampleRate);
    const BlockPlan plan = pacer_.plan(uint64_t(n), stream_.position(), safe_end);
    std::fill(out, out + plan.lead_in, int16_t(0));
    render(out + plan.lead_in, std::size_t(plan.render));
    std::fill(out + plan.lead_in + plan.render, out + n, int16_t(0));
    count_key_ons();
    ++stats_.blocks;
    stats_.device_samples += uint64_t(n);
    stats_.gaps = pacer_.gaps();
    stats_.gap_samples = pacer_.gap_samples();
    stats_.lead_in_samples = opening_lead_in_ + pacer_.lead_in_samples();
    stats_.late_writes = stream_.late_writes();
    limit = pacer_.limit(stream_.position());
  }
  const uint64_t pulled = wall_ns();
  bursts_.pulled(pulled);
  last_pull_wall_ns_.store(pulled, std::memory_order_relaxed);
  {
    std::lock_guard lock(pull_mutex_);
    limit_ = limit;
    device_on_ = true;
    taken_since_open_ += uint64_t(n);
    started_ = started_ || taken_since_open_ >= kStartedSamples;
  }
  pulled_.notify_all();
}

void LiveStream::begin_open(uint64_t wait_ns) {
  if (!factory_) {
    if (!said_first_) report(i18n::tr_utf8("no audio output in this build, running silently"));
    said_first_ = true;
    return;
  }
  const int gate = lend_gate();
  if (gate < 0) return;   // devices still closing hold every gate
  {
    std::lock_guard lock(render_mutex_);
    opening_gate_ = gate;
  }
  point_gate(gate, this);
  auto opening = std::make_shared<Opening>();
  opening->gate = gate;
  opening_ = opening;
  const AudioDeviceFactory factory = factory_;
  const bool threads = threads_;
  run_detached(threads, [opening, factory, threads] {
    std::unique_ptr<AudioDevice> d = factory();
    std::string said;
    const bool ok = d && d->open(kSampleRate, kDeviceBlock, kGatePulls[opening->gate], said);
    if (!ok) d.reset();
    std::unique_lock lock(opening->mutex);
    if (opening->abandoned) {
      lock.unlock();
      close_in_background(std::move(d), opening->gate, 0, threads);
      return;
    }
    opening->ok = ok;
    opening->device = std::move(d);
    opening->said = std::move(said);
    opening->done = true;
    opening->done_cv.notify_all();
  });
  if (wait_ns > 0) {
    std::unique_lock lock(opening->mutex);
    opening->done_cv.wait_for(lock, std::chrono::nanoseconds(wait_ns), [&] { return opening->done; });
  }
  finish_open();
}

bool LiveStream::finish_open() {
  if (!opening_) return true;
  std::unique_ptr<AudioDevice> d;
  bool ok;
  std::string said;
  int gate;
  {
    std::lock_guard lock(opening_->mutex);
    if (!opening_->done) return false;
    d = std::move(opening_->device);
    ok = opening_->ok;
    said = std::move(opening_->said);
    gate = opening_->gate;
  }
  opening_.reset();
  take_device(std::move(d), gate, ok, said);
  return true;
}

// Takes an opened device for the stream from the machine clock on. The first
// outcome is said on stderr, what the device got or that there is none;
// later only a success.
void LiveStream::take_device(std::unique_ptr<AudioDevice> d, int gate, bool ok, const std::string& said) {
  const bool first = !said_first_;
  said_first_ = true;
  // Cut off an opening that is not taken; no pull reaches the stream after.
  const auto forget = [this, gate] {
    point_gate(gate, nullptr);
    std::lock_guard lock(render_mutex_);
    opening_gate_ = -1;
  };
  if (!ok || !d) {
    forget();
    return_gate(gate);
    if (first)
      platform::report(said.empty() ? std::string(i18n::tr_utf8("no audio device, running silently"))
                                    : i18n::format(i18n::tr_utf8("%s, running silently"), said.c_str()));
    return;
  }
  if (stopped_) {
    forget();
    close_in_background(std::move(d), gate, 0, threads_);
    return;
  }
  // A device that plays in real time may take seconds to start (below);
  // one opened again is said to be back, and heard, once it has.
  real_time_ = d->plays_in_real_time();
  const bool say_now = first || !real_time_;
  if (say_now)
    audible_.store(d->audible());
  else
    back_ = {i18n::format(i18n::tr_utf8("the audio device is back: %s"), said.c_str()), d->audible()};
  {
    // Level with the machine: the device goes on from where the program is
    // (the program waited for nobody while the device opened).
    std::lock_guard lock(render_mutex_);
    render_to_clock();
    pacer_.restart();
    device_ = std::move(d);
    gate_ = gate;
    opening_gate_ = -1;
    taking_ = true;
    bursts_.restart();   // the device's thread's, but no device pulls now
    ++stats_.devices_opened;
    opened_wall_ns_ = wall_ns();
    last_pull_wall_ns_.store(opened_wall_ns_, std::memory_order_relaxed);
    start_skipped_.store(false);
    {
      std::lock_guard p(pull_mutex_);
      started_ = !real_time_;
      start_waited_ns_ = 0;
      taken_since_open_ = 0;
    }
    set_limit(pacer_.limit(stream_.position()), true);
  }
  if (say_now) platform::report(first ? said : i18n::format(i18n::tr_utf8("the audio device is back: %s"), said.c_str()));
}

void LiveStream::drop_device() {
  std::unique_ptr<AudioDevice> d;
  int gate;
  {
    std::lock_guard lock(render_mutex_);
    d.swap(device_);
    gate = gate_;
    gate_ = -1;
    taking_ = false;   // its pulls get silence from now on
  }
  if (!d) return;
  set_limit(0, false);
  audible_.store(false);
  close_in_background(std::move(d), gate, kClosePatienceNs, threads_);
  // Closed, or left closing: either way no later pull reaches the stream.
  // Outside render_mutex_: a pull in progress holds the gate and takes it.
  point_gate(gate, nullptr);
}

// Only the service thread changes the device while it runs, so it may look
// at it without render_mutex_ (which the device's own thread takes in pull).
void LiveStream::watch_device() {
  if (!device_) return;
  bool started;
  {
    std::lock_guard lock(pull_mutex_);
    started = started_;
  }
  const uint64_t now = wall_ns();
  // A pull may have ended after `now` was read.
  const uint64_t last_pull = last_pull_wall_ns_.load(std::memory_order_relaxed);
  const uint64_t silent_ns = now > last_pull ? now - last_pull : 0;
  const bool gone = device_->lost() || (started ? silent_ns > kDeviceSilentNs : now - opened_wall_ns_ > kDeviceStartNs);
  if (!gone) {
    if (started && !back_.said.empty()) {
      report(back_.said);
      audible_.store(back_.audible);
      back_ = {};
    }
    return;
  }
  {
    std::lock_guard lock(render_mutex_);
    ++stats_.devices_lost;
  }
  drop_device();
  // One opened again that never started was not said to be back either.
  if (back_.said.empty()) report(i18n::tr_utf8("the audio device went away; running silently until it is back"));
  back_ = {};
}

void LiveStream::service_loop() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Told apart from the driver's threads in top and perf.
  pthread_setname_np(pthread_self(), "tonmera-sound");
#endif
  uint64_t last_write = wall_ns();
  uint64_t last_try = last_write;
  std::unique_lock lock(service_mutex_);
  while (!service_quit_) {
    service_wake_.wait_for(lock, std::chrono::milliseconds(kServiceIntervalMs));
    if (service_quit_) break;
    lock.unlock();
    watch_device();
    const bool opened = finish_open();
    const uint64_t now = wall_ns();
    bool have_device;
    {
      std::lock_guard r(render_mutex_);
      have_device = device_ != nullptr;
      if (!have_device || start_skipped_.load()) render_to_clock();
    }
    if (recorder_.is_open() && now - last_write >= uint64_t(kWriteIntervalMs) * 1'000'000) {
      last_write = now;
      recorder_.write_kept();
    }
    if (!have_device && opened && factory_ && now - last_try >= uint64_t(kRetryIntervalMs) * 1'000'000) {
      last_try = now;
      begin_open(0);
    }
    lock.lock();
  }
}

std::optional<uint64_t> LiveStream::device_limit_ns() {
  std::lock_guard lock(pull_mutex_);
  if (!device_on_) return std::nullopt;
  return limit_ns();
}

void LiveStream::wait_for_device(uint64_t t_ns, uint64_t max_wait_ns) {
  std::unique_lock lock(pull_mutex_);
  const uint64_t from = wall_ns();
  pulled_.wait_for(lock, std::chrono::nanoseconds(max_wait_ns),
                   [&] { return woken_ || !device_on_ || limit_ns() >= t_ns; });
  woken_ = false;
  if (started_ || !device_on_) return;
  // A new device that has not started yet holds the machine only so long.
  start_waited_ns_ += wall_ns() - from;
  if (start_waited_ns_ > kStartHoldNs) {
    device_on_ = false;
    start_skipped_.store(true);
  }
}

LiveStats LiveStream::stats() {
  std::lock_guard lock(render_mutex_);
  return stats_;
}

}   // namespace platform::sound
