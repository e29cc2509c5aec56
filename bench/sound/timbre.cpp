// SPDX-License-Identifier: GPL-2.0-or-later
#include "timbre.h"

#include <adplug/emuopl.h>
extern "C" {
#include <adplug/nukedopl.h>
}

#include <memory>

#include "dc_blocker.h"
#include "opl_stream.h"
#include "signal.h"

namespace soundbench {

// Mirrors the driver's sequence without running it: 247 writes of FMReset, 11 of FMSetVoice on
// voice 0, two of FMKeyOn, then the key-off. The key-on stays last but one, because Timbre finds
// the start of the note there.
std::vector<RegWrite> NoteWrites(const FMInstrument& ins, int16_t fnum, int block, int ms, int rate) {
  std::vector<std::pair<uint8_t, uint8_t>> rv;
  for (int r = 0x01; r <= 0xF5; ++r) rv.push_back({uint8_t(r), 0});
  rv.push_back({0x01, 0x20});
  rv.push_back({0xBD, 0x20});
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&ins);
  const uint8_t cells[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
  for (int i = 0; i < 10; ++i) rv.push_back({cells[i], b[i]});
  rv.push_back({0xC0, b[10]});
  rv.push_back({0xA0, uint8_t(fnum & 0xFF)});
  // For F-number 577 and block 4 the low byte is 0x41 and this one is 0x02 | 0x10 | 0x20 = 0x32.
  rv.push_back({0xB0, uint8_t((fnum >> 8) | (block << 2) | 0x20)});
  std::vector<RegWrite> out;
  // The key-on is write 260, so it falls about 6.7 ms into the stream.
  constexpr double kWriteSeconds = 25.8e-6;
  for (std::size_t i = 0; i < rv.size(); ++i)
    out.push_back({uint64_t(double(i + 1) * kWriteSeconds * rate), rv[i].first, rv[i].second});
  out.push_back({out.back().sample + uint64_t(ms) * uint64_t(rate) / 1000, 0xB0, 0});
  return out;
}

std::vector<int16_t> RenderChosen(const std::vector<RegWrite>& w, std::size_t samples, int rate) {
  platform::sound::OplStream stream(rate);
  for (const RegWrite& x : w) stream.queue({x.sample, x.reg, x.value});
  std::vector<int16_t> out(samples);
  stream.render(out.data(), out.size());
  return out;
}

std::vector<int16_t> RenderNuked(const std::vector<RegWrite>& w, std::size_t samples, int rate) {
  auto chip = std::make_unique<opl3_chip>();
  OPL3_Reset(chip.get(), Bit32u(rate));
  // The core is driven directly, so the coupling is applied here to keep its output comparable
  // with RenderChosen.
  platform::sound::DcBlocker dc(rate);
  std::vector<int16_t> out(samples);
  std::size_t next = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    // Applies every write due by this sample before generating it, as several can share one sample
    // at low rates. The writes have to be in time order.
    while (next < w.size() && w[next].sample <= i) {
      OPL3_WriteReg(chip.get(), w[next].reg, w[next].value);
      ++next;
    }
    Bit16s lr[2];
    OPL3_Generate(chip.get(), lr);
    out[i] = dc.process(lr[0]);
  }
  return out;
}

std::array<double, 6> Harmonics(const std::vector<int16_t>& s, std::size_t from, double f0, int rate) {
  std::array<double, 6> h{};
  for (int k = 0; k < 6; ++k) h[std::size_t(k)] = soundtest::ToneDb(s, from, from + 2048, f0 * (k + 1), rate);
  return h;
}

}   // namespace soundbench
