// SPDX-License-Identifier: GPL-2.0-or-later
#include "fm_trace.h"

#include <cstdio>

#include "platform/headless.h"

namespace apptest {

namespace {

// Turns the headless platform's port trace into a list of FM operations and a short text of them.
// RegisterWrites pairs index and data bytes, FmOps groups the resulting writes by matching exact
// sequences from the front, and Describe prints the groups. A write that fits no sequence becomes
// Other, so unexpected output still shows up.
constexpr uint8_t kInstrument[11] = {0x21, 0x31, 0x4F, 0x00, 0xF1, 0xF2, 0x11, 0x11, 0x00, 0x00, 0x06};

bool IsReset(const std::vector<RegWrite>& w, std::size_t i) {
  if (i + 247 > w.size()) return false;
  // The 245 zero writes must run in ascending register order; the two closing writes then sit at i
  // + 245 and i + 246.
  for (int r = 0x01; r <= 0xF5; ++r)
    if (w[i + r - 1].reg != r || w[i + r - 1].value != 0) return false;
  return w[i + 245].reg == 0x01 && w[i + 245].value == 0x20 && w[i + 246].reg == 0xBD && w[i + 246].value == 0x20;
}

int VoiceSetUp(const std::vector<RegWrite>& w, std::size_t i) {
  if (i + 11 > w.size() || w[i].reg < 0x20 || w[i].reg > 0x35) return -1;
  const int c = w[i].reg - 0x20;
  // Operator offsets come in groups of three, eight apart: register 0x29 gives c = 9, so v = 1 + 3
  // * 1 = 4.
  const int v = (c % 8) + 3 * (c / 8);
  if (c % 8 > 2 || v > 8) return -1;
  const int regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
  for (int k = 0; k < 10; ++k)
    if (w[i + k].reg != regs[k] + c || w[i + k].value != kInstrument[k]) return -1;
  if (w[i + 10].reg != 0xC0 + v || w[i + 10].value != kInstrument[10]) return -1;
  return v;
}

}   // namespace

std::vector<RegWrite> RegisterWrites() {
  std::vector<RegWrite> out;
  int index = -1;
  for (const auto& a : platform::headless::port_trace()) {
    if (!a.write) continue;
    // The index stays selected, so several data bytes may follow one index byte; data before the
    // first index is dropped.
    if (a.port == 0x388) index = a.value;
    if (a.port == 0x389 && index >= 0) out.push_back({static_cast<uint8_t>(index), a.value, a.t_ns});
  }
  return out;
}

std::vector<FmOp> FmOps() {
  const auto w = RegisterWrites();
  std::vector<FmOp> ops;
  for (std::size_t i = 0; i < w.size();) {
    if (IsReset(w, i)) {
      ops.push_back({FmOp::Reset, 0, 0, 0, w[i + 246].t_ns});
      i += 247;
    } else if (int v = VoiceSetUp(w, i); v >= 0) {
      ops.push_back({FmOp::Voice, v, 0, 0, w[i + 10].t_ns});
      i += 11;
    } else if (w[i].reg >= 0xA0 && w[i].reg <= 0xA8 && i + 1 < w.size() && w[i + 1].reg == w[i].reg + 0x10 &&
               (w[i + 1].value & 0x20)) {
      // Writes 0x41 and 0x32 give fnum 0x41 | (2 << 8) = 577 and block (0x32 >> 2) & 7 = 4.
      const int fnum = w[i].value | ((w[i + 1].value & 3) << 8);
      ops.push_back({FmOp::On, w[i].reg - 0xA0, fnum, (w[i + 1].value >> 2) & 7, w[i + 1].t_ns});
      i += 2;
    } else if (w[i].reg >= 0xB0 && w[i].reg <= 0xB8 && w[i].value == 0) {
      ops.push_back({FmOp::Off, w[i].reg - 0xB0, 0, 0, w[i].t_ns});
      i += 1;
    } else {
      ops.push_back({FmOp::Other, 0, 0, 0, w[i].t_ns});
      i += 1;
    }
  }
  return ops;
}

std::string Describe(const std::vector<FmOp>& ops) {
  std::string s;
  char buf[32];
  for (const auto& op : ops) {
    if (!s.empty()) s += ' ';
    switch (op.kind) {
      case FmOp::Reset: s += 'R'; break;
      case FmOp::Voice:
        std::snprintf(buf, sizeof buf, "V%d", op.voice);
        s += buf;
        break;
      case FmOp::On:
        std::snprintf(buf, sizeof buf, "+%d:%d/%d", op.voice, op.fnum, op.block);
        s += buf;
        break;
      case FmOp::Off:
        std::snprintf(buf, sizeof buf, "-%d", op.voice);
        s += buf;
        break;
      case FmOp::Other: s += '?'; break;
    }
  }
  return s;
}

}   // namespace apptest
