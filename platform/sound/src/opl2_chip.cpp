// SPDX-License-Identifier: GPL-2.0-or-later
// OPL2 (YM3812) chip on ports 0x388/0x389.
//
//   port 0x388 write  index latch: the register that the next data byte goes to
//   port 0x388 read   status byte
//                       bit 7  IRQ: a timer flag is set whose timer is not masked
//                       bit 6  timer-1 flag (overflowed since the last flag reset)
//                       bit 5  timer-2 flag
//                       bits 2-1 read 1, bits 4-3 and 0 read 0, as on a YM3812
//   port 0x389 write  data byte for the latched register
//   port 0x389 read   not driven by the card: 0xFF
//
//   reg 0x02  timer-1 preset: the counter runs from the preset up in 80 us
//             steps; at 256 it overflows, sets its flag and reloads the preset
//   reg 0x03  timer-2 preset: the same in 320 us steps
//   reg 0x04  timer control
//               bit 7  reset both flags (and so the IRQ); the other bits are
//                      then ignored
//               bit 6  mask timer 1: its overflows set no flag
//               bit 5  mask timer 2
//               bit 1  timer 2 runs (a 0-to-1 change loads the preset)
//               bit 0  timer 1 runs
//   every register, 0x00-0xFF, holds the last byte written to it; all but the
//   timer registers go on to the synthesizer, stamped with their machine time.
//
// The timers are not ticked: their state is worked out from the machine clock
// whenever the status is read or a timer register is written.
#include "opl2_chip.h"

#include <utility>

#include "platform/machine.h"

namespace platform::sound {

namespace {
constexpr uint8_t kStatusIrq = 0x80;
constexpr uint8_t kStatusTimer1 = 0x40;
constexpr uint8_t kStatusTimer2 = 0x20;
constexpr uint8_t kStatusFixedBits = 0x06;
constexpr uint8_t kRegTimer1 = 0x02;
constexpr uint8_t kRegTimer2 = 0x03;
constexpr uint8_t kRegTimerControl = 0x04;
}   // namespace

Opl2Chip::Opl2Chip(WriteSink sink) : sink_(std::move(sink)) {}

uint8_t Opl2Chip::read(uint16_t port) {
  if (port != dos::kOplIndexStatus) return 0xFF;
  return status(platform::now_ns());
}

void Opl2Chip::write(uint16_t port, uint8_t value) {
  if (port == dos::kOplIndexStatus)
    write_index(value);
  else if (port == dos::kOplData)
    write_data(value, platform::now_ns());
}

void Opl2Chip::catch_up(Timer& t, uint64_t now_ns) {
  if (!t.running || now_ns < t.next_overflow_ns) return;
  if (!t.masked) t.flag = true;
  const uint64_t period = (256u - t.preset) * t.step_ns;
  const uint64_t overflows = (now_ns - t.next_overflow_ns) / period + 1;
  t.next_overflow_ns += overflows * period;
}

uint8_t Opl2Chip::status(uint64_t now_ns) {
  for (Timer& t : timers_) catch_up(t, now_ns);
  const Timer& t1 = timers_[0];
  const Timer& t2 = timers_[1];
  uint8_t s = kStatusFixedBits;
  if (t1.flag) s |= kStatusTimer1;
  if (t2.flag) s |= kStatusTimer2;
  if ((t1.flag && !t1.masked) || (t2.flag && !t2.masked)) s |= kStatusIrq;
  return s;
}

void Opl2Chip::control(uint8_t value, uint64_t now_ns) {
  for (Timer& t : timers_) catch_up(t, now_ns);
  if (value & 0x80) {
    for (Timer& t : timers_) t.flag = false;
    return;
  }
  timers_[0].masked = value & 0x40;
  timers_[1].masked = value & 0x20;
  for (int i = 0; i < 2; ++i) {
    Timer& t = timers_[i];
    const bool run = value & (1 << i);
    if (run && !t.running) t.next_overflow_ns = now_ns + (256u - t.preset) * t.step_ns;
    t.running = run;
  }
}

void Opl2Chip::write_data(uint8_t value, uint64_t now_ns) {
  regs_[index_] = value;
  switch (index_) {
    case kRegTimer1:
    case kRegTimer2: {
      // A running counter keeps its current count; the new preset is loaded
      // at its next overflow.
      Timer& t = timers_[index_ - kRegTimer1];
      catch_up(t, now_ns);
      t.preset = value;
      return;
    }
    case kRegTimerControl: control(value, now_ns); return;
    default:
      if (sink_) sink_(index_, value, now_ns);
  }
}

}   // namespace platform::sound
