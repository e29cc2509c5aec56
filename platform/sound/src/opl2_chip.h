// SPDX-License-Identifier: GPL-2.0-or-later
// The OPL2 (YM3812) chip of an AdLib card, as the port bus sees it: the index
// latch, the register file, the status byte and the two timers. The sound
// itself is made elsewhere; every data byte is handed on with its machine time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "ports.h"

namespace platform::sound {

class Opl2Chip final : public dos::PortDevice {
 public:
  // A data byte for a register, at machine time t_ns.
  using WriteSink = std::function<void(uint8_t reg, uint8_t value, uint64_t t_ns)>;

  static constexpr uint64_t kTimer1StepNs = 80'000;
  static constexpr uint64_t kTimer2StepNs = 320'000;

  explicit Opl2Chip(WriteSink sink = nullptr);

  // Port side: reads and writes at the machine clock.
  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // The same at an explicit machine time (the bus calls these with now_ns()).
  uint8_t status(uint64_t now_ns);
  void write_index(uint8_t index) { index_ = index; }
  void write_data(uint8_t value, uint64_t now_ns);

  uint8_t reg(uint8_t index) const { return regs_[index]; }

 private:
  struct Timer {
    uint64_t step_ns;
    uint8_t preset = 0;
    bool running = false;
    bool masked = false;
    bool flag = false;
    uint64_t next_overflow_ns = 0;
  };

  // Brings a timer's flag and next overflow up to now.
  static void catch_up(Timer& t, uint64_t now_ns);
  void control(uint8_t value, uint64_t now_ns);

  WriteSink sink_;
  std::array<uint8_t, 256> regs_{};
  uint8_t index_ = 0;
  std::array<Timer, 2> timers_{Timer{kTimer1StepNs}, Timer{kTimer2StepNs}};
};

}   // namespace platform::sound
