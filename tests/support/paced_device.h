// SPDX-License-Identifier: GPL-2.0-or-later
// A simulated audio device for tests and benchmarks: a thread of its own
// pulls blocks of the stream on the wall clock and hands each one on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/sound_device.h"

namespace testkit {

class PacedDevice : public platform::sound::AudioDevice {
 public:
  ~PacedDevice() override { close(); }
  void close() override {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
  }

 protected:
  // What to do with each block just pulled.
  using Take = std::function<void(const int16_t* block, int n)>;
  // Pulls `block` samples at a time at `rate` samples a second, `speed`
  // times as fast as real time, until close().
  void Start(int rate, int block, int speed, platform::sound::PullFn pull, Take take) {
    thread_ = std::thread([this, rate, block, speed, pull, take = std::move(take)] {
      std::vector<int16_t> buf(static_cast<std::size_t>(block), 0);
      const auto period = std::chrono::nanoseconds(int64_t(1e9 * block / rate / speed));
      auto next = std::chrono::steady_clock::now();
      while (!quit_) {
        pull(buf.data(), block);
        // A block pulled once the close began may have come from no stream
        // at all (the stream gave up waiting for the close): not handed on.
        if (quit_) break;
        take(buf.data(), block);
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
  }

 private:
  std::thread thread_;
  std::atomic<bool> quit_{false};
};

}   // namespace testkit
