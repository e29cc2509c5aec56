// SPDX-License-Identifier: GPL-2.0-or-later
// The sound of the chip as a stream of samples: the YM3812 emulator of
// libadplug, fed with register writes that each take effect at their own
// sample, and the card's AC-coupled output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "dc_blocker.h"

class CEmuopl;

namespace platform::sound {

// The sample a write at machine time t_ns falls on, when sample 0 starts at
// start_ns: the first sample rendered with the write in effect.
uint64_t sample_at(uint64_t t_ns, uint64_t start_ns, int rate);

// The byte the emulator is given for a register write, so that it sounds as
// the chip does with the byte the program wrote.
uint8_t emulator_value(uint8_t reg, uint8_t value);

struct StampedWrite {
  uint64_t sample;
  uint8_t reg;
  uint8_t value;
};

class OplStream {
 public:
  explicit OplStream(int rate);
  ~OplStream();
  OplStream(const OplStream&) = delete;
  OplStream& operator=(const OplStream&) = delete;

  // Samples rendered so far; the next sample rendered has this index.
  uint64_t position() const { return position_; }

  // Writes arrive in time order. One stamped before position() (it came too
  // late) takes effect at the next sample rendered.
  void queue(const StampedWrite& w);
  std::size_t pending() const { return pending_.size(); }
  // The sample of the earliest queued write, or UINT64_MAX.
  uint64_t next_write_sample() const;
  uint64_t late_writes() const { return late_writes_; }

  // Renders the next n samples, applying each queued write just before the
  // sample it falls on.
  void render(int16_t* out, std::size_t n);

 private:
  void apply_due();

  std::unique_ptr<CEmuopl> opl_;
  DcBlocker dc_;
  uint64_t position_ = 0;
  std::deque<StampedWrite> pending_;
  uint64_t late_writes_ = 0;
};

}   // namespace platform::sound
