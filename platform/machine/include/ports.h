// SPDX-License-Identifier: GPL-2.0-or-later
// Byte-wide port I/O of the emulated PC. Devices register the ports they
// answer; an unconnected port reads 0xFF and ignores writes. Every access
// costs machine time as an ISA bus cycle would, and is recorded in the port
// trace when tracing is on.
#pragma once

#include <cstdint>

void outportb(uint16_t port, uint8_t value);
uint8_t inportb(uint16_t port);

namespace dos {

// Named ports of the devices of this machine.
inline constexpr uint16_t kOplIndexStatus = 0x388;   // write: register index; read: status
inline constexpr uint16_t kOplData = 0x389;          // write: data for the indexed register
inline constexpr uint16_t kDacPixelMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t read(uint16_t port) = 0;
  virtual void write(uint16_t port, uint8_t value) = 0;
};

// A device's place on the bus: while the handle is installed, the device
// answers ports first..last; it uninstalls itself when destroyed. The device
// stays owned by the caller and must outlive the handle. A later handle over
// the same ports takes them over; uninstalling gives back only the ports the
// device still answers.
class PortHandle {
 public:
  PortHandle() = default;
  PortHandle(uint16_t first, uint16_t last, PortDevice* device) { install(first, last, device); }
  ~PortHandle() { uninstall(); }
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;

  // Moves the handle to these ports (uninstalling it from any it held).
  void install(uint16_t first, uint16_t last, PortDevice* device);
  void uninstall();
  bool installed() const { return device_ != nullptr; }

 private:
  uint16_t first_ = 0;
  uint16_t last_ = 0;
  PortDevice* device_ = nullptr;
};

}   // namespace dos
