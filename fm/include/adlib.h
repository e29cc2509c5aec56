// SPDX-License-Identifier: GPL-2.0-or-later
// FM driver for the OPL2 (YM3812) chip of an AdLib-compatible card at ports
// 0x388 (index / status) and 0x389 (data). It keeps no state of its own.
#pragma once

#include <cstdint>

// One instrument, 11 bytes in SBI file order.
struct FMInstrument {
  uint8_t SoundCharacteristic[2];   // modulator, carrier: 0x20 + cell
  uint8_t Level[2];                 // 0x40 + cell
  uint8_t AttackDecay[2];           // 0x60 + cell
  uint8_t SustainRelease[2];        // 0x80 + cell
  uint8_t WaveSelect[2];            // 0xE0 + cell
  uint8_t Feedback;                 // 0xC0 + voice
};
static_assert(sizeof(FMInstrument) == 11);

void WriteFM(int16_t reg, int16_t value);
int16_t ReadFM();
int16_t AdlibExists();
void FMReset();
void FMKeyOff(int16_t voice);
void FMKeyOn(int16_t voice, int16_t freq, int16_t octave);
void FMVoiceVolume(int16_t voice, int16_t vol);
void FMSetVoice(int16_t voiceNum, const FMInstrument* ins);
int16_t LoadSBI(const char* fileName, FMInstrument* ins);
void Wait(int32_t wait);
