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
inline constexpr uint16_t kOplIndexStatus = 0x388;  // write: register index; read: status
inline constexpr uint16_t kOplData = 0x389;         // write: data for the indexed register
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

// The device answers ports first..last; it stays owned by the caller and must
// outlive its registration (detach_ports removes it).
void attach_ports(uint16_t first, uint16_t last, PortDevice* device);
void detach_ports(PortDevice* device);

}  // namespace dos
