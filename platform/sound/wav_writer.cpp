// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_writer.h"

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"

namespace platform::sound {

namespace {

// Least significant byte first, as RIFF wants it, whatever the host's byte order: 0x1234 is stored
// as 34 12. Bits above the low 16 are dropped.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

}   // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, int rate, std::string& error) {
  // A file still open from an earlier call gets its buffered samples and final sizes before its
  // handle is replaced.
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = named("cannot create the recording " + path + ": " + std::strerror(errno));
    return false;
  }
  path_ = path;
  samples_ = 0;
  failed_ = false;
  error_.clear();
  buffer_.clear();

  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 with no samples.
  // write_sizes overwrites this field and the data size at offset 40.
  put32(h + 4, 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);   // fmt chunk size
  put16(h + 20, 1);    // PCM
  put16(h + 22, 1);    // mono
  put32(h + 24, uint32_t(rate));
  put32(h + 28, uint32_t(rate) * 2);   // bytes per second
  put16(h + 32, 2);                    // bytes per frame
  put16(h + 34, 16);                   // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, 0);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h || std::fflush(file_) != 0) {
    error = named("cannot write the recording " + path + ": " + std::strerror(errno));
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

void WavWriter::append(const int16_t* samples, std::size_t n) {
  if (!file_ || failed_) return;
  // samples_ never passes kMaxSamples, so the difference cannot wrap; once the file is full, n
  // becomes 0.
  if (samples_ + n > kMaxSamples) n = std::size_t(kMaxSamples - samples_);
  const std::size_t at = buffer_.size();
  buffer_.resize(at + 2 * n);
  for (std::size_t i = 0; i < n; ++i) put16(&buffer_[at + 2 * i], uint16_t(samples[i]));
  samples_ += n;
}

bool WavWriter::fail(const char* what) {
  failed_ = true;
  error_ = named(std::string(what) + " the recording " + path_ + ": " + std::strerror(errno));
  return false;
}

bool WavWriter::write_sizes() {
  uint8_t v[4];
  // The cap in append keeps this within 32 bits. Three samples give 6 data bytes and a RIFF size
  // of 42.
  const auto data_bytes = uint32_t(samples_ * 2);
  put32(v, 36 + data_bytes);
  if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(v, 1, 4, file_) != 4) return false;
  put32(v, data_bytes);
  if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(v, 1, 4, file_) != 4) return false;
  // Back to the end, or the next flush would write its samples over the header and the start of
  // the data.
  return std::fseek(file_, 0, SEEK_END) == 0;
}

bool WavWriter::flush() {
  if (!file_ || failed_) return false;
  if (!buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) return fail("cannot write");
    buffer_.clear();
  }
  if (!write_sizes() || std::fflush(file_) != 0) return fail("cannot write");
  return true;
}

bool WavWriter::close() {
  if (!file_) return !failed_;
  const bool ok = flush();
  // The handle is released even when the flush failed. In that case the flush's message is kept,
  // as "cannot close" is set only after a good flush.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (ok && !closed) return fail("cannot close");
  return ok;
}

}   // namespace platform::sound
