// SPDX-License-Identifier: GPL-2.0-or-later
// The recording: everything the chip plays, in a WAV file that reaches the
// disk at least every quarter of a second, so that a crash loses no more.
//
// Headless, the program's thread appends as it renders. Live, the device's
// thread keeps what it rendered and the service thread writes it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "wav_writer.h"

namespace platform::sound {

class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file for mono samples at `rate`. false with a message.
  bool open(const std::string& path, int rate, std::string& error);
  bool is_open() const { return wav_.is_open(); }

  // A new stream goes on in the same file (the machine was reset): its
  // samples count from 0.
  void restart_stream() { last_flush_sample_ = 0; }
  // Headless: the stream's next n samples, which end at stream sample `end`.
  void append(const int16_t* samples, std::size_t n, uint64_t end);
  // Live, from the renderer's thread: samples to write at the next write_kept.
  void keep(const int16_t* samples, std::size_t n);
  // Live: writes what was kept and flushes it.
  void write_kept();
  // Flushes and closes the file.
  void close();

  // Why the recording stopped early, or "" while it is whole. The failure
  // is said on stderr once, as it happens.
  std::string failure() const;

 private:
  void report_failure();

  WavWriter wav_;
  int rate_ = 0;
  uint64_t last_flush_sample_ = 0;   // headless

  std::mutex kept_mutex_;
  std::vector<int16_t> kept_;   // live: rendered, not yet in the file

  mutable std::mutex failure_mutex_;
  std::string failure_;
};

}   // namespace platform::sound
