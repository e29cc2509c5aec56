// SPDX-License-Identifier: GPL-2.0-or-later
#include "live_stream.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/diagnostics.h"
#include "platform/i18n.h"
#include "platform/machine.h"

namespace platform::sound {

namespace {

// The block asked of a live device: 1.3 ms.
constexpr int kDeviceBlock = 64;
// How far the machine may run ahead of what the device has taken: the
// device's next block (the largest it asked for) and a slack for the jitter
// of the device's calls, one more block (1.3 ms); a program a little late to
// wake is covered by the device's patience below. A key-on waits for the
// device in whole blocks, so the lead is a whole number of them: 2 blocks,
// 2.6 ms, and with the note's own register time (the chip reset and the
// voice, 6.7 ms at ISA speed) a click is heard within 10 ms; anything above 2
// blocks costs a third. The slack does not grow after gaps for the same
// reason, and the host stalls that cause gaps (2 to 5 ms) are longer than
// any slack within those 10 ms anyway.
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
// An open device that has asked for nothing in this long has gone away.
constexpr uint64_t kDeviceSilentNs = 1'000'000'000;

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

// The stream a device's pull goes to: one at a time, from start to stop.
LiveStream* g_current = nullptr;

}   // namespace

LiveStream::LiveStream(OplStream& stream, Recorder& recorder, uint64_t start_ns, AudioDeviceFactory factory,
                       bool service_thread)
    : stream_(stream),
      recorder_(recorder),
      start_ns_(start_ns),
      factory_(factory),
      service_thread_(service_thread),
      pacer_(kDeviceBlock, kLeadSlack) {}

LiveStream::~LiveStream() { stop(); }

void LiveStream::start() {
  g_current = this;
  open_device(true);
  if (service_thread_) service_ = std::thread([this] { service_loop(); });
}

void LiveStream::stop() {
  if (stopped_ || g_current != this) return;
  stopped_ = true;
  if (service_.joinable()) {
    {
      std::lock_guard lock(service_mutex_);
      service_quit_ = true;
    }
    service_wake_.notify_all();
    service_.join();
  }
  close_device();
  g_current = nullptr;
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

void LiveStream::pull_from_current(int16_t* out, int n) {
  // The device is closed before the stream goes, so the stream is there.
  g_current->pull(out, n);
}

void LiveStream::pull(int16_t* out, int n) {
  // A program a little late to wake costs a moment's wait here, not a gap.
  uint64_t want;
  {
    std::lock_guard lock(render_mutex_);
    want = stream_.position() + uint64_t(n);
  }
  for (const uint64_t until = wall_ns() + kPullPatienceNs;
       sample_at(platform::now_ns(), start_ns_, kSampleRate) < want && wall_ns() < until;)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  uint64_t limit = 0;
  {
    std::lock_guard lock(render_mutex_);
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
    stats_.lead_in_samples = pacer_.lead_in_samples();
    stats_.late_writes = stream_.late_writes();
    limit = pacer_.limit(stream_.position());
  }
  last_pull_wall_ns_.store(wall_ns(), std::memory_order_relaxed);
  set_limit(limit);
}

// Opens a device to take the stream from the machine clock on. The first
// time it says on stderr what it got, or that there is none; later tries say
// only a success.
bool LiveStream::open_device(bool first) {
  if (!factory_) {
    if (first) report(i18n::tr_utf8("no audio output in this build, running silently"));
    return false;
  }
  std::unique_ptr<AudioDevice> d = factory_();
  if (!d) return false;
  std::string said;
  if (!d->open(kSampleRate, kDeviceBlock, &pull_from_current, said)) {
    if (first)
      platform::report(said.empty() ? std::string(i18n::tr_utf8("no audio device, running silently"))
                                    : i18n::format(i18n::tr_utf8("%s, running silently"), said.c_str()));
    return false;
  }
  audible_.store(d->audible());
  {
    // Level with the machine: the device goes on from where the program is
    // (the program waited for nobody while the device opened).
    std::lock_guard lock(render_mutex_);
    render_to_clock();
    pacer_.restart();
    device_ = std::move(d);
    ++stats_.devices_opened;
    last_pull_wall_ns_.store(wall_ns(), std::memory_order_relaxed);
    set_limit(pacer_.limit(stream_.position()), true);
  }
  platform::report(first ? said : i18n::format(i18n::tr_utf8("the audio device is back: %s"), said.c_str()));
  return true;
}

void LiveStream::close_device() {
  std::unique_ptr<AudioDevice> d;
  {
    std::lock_guard lock(render_mutex_);
    d.swap(device_);
  }
  // Outside render_mutex_: closing waits for a pull in progress.
  if (d) d->close();
  set_limit(0, false);
  audible_.store(false);
}

// Only the service thread changes the device while it runs, so it may look
// at it without render_mutex_ (which the device's own thread takes in pull,
// under the device's locks).
void LiveStream::watch_device() {
  if (!device_) return;
  const bool gone = device_->lost() || wall_ns() - last_pull_wall_ns_.load(std::memory_order_relaxed) > kDeviceSilentNs;
  if (!gone) return;
  {
    std::lock_guard lock(render_mutex_);
    ++stats_.devices_lost;
  }
  close_device();
  report(i18n::tr_utf8("the audio device went away; running silently until it is back"));
}

void LiveStream::service_loop() {
  uint64_t last_write = wall_ns();
  uint64_t last_try = last_write;
  std::unique_lock lock(service_mutex_);
  while (!service_quit_) {
    service_wake_.wait_for(lock, std::chrono::milliseconds(kServiceIntervalMs));
    if (service_quit_) break;
    lock.unlock();
    watch_device();
    const uint64_t now = wall_ns();
    bool have_device;
    {
      std::lock_guard r(render_mutex_);
      have_device = device_ != nullptr;
      if (!have_device) render_to_clock();
    }
    if (recorder_.is_open() && now - last_write >= uint64_t(kWriteIntervalMs) * 1'000'000) {
      last_write = now;
      recorder_.write_kept();
    }
    if (!have_device && factory_ && now - last_try >= uint64_t(kRetryIntervalMs) * 1'000'000) {
      last_try = now;
      open_device(false);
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
  pulled_.wait_for(lock, std::chrono::nanoseconds(max_wait_ns), [&] { return !device_on_ || limit_ns() >= t_ns; });
}

LiveStats LiveStream::stats() {
  std::lock_guard lock(render_mutex_);
  return stats_;
}

}   // namespace platform::sound
