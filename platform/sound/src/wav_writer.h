// SPDX-License-Identifier: GPL-2.0-or-later
// A 16-bit PCM mono WAV file written while the sound plays. The header's
// sizes are brought up to date at every flush, so that the file on disk is
// a valid WAV of everything flushed so far. The new file replaces an old
// one only once its header is written. A pipe or a device (/dev/stdout) is
// written to as a stream: its header gives the sizes as unknown
// (0xFFFFFFFF), as programs that write WAV to a pipe do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/replacing_file.h"

namespace platform::sound {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file (an old one is replaced) and writes a header for no
  // samples. On a failure nothing is left behind and an old file stays.
  bool open(const std::string& path, int rate, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  // Written as a stream, with no sizes in its header.
  bool streaming() const { return file_ != nullptr && file_->direct(); }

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
  // The sizes of a stream whose length is not known.
  static constexpr uint32_t kStreamingSize = 0xFFFFFFFF;
  // The largest data chunk whose RIFF size still fits in 32 bits.
  static constexpr uint64_t kMaxSamples = (0xFFFFFFFFull - 36) / 2;

 private:
  bool write_sizes();
  bool fail();

  std::unique_ptr<ReplacingFile> file_;
  std::string path_;
  std::vector<uint8_t> buffer_;
  uint64_t samples_ = 0;   // samples on disk and in buffer_
  bool failed_ = false;
  std::string error_;
};

}   // namespace platform::sound
