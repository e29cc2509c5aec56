// SPDX-License-Identifier: GPL-2.0-or-later
#include "wav_writer.h"

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/i18n.h"

namespace platform::sound {

namespace {

// Encodes 16-bit samples as little-endian bytes and stores them behind a 44-byte header. After a
// successful open(), append() only fills buffer_; flush() writes that out and then patches the two
// header sizes from samples_, and close() flushes, commits and lets go of the file. A failed write
// sets failed_, after which append() and flush() do nothing until another open() succeeds.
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
  close();
  auto file = std::make_unique<ReplacingFile>(path);
  if (!file->ok()) {
    error =
        named(i18n::format(i18n::tr_utf8("cannot create the recording %s: %s"), path.c_str(), file->reason().c_str()));
    return false;
  }
  const bool stream = file->direct();
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36 with no samples yet.
  put32(h + 4, stream ? kStreamingSize : 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);   // fmt chunk size
  put16(h + 20, 1);    // PCM
  put16(h + 22, 1);    // mono
  put32(h + 24, uint32_t(rate));
  put32(h + 28, uint32_t(rate) * 2);   // bytes per second
  put16(h + 32, 2);                    // bytes per frame
  put16(h + 34, 16);                   // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, stream ? kStreamingSize : 0);
  // Only a header that is on disk replaces an old recording.
  if (!file->write(h, sizeof h) || !file->publish()) {
    error =
        named(i18n::format(i18n::tr_utf8("cannot write the recording %s: %s"), path.c_str(), file->reason().c_str()));
    return false;
  }
  file_ = std::move(file);
  path_ = path;
  samples_ = 0;
  failed_ = false;
  error_.clear();
  buffer_.clear();
  return true;
}

void WavWriter::append(const int16_t* samples, std::size_t n) {
  if (!file_ || failed_) return;
  // samples_ never passes kMaxSamples, so the subtraction cannot wrap. At the limit, 2147483629
  // samples make 4294967258 data bytes, and 36 more still fit in 32 bits.
  if (samples_ + n > kMaxSamples) n = std::size_t(kMaxSamples - samples_);
  const std::size_t at = buffer_.size();
  buffer_.resize(at + 2 * n);
  for (std::size_t i = 0; i < n; ++i) put16(&buffer_[at + 2 * i], uint16_t(samples[i]));
  samples_ += n;
}

bool WavWriter::fail() {
  failed_ = true;
  error_ =
      named(i18n::format(i18n::tr_utf8("cannot write the recording %s: %s"), path_.c_str(), file_->reason().c_str()));
  return false;
}

bool WavWriter::write_sizes() {
  if (file_->direct()) return true;   // a stream: its sizes stay unknown
  std::FILE* f = file_->stream();
  errno = 0;
  uint8_t v[4];
  const auto data_bytes = uint32_t(samples_ * 2);
  put32(v, 36 + data_bytes);
  if (std::fseek(f, 4, SEEK_SET) != 0 || std::fwrite(v, 1, 4, f) != 4) return false;
  put32(v, data_bytes);
  if (std::fseek(f, 40, SEEK_SET) != 0 || std::fwrite(v, 1, 4, f) != 4) return false;
  // Back to the end, or the next flush would write its samples over the start of the data.
  return std::fseek(f, 0, SEEK_END) == 0;
}

bool WavWriter::flush() {
  if (!file_ || failed_) return false;
  if (!buffer_.empty()) {
    if (!file_->write(buffer_.data(), buffer_.size())) return fail();
    buffer_.clear();
  }
  errno = 0;
  if (!write_sizes()) {
    // The sizes were written past file_->write(), so file_ must be given the errno before fail()
    // asks it for the reason.
    file_->fail_write(errno);
    return fail();
  }
  if (!file_->flush()) return fail();
  return true;
}

bool WavWriter::close() {
  // With no file open, an earlier failure is still reported. With one open, commit() runs even
  // when flush() failed, and the first error text is kept.
  if (!file_) return !failed_;
  const bool ok = flush();
  const bool closed = file_->commit();
  if (ok && !closed) {
    failed_ = true;
    error_ =
        named(i18n::format(i18n::tr_utf8("cannot close the recording %s: %s"), path_.c_str(), file_->reason().c_str()));
  }
  file_.reset();
  return ok && closed;
}

}   // namespace platform::sound
