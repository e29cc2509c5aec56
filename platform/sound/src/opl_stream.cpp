// SPDX-License-Identifier: GPL-2.0-or-later
#include "opl_stream.h"

#include <adplug/emuopl.h>

#include <algorithm>
#include <cstdint>

namespace platform::sound {

uint64_t sample_at(uint64_t t_ns, uint64_t start_ns, int rate) {
  if (t_ns <= start_ns) return 0;
  const uint64_t d = t_ns - start_ns;
  constexpr uint64_t kNsPerSecond = 1'000'000'000;
  // Split so that the product cannot overflow for any run length.
  return d / kNsPerSecond * uint64_t(rate) + d % kNsPerSecond * uint64_t(rate) / kNsPerSecond;
}

// CEmuopl reads the key-scale-level field (bits 7-6 of registers 0x40-0x55)
// with its values 01 and 10 exchanged: 1.5 dB per octave for 01 and 3 for
// 10, where the YM3812 has 3 and 1.5. The bits are exchanged on the way in.
uint8_t emulator_value(uint8_t reg, uint8_t value) {
  if (reg < 0x40 || reg > 0x55) return value;
  const unsigned ksl = value >> 6;
  const unsigned exchanged = (ksl & 1u) << 1 | ksl >> 1;
  return uint8_t((value & 0x3F) | exchanged << 6);
}

OplStream::OplStream(int rate) : opl_(std::make_unique<CEmuopl>(rate, true, false)), dc_(rate) { opl_->init(); }

OplStream::~OplStream() = default;

void OplStream::queue(const StampedWrite& w) {
  StampedWrite s = w;
  if (s.sample < position_) {
    ++late_writes_;
    s.sample = position_;
  }
  // Time order is kept even if a caller's stamps step back.
  if (!pending_.empty() && s.sample < pending_.back().sample) s.sample = pending_.back().sample;
  pending_.push_back(s);
}

uint64_t OplStream::next_write_sample() const { return pending_.empty() ? UINT64_MAX : pending_.front().sample; }

void OplStream::apply_due() {
  while (!pending_.empty() && pending_.front().sample <= position_) {
    const StampedWrite& w = pending_.front();
    opl_->write(w.reg, emulator_value(w.reg, w.value));
    pending_.pop_front();
  }
}

void OplStream::render(int16_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    apply_due();
    const uint64_t end = position_ + (n - done);
    const uint64_t stop = std::min(end, next_write_sample());
    // CEmuopl takes an int count; blocks stay small.
    const auto count = std::size_t(std::min<uint64_t>(stop - position_, 1u << 16));
    opl_->update(out + done, int(count));
    for (std::size_t i = done; i < done + count; ++i) out[i] = dc_.process(out[i]);
    done += count;
    position_ += count;
  }
  apply_due();
}

}   // namespace platform::sound
