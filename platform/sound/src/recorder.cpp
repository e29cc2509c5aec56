// SPDX-License-Identifier: GPL-2.0-or-later
#include "recorder.h"

#include <cstdio>

#include "platform/i18n.h"

namespace platform::sound {

namespace {

// The recording reaches the disk at least this often (milliseconds).
constexpr int kFlushIntervalMs = 250;

}   // namespace

bool Recorder::open(const std::string& path, int rate, std::string& error) {
  rate_ = rate;
  last_flush_sample_ = 0;
  return wav_.open(path, rate, error);
}

void Recorder::append(const int16_t* samples, std::size_t n, uint64_t end) {
  if (!wav_.is_open()) return;
  wav_.append(samples, n);
  // The difference is unsigned, so `end` must not fall below the last flush; restart_stream()
  // zeroes that mark when samples count from 0 again. At 48000 Hz a flush is due after 12000
  // samples.
  if (end - last_flush_sample_ >= uint64_t(rate_) * kFlushIntervalMs / 1000) {
    last_flush_sample_ = end;
    if (!wav_.flush()) report_failure();
  }
}

void Recorder::keep(const int16_t* samples, std::size_t n) {
  if (!wav_.is_open()) return;
  std::lock_guard lock(kept_mutex_);
  kept_.insert(kept_.end(), samples, samples + n);
}

void Recorder::write_kept() {
  if (!wav_.is_open()) return;
  std::vector<int16_t> chunk;
  {
    std::lock_guard lock(kept_mutex_);
    // Only the swap happens under the lock, so keep() on the rendering thread doesn't wait for the
    // file writes below.
    chunk.swap(kept_);
  }
  wav_.append(chunk.data(), chunk.size());
  if (!wav_.flush()) report_failure();
}

// Samples still in kept_ are not written here, so a live recording needs a last write_kept()
// first.
void Recorder::close() {
  if (wav_.is_open() && !wav_.close()) report_failure();
}

std::string Recorder::failure() const {
  std::lock_guard lock(failure_mutex_);
  return failure_;
}

void Recorder::report_failure() {
  std::lock_guard lock(failure_mutex_);
  // The first failure stays; later ones, from further flushes or the close, are neither stored nor
  // printed.
  if (!failure_.empty()) return;
  failure_ = wav_.error();
  std::fprintf(stderr, i18n::tr_utf8("%s; the recording stops here\n"), failure_.c_str());
}

}   // namespace platform::sound
