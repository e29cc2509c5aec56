// SPDX-License-Identifier: GPL-2.0-or-later
// FM driver for the OPL2 (YM3812). All state lives in the chip's registers;
// every register access goes through WriteFM, whose status reads are the
// pauses the chip needs after an index byte (about 3.3 us) and after a data
// byte (about 23 us).
#include "adlib.h"

#include <cstdio>

#include "console.h"
#include "dosrt.h"
#include "ports.h"

namespace {

constexpr uint16_t kIndexStatusPort = dos::kOplIndexStatus;
constexpr uint16_t kDataPort = dos::kOplData;
constexpr int kReadsAfterIndex = 6;
constexpr int kReadsAfterData = 35;
constexpr int kVoices = 11;   // voice numbers are taken modulo this

// Offset of a voice's modulator cell; its carrier is 3 further on.
int16_t CellOffset(int16_t voice) { return int16_t(voice % 3 + 8 * (voice / 3)); }

}   // namespace

void WriteFM(int16_t reg, int16_t value) {
  outportb(kIndexStatusPort, uint8_t(reg & 0xFF));
  for (int i = 0; i < kReadsAfterIndex; ++i) inportb(kIndexStatusPort);
  outportb(kDataPort, uint8_t(value & 0xFF));
  for (int i = 0; i < kReadsAfterData; ++i) inportb(kIndexStatusPort);
}

int16_t ReadFM() { return int16_t(inportb(kIndexStatusPort)); }

int16_t AdlibExists() {
  WriteFM(4, 0x60);   // mask and stop both timers
  WriteFM(4, 0x80);   // clear the flags
  const int16_t stat1 = ReadFM();
  WriteFM(2, 0xFF);   // timer 1 overflows after one 80 us step
  WriteFM(4, 0x21);   // start timer 1, timer 2 masked
  Wait(80);
  const int16_t stat2 = ReadFM();
  WriteFM(4, 0x60);
  WriteFM(4, 0x80);
  return ((stat1 & 0xE0) == 0 && (stat2 & 0xE0) == 0xC0) ? 1 : 0;
}

void FMReset() {
  for (int16_t reg = 0x01; reg <= 0xF5; ++reg) WriteFM(reg, 0);
  WriteFM(0x01, 0x20);   // waveform selection on
  WriteFM(0xBD, 0x20);   // percussion mode, nothing keyed, low depths
}

void FMKeyOff(int16_t voice) { WriteFM(int16_t(0xB0 + voice % kVoices), 0); }

void FMKeyOn(int16_t voice, int16_t freq, int16_t octave) {
  const int16_t regNum = int16_t(voice % kVoices);
  WriteFM(int16_t(0xA0 + regNum), int16_t(freq & 0xFF));
  const int16_t tmp = int16_t((freq >> 8) | (octave << 2) | 0x20);
  WriteFM(int16_t(0xB0 + regNum), tmp);
}

void FMVoiceVolume(int16_t voice, int16_t vol) {
  // The modulator's level register of the voice (for voices 0 to 2 that is
  // 0x40 + voice).
  const int16_t regNum = int16_t(0x40 + CellOffset(int16_t(voice % kVoices)));
  WriteFM(regNum, vol);
}

void FMSetVoice(int16_t voiceNum, const FMInstrument* ins) {
  voiceNum = int16_t(voiceNum % kVoices);
  const int16_t cellOffset = CellOffset(voiceNum);
  const int16_t opCellNum = int16_t(cellOffset + 3);
  WriteFM(int16_t(0x20 + cellOffset), ins->SoundCharacteristic[0]);
  WriteFM(int16_t(0x20 + opCellNum), ins->SoundCharacteristic[1]);
  WriteFM(int16_t(0x40 + cellOffset), ins->Level[0]);
  WriteFM(int16_t(0x40 + opCellNum), ins->Level[1]);
  WriteFM(int16_t(0x60 + cellOffset), ins->AttackDecay[0]);
  WriteFM(int16_t(0x60 + opCellNum), ins->AttackDecay[1]);
  WriteFM(int16_t(0x80 + cellOffset), ins->SustainRelease[0]);
  WriteFM(int16_t(0x80 + opCellNum), ins->SustainRelease[1]);
  WriteFM(int16_t(0xE0 + cellOffset), ins->WaveSelect[0]);
  WriteFM(int16_t(0xE0 + opCellNum), ins->WaveSelect[1]);
  WriteFM(int16_t(0xC0 + voiceNum), ins->Feedback);
}

int16_t LoadSBI(const char* fileName, FMInstrument* ins) {
  constexpr std::size_t structSize = sizeof(FMInstrument);
  constexpr int kSkipped = 36;   // signature and instrument name
  if (!fileName) return 0;
  std::FILE* fp = std::fopen(fileName, "rb");
  if (!fp) return 0;
  for (int i = 0; i < kSkipped; ++i) std::getc(fp);
  // A short file leaves the bytes it does not hold as they were.
  uint8_t bytes[structSize];
  const std::size_t got = std::fread(bytes, 1, structSize, fp);
  auto* dest = reinterpret_cast<uint8_t*>(ins);
  for (std::size_t i = 0; i < got; ++i) dest[i] = bytes[i];
  std::fclose(fp);
  return 1;
}

void Wait(int32_t wait) {
  if (wait == 0) return;
  const auto goal = int32_t(uint32_t(dos::clock()) + uint32_t(wait));
  for (;;) {
    if (dos::clock() >= goal) return;
    if (kbhit()) return;
  }
}
