// SPDX-License-Identifier: GPL-2.0-or-later
// A 16-bit PCM mono WAV file written while the sound plays. The header's
// sizes are brought up to date at every flush, so that the file on disk is
// a valid WAV of everything flushed so far.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::sound {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or truncates) the file and writes a header for no samples.
  bool open(const std::string& path, int rate, std::string& error);
  bool is_open() const { return file_ != nullptr; }

  // Buffers samples; they reach the disk at the next flush. Samples beyond
  // what a WAV file can hold are dropped.
  void append(const int16_t* samples, std::size_t n);
  // Writes what is buffered and updates the header's sizes. false (with the
  // reason in error()) once a write has failed; the file then stays as it was
  // at the last good flush.
  bool flush();
  // Flushes and closes. Returns flush's result.
  bool close();

  const std::string& error() const { return error_; }

  static constexpr std::size_t kHeaderBytes = 44;
  // The largest data chunk whose RIFF size still fits in 32 bits.
  static constexpr uint64_t kMaxSamples = (0xFFFFFFFFull - 36) / 2;

 private:
  bool write_sizes();
  bool fail(const char* what);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<uint8_t> buffer_;
  uint64_t samples_ = 0;   // samples on disk and in buffer_
  bool failed_ = false;
  std::string error_;
};

}   // namespace platform::sound
