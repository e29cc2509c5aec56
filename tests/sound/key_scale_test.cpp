// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's key-scale level: an operator is softer the higher it plays, by
// 0, 3, 1.5 or 6 dB an octave for the register values 00, 01, 10 and 11
// (bits 7-6 of 0x40-0x55). Measured on the stream the sound makes, on one
// sine operator held at a steady level, an octave apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opl_stream.h"
#include "platform/sound.h"
#include "signal.h"

namespace {

using platform::sound::kSampleRate;
using platform::sound::OplStream;

// The steady level (dB) of channel 0's carrier alone, a sine with the given
// key-scale bits, at F-number 512 in `block`.
double CarrierLevelDb(unsigned ksl, int block) {
  OplStream stream(kSampleRate);
  uint64_t at = 0;
  auto w = [&](uint8_t r, uint8_t v) { stream.queue({at++, r, v}); };
  w(0x20, 0x01);   // modulator: multiple 1,
  w(0x40, 0x3F);   //   silent (47 dB down: it modulates nothing to speak of)
  w(0x60, 0xF0);
  w(0x80, 0x00);
  w(0x23, 0x21);                // carrier: held at its sustain level, multiple 1,
  w(0x43, uint8_t(ksl << 6));   // full level but for the key scaling
  w(0x63, 0xF0);                //   fastest attack, no decay
  w(0x83, 0x00);                //   sustain at the top
  w(0xC0, 0x00);
  w(0xA0, 0x00);   // F-number 512
  w(0xB0, uint8_t(0x20 | block << 2 | 0x02));
  std::vector<int16_t> out(std::size_t(kSampleRate) / 2);
  stream.render(out.data(), out.size());
  return soundtest::RmsDb(out, out.size() / 2, out.size());
}

TEST(KeyScaleLevel, AttenuatesByTheDocumentedDecibelsPerOctave) {
  struct Case {
    unsigned bits;
    double db_per_octave;
  };
  for (const Case c : {Case{0, 0.0}, Case{1, 3.0}, Case{2, 1.5}, Case{3, 6.0}}) {
    for (int block = 3; block < 6; ++block) {
      SCOPED_TRACE("key-scale bits " + std::to_string(c.bits) + ", block " + std::to_string(block) + " to " +
                   std::to_string(block + 1));
      const double step = CarrierLevelDb(c.bits, block) - CarrierLevelDb(c.bits, block + 1);
      // The envelope's own step is 0.1875 dB.
      EXPECT_NEAR(step, c.db_per_octave, 0.2);
    }
  }
}

}   // namespace
