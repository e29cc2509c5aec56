// SPDX-License-Identifier: GPL-2.0-or-later
// The port bus: one device pointer per port, 0xFF from unconnected ports.
#include <array>

#include "machine_state.h"
#include "ports.h"

namespace {

// Not owned: devices belong to whoever installed them (see PortHandle).
std::array<dos::PortDevice*, 65536> g_bus{};

void record(uint16_t port, uint8_t value, bool write) {
  auto& m = platform::detail::machine();
  if (m.tracing) m.trace.push_back({port, value, write, platform::now_ns()});
}

}   // namespace

void outportb(uint16_t port, uint8_t value) {
  platform::charge_ns(platform::kPortAccessNs);
  if (dos::PortDevice* d = g_bus[port]) d->write(port, value);
  record(port, value, true);
}

uint8_t inportb(uint16_t port) {
  platform::charge_ns(platform::kPortAccessNs);
  dos::PortDevice* d = g_bus[port];
  const uint8_t value = d ? d->read(port) : 0xFF;
  record(port, value, false);
  return value;
}

namespace dos {

void PortHandle::install(uint16_t first, uint16_t last, PortDevice* device) {
  uninstall();
  if (!device || first > last) return;
  first_ = first;
  last_ = last;
  device_ = device;
  for (uint32_t p = first; p <= last; ++p) g_bus[p] = device;
}

void PortHandle::uninstall() {
  if (!device_) return;
  for (uint32_t p = first_; p <= last_; ++p)
    if (g_bus[p] == device_) g_bus[p] = nullptr;
  device_ = nullptr;
}

}   // namespace dos
