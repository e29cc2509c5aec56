// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's status byte and timers, driven at explicit machine times.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "opl2_chip.h"

namespace {

using platform::sound::Opl2Chip;

// One step of a script: a register write, or a status read with the value
// expected in its top three bits.
struct Step {
  // Microseconds on the machine's clock, counted from zero for each case and not from the previous
  // step. Steps run in the order listed, so times must not decrease; two steps may share one, as
  // when a mask is written and the status read at 100.
  double t_us;
  enum Kind { Write, Expect } kind;
  // The register number for a Write; for an Expect, the status bits wanted, with the low five left
  // zero because the read is masked with 0xE0.
  uint8_t reg_or_status;
  uint8_t value = 0;
};

Step W(double t_us, uint8_t reg, uint8_t value) { return {t_us, Step::Write, reg, value}; }
Step S(double t_us, uint8_t status) { return {t_us, Step::Expect, status}; }

struct TimerCase {
  const char* what;
  std::vector<Step> steps;
};

// SCOPED_TRACE streams the whole case, so this is what puts its description into a failure
// message.
std::ostream& operator<<(std::ostream& os, const TimerCase& c) { return os << c.what; }

// Adding half a nanosecond rounds to the nearest, so a product just under a whole number isn't cut
// down by one. 79.999 becomes 79999 ns, the last instant before the 80 us overflow.
uint64_t Ns(double us) { return uint64_t(us * 1000.0 + 0.5); }

TEST(Opl2ChipTest, TimersSetTheirFlagsAtOverflow) {
  // A timer overflows after 256 minus its preset steps, of 80 us for timer 1 and 320 us for timer
  // 2. Preset 0xF0 gives 16 steps, so overflows fall at 1280 and 2560 us; a flag reset at 2000
  // leaves that rhythm alone, and the flag returns at 2560. In the expected status 0x40 is timer
  // 1, 0x20 timer 2 and 0x80 the IRQ.
  const std::vector<TimerCase> cases = {
      {"timer 1 from 0xFF overflows after one 80 us step",
       {W(0, 2, 0xFF), W(0, 4, 0x01), S(79.999, 0x00), S(80, 0xC0), S(5000, 0xC0)}},
      {"timer 1 from 0x00 takes 256 steps", {W(0, 2, 0x00), W(0, 4, 0x01), S(20479.999, 0x00), S(20480, 0xC0)}},
      {"timer 2 from 0xFF overflows after one 320 us step",
       {W(0, 3, 0xFF), W(0, 4, 0x02), S(319.999, 0x00), S(320, 0xA0)}},
      {"timer 2 from 0x80 takes 128 steps",
       {W(0, 3, 0x80), W(100, 4, 0x02), S(100 + 40959.999, 0x00), S(100 + 40960, 0xA0)}},
      {"both timers", {W(0, 2, 0xFE), W(0, 3, 0xFF), W(0, 4, 0x03), S(160, 0xC0), S(320, 0xE0)}},
      {"a masked timer sets no flag",
       {W(0, 2, 0xFF), W(0, 4, 0x41), S(1000, 0x00), W(1000, 4, 0x01), S(1000, 0x00), S(1080, 0xC0)}},
      {"masking after the overflow keeps the flag but drops the IRQ",
       {W(0, 2, 0xFF), W(0, 4, 0x01), S(100, 0xC0), W(100, 4, 0x41), S(100, 0x40)}},
      {"the flag reset clears, a running timer sets the flag again at its next overflow",
       {W(0, 2, 0xF0), W(0, 4, 0x01), S(2000, 0xC0), W(2000, 4, 0x80), S(2000, 0x00), S(2559.999, 0x00),
        S(2560, 0xC0)}},
      {"the flag reset ignores the other bits",
       {W(0, 2, 0xFF), W(0, 4, 0x01), W(10, 4, 0xFF), S(80, 0xC0), W(90, 4, 0xE2), S(90, 0x00), S(160, 0xC0),
        S(100000, 0xC0)}},
      {"a timer stopped before its overflow never sets its flag",
       {W(0, 2, 0x00), W(0, 4, 0x01), W(20000, 4, 0x00), S(100000, 0x00)}},
      {"a stopped timer keeps its flag",
       {W(0, 2, 0xFF), W(0, 4, 0x01), W(100, 4, 0x00), S(100, 0xC0), S(100000, 0xC0)}},
      {"a new preset takes effect at the next reload",
       {W(0, 2, 0x00), W(0, 4, 0x01), W(10000, 2, 0xFF), S(20479.999, 0x00), S(20480, 0xC0), W(20500, 4, 0x81),
        S(20559.999, 0x00), S(20560, 0xC0)}},
      {"starting a running timer again does not reload it",
       {W(0, 2, 0x00), W(0, 4, 0x01), W(10000, 4, 0x01), S(20480, 0xC0)}},
      {"a restart after a stop reloads",
       {W(0, 2, 0x00), W(0, 4, 0x01), W(10000, 4, 0x00), W(15000, 4, 0x01), S(20480, 0x00), S(35479.999, 0x00),
        S(35480, 0xC0)}},
      {"the presence test's sequence",
       {W(0, 4, 0x60), W(25, 4, 0x80), S(50, 0x00), W(75, 2, 0xFF), W(100, 4, 0x21), S(4'400'000, 0xC0),
        W(4'400'025, 4, 0x60), W(4'400'050, 4, 0x80), S(4'400'075, 0x00), S(9'000'000, 0x00)}},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c);
    // A fresh chip for each case, since flags, presets and running timers would otherwise carry
    // over while the times start again at zero.
    Opl2Chip chip;
    for (const Step& s : c.steps) {
      if (s.kind == Step::Write) {
        // The index must come first: it selects the register that the data write fills. Only the
        // data write carries a time.
        chip.write_index(s.reg_or_status);
        chip.write_data(s.value, Ns(s.t_us));
      } else {
        const uint8_t status = chip.status(Ns(s.t_us));
        EXPECT_EQ(status & 0xE0, s.reg_or_status) << "status at " << s.t_us << " us";
        EXPECT_EQ(status & 0x1F, 0x06) << "the YM3812's fixed low bits";
      }
    }
  }
}

TEST(Opl2ChipTest, RegistersHoldTheirBytesAndSoundWritesGoOnWithTheirTime) {
  struct Seen {
    uint8_t reg, value;
    uint64_t t;
  };
  // Declared before the chip, whose callback holds a reference to it.
  std::vector<Seen> seen;
  Opl2Chip chip([&](uint8_t r, uint8_t v, uint64_t t) { seen.push_back({r, v, t}); });
  const uint8_t regs[] = {0x01, 0x02, 0x03, 0x04, 0x08, 0x20, 0xA0, 0xB0, 0xBD, 0xF5, 0xFF};
  uint64_t t = 1000;
  for (uint8_t r : regs) {
    chip.write(dos::kOplIndexStatus, r);   // the index alone changes nothing
    chip.write_data(uint8_t(r ^ 0x5A), t);
    t += 25'000;
  }
  // Timer registers read back too, although their writes don't reach the callback.
  for (uint8_t r : regs) EXPECT_EQ(chip.reg(r), uint8_t(r ^ 0x5A)) << "register " << int(r);
  // The timer registers stay with the chip.
  ASSERT_EQ(seen.size(), std::size(regs) - 3);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.reg < 0x02 || s.reg > 0x04) << int(s.reg);
    EXPECT_EQ(s.value, uint8_t(s.reg ^ 0x5A));
  }
  // Register 0x01 went first, at 1000 ns; 0xFF is the eleventh, ten steps of 25,000 ns later, at
  // 251,000.
  EXPECT_EQ(seen[0].t, 1000u);
  EXPECT_EQ(seen.back().t, 1000u + 10 * 25'000u);
}

TEST(Opl2ChipTest, DataPortIsNotReadable) {
  Opl2Chip chip;
  EXPECT_EQ(chip.read(dos::kOplData), 0xFF);
}

}   // namespace
