// SPDX-License-Identifier: GPL-2.0-or-later
// The timbre of a note on an OPL2 core: the levels of its first harmonics,
// measured on the same register writes, at the same samples, for the core the
// sound uses and for libadplug's Nuked core written directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adlib.h"

namespace soundbench {

struct RegWrite {
  uint64_t sample;
  uint8_t reg;
  uint8_t value;
};

// What the driver writes for one note, as the program plays it (FMReset,
// FMSetVoice, FMKeyOn; FMKeyOff after `ms`), a register write every 25.8 us.
std::vector<RegWrite> NoteWrites(const FMInstrument& ins, int16_t fnum, int block, int ms, int rate);

// The mono stream of each core for the writes, `samples` long, through the
// card's AC coupling.
std::vector<int16_t> RenderChosen(const std::vector<RegWrite>& w, std::size_t samples, int rate);
std::vector<int16_t> RenderNuked(const std::vector<RegWrite>& w, std::size_t samples, int rate);

// Harmonics 1-6 of the note, dB re full scale, over 2048 samples from `from`.
std::array<double, 6> Harmonics(const std::vector<int16_t>& s, std::size_t from, double f0, int rate);

}   // namespace soundbench
