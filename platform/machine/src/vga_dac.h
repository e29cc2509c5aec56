// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA colour table (DAC) as a device on the port bus.
#pragma once

#include <cstdint>

#include "ports.h"

namespace platform {

class VgaDac final : public dos::PortDevice {
 public:
  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;
  // Power-on state: mask 0xFF, both indices 0, write mode.
  void reset();

 private:
  uint8_t mask_ = 0xFF;
  uint8_t read_index_ = 0;
  uint8_t write_index_ = 0;
  uint8_t read_component_ = 0;
  uint8_t write_component_ = 0;
  uint8_t state_ = 0;   // 3 after a read index was set, 0 after a write index
};

// The standard 16 colours, 6-bit R, G, B.
extern const uint8_t kStandardColours[16][3];

}   // namespace platform
