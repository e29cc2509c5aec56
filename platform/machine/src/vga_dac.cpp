// SPDX-License-Identifier: GPL-2.0-or-later
// VGA colour table, 256 entries of 6-bit red, green, blue, shared with
// setrgbpalette.
//
//   0x3C6  pixel mask      read/write; kept and read back, not applied
//   0x3C7  read index      write: entry to read next, restarts at red;
//                          read: DAC state, 3 after a read index, 0 after a write index
//   0x3C8  write index     write: entry to write next, restarts at red;
//                          read: the current write index
//   0x3C9  data            read: R, G, B of the read entry in turn, then the next entry;
//                          write: R, G, B (cut to 6 bits) of the write entry, then the next
#include "vga_dac.h"

#include "machine_state.h"

namespace platform {

const uint8_t kStandardColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

void VgaDac::reset() { *this = VgaDac{}; }

uint8_t VgaDac::read(uint16_t port) {
  auto& pal = detail::machine().palette;
  switch (port) {
    case dos::kDacPixelMask: return mask_;
    case dos::kDacReadIndex: return state_;
    case dos::kDacWriteIndex: return write_index_;
    case dos::kDacData: {
      const uint8_t v = pal[read_index_ * 3 + read_component_];
      if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;
      }
      return v;
    }
    default: return 0xFF;
  }
}

void VgaDac::write(uint16_t port, uint8_t value) {
  switch (port) {
    case dos::kDacPixelMask: mask_ = value; break;
    case dos::kDacReadIndex:
      read_index_ = value;
      read_component_ = 0;
      state_ = 3;
      break;
    case dos::kDacWriteIndex:
      write_index_ = value;
      write_component_ = 0;
      state_ = 0;
      break;
    case dos::kDacData:
      detail::machine().palette[write_index_ * 3 + write_component_] = value & 63;
      detail::touch_screen();
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;
      }
      break;
    default: break;
  }
}

namespace detail {
namespace {
VgaDac g_dac;
// The card is on the bus for the whole run; a reset only reloads it.
dos::PortHandle g_dac_ports(dos::kDacPixelMask, dos::kDacData, &g_dac);
}   // namespace

void reset_dac() {
  g_dac.reset();
  auto& pal = machine().palette;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) pal[i * 3 + c] = kStandardColours[i % 16][c];
  touch_screen();
}

}   // namespace detail
}   // namespace platform
