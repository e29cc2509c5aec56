// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the sound: render speed of the chosen OPL2 core beside the
// reference (libadplug's Nuked core), the timbre of every instrument the
// program plays on both, note-length accuracy, the chip reset's length at ISA
// speed, the resampler to a device's rate, and the live output through the live backend with a device that
// paces it (a simulated one on the wall clock, or SDL's with --sdl; use
// SDL_AUDIODRIVER=disk where there is no sound card): what the device got
// against the recording, the note lengths it heard and the latency.
#include <adplug/emuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>
extern "C" {
#include <adplug/nukedopl.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adlib.h"
#include "console.h"
#include "dosrt.h"
#include "live_backend.h"
#include "opl_stream.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/resampler.h"
#include "platform/sound_device.h"
#include "sdl_audio.h"
#include "signal.h"
#include "support/offscreen_video.h"
#include "support/paced_device.h"
#include "timbre.h"
#include "wav_file.h"

namespace {

using platform::sound::kSampleRate;
using Clock = std::chrono::steady_clock;

const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};
// F-numbers for block 4, rising by semitones from index 1. Index 0 is the highest note, not the
// lowest: 686 is one semitone above the last entry, 647, which matches the name До' it gets in
// Timbre. Index 9, 577, is the tone Ля.
const int16_t kNotes[12] = {686, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plays one note from reset to reset. The resets cost machine time too: FMReset makes 247 register
// writes, about 6.4 ms at 25.8 us each, so a call takes longer than `ms`.
void PlayNote(int16_t fnum, uint16_t ms, bool second_voice = false) {
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, fnum, 4);
  if (second_voice) {
    FMSetVoice(1, &kTestInst);
    // The index comes from the F-number itself, not from its place in the table: 686 gives 689 %
    // 12 = 5, so the second voice plays 458.
    FMKeyOn(1, kNotes[(fnum + 3) % 12], 4);
  }
  delay(ms);
  FMKeyOff(0);
  if (second_voice) FMKeyOff(1);
  FMReset();
}

// Two voices of testInst sounding, as the written bytes.
std::vector<soundbench::RegWrite> TwoVoices() {
  // Each write is stamped with sample 0 and nothing is keyed off, so the voices are started before
  // the first rendered sample and get no key-off during a speed run.
  std::vector<soundbench::RegWrite> w;
  auto put = [&](uint8_t r, uint8_t v) { w.push_back({0, r, v}); };
  put(0x01, 0x20);
  // The register bases stand in the byte order of FMInstrument, modulator before carrier, so byte
  // i of the instrument goes to cells[i]. Adding v is enough for voices 0 and 1 only because their
  // cell offsets equal the voice number; from voice 3 on, CellOffset would be needed.
  const uint8_t cells[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
  const auto* ins = reinterpret_cast<const uint8_t*>(&kTestInst);
  for (int v = 0; v < 2; ++v) {
    for (int i = 0; i < 10; ++i) put(uint8_t(cells[i] + v), ins[i]);
    put(uint8_t(0xC0 + v), ins[10]);
  }
  // Low byte first, then key-on bit 0x20, block 4 shifted left by 2 and the top two F-number bits.
  // 0x32 with 0x41 is 0x241 = 577, and 0x31 with 0x81 is 0x181 = 385.
  put(0xA0, 0x41);
  put(0xB0, 0x32);
  put(0xA1, 0x81);
  put(0xB1, 0x31);
  return w;
}

// Seconds of sound rendered per second of wall time by a core.
template <class Render>
double Speed(double seconds, Render render) {
  // The callback builds and initialises its core inside the timed span, so that cost is part of
  // the figure. The result is a ratio, which lets runs of 10 and 20 seconds be compared directly.
  const auto t0 = Clock::now();
  render(std::size_t(seconds * kSampleRate));
  return seconds / Seconds(Clock::now() - t0);
}

void RenderSpeed() {
  std::printf("render speed (two voices sounding, as multiples of real time, one run)\n");
  const std::vector<soundbench::RegWrite> w = TwoVoices();
  // Sized for the longest run, 20 seconds. A run longer than that would write past the end, as the
  // renderers don't check the length.
  std::vector<int16_t> out(size_t(kSampleRate) * 20);
  const double chosen = Speed(20, [&](std::size_t n) {
    platform::sound::OplStream stream(kSampleRate);
    for (const auto& x : w) stream.queue({x.sample, x.reg, x.value});
    stream.render(out.data(), n);
  });
  const double nuked = Speed(10, [&](std::size_t n) {
    auto chip = std::make_unique<opl3_chip>();
    OPL3_Reset(chip.get(), kSampleRate);
    for (const auto& x : w) OPL3_WriteReg(chip.get(), x.reg, x.value);
    Bit16s lr[2];
    // OPL3_Generate yields a stereo pair for one sample; the left channel alone is stored.
    for (std::size_t i = 0; i < n; ++i) OPL3_Generate(chip.get(), lr), out[i] = lr[0];
  });
  const double wrapped = Speed(10, [&](std::size_t n) {
    CNemuopl opl(kSampleRate);
    opl.init();
    for (const auto& x : w) opl.write(x.reg, x.value);
    // Each block lands on the start of `out` again, since only the time matters here. The min
    // shortens the last block so that exactly n samples are made.
    for (std::size_t i = 0; i < n; i += 512) opl.update(out.data(), int(std::min<std::size_t>(512, n - i)));
  });
  const double dosbox = Speed(20, [&](std::size_t n) {
    // 16-bit mono output, so update writes one int16_t for each sample asked.
    CWemuopl opl(kSampleRate, true, false);
    opl.init();
    for (const auto& x : w) opl.write(x.reg, x.value);
    for (std::size_t i = 0; i < n; i += 512) opl.update(out.data(), int(std::min<std::size_t>(512, n - i)));
  });
  std::printf("  chosen: CEmuopl, key-scale bits put right, with the AC coupling  %6.0fx\n", chosen);
  std::printf("  reference: Nuked (OPL3_Generate, written at each write's sample) %6.0fx\n", nuked);
  std::printf("  Nuked through libadplug's CNemuopl wrapper                       %6.0fx\n", wrapped);
  std::printf("  DOSBox core (CWemuopl)                                           %6.0fx\n", dosbox);
  {
    // The whole headless path: driver, port bus, chip, stream. One exercise
    // of 18 intervals of 400 ms.
    platform::headless::reset();
    const auto t0 = Clock::now();
    for (int i = 0; i < 18; ++i) PlayNote(kNotes[i % 12], 400, true);
    // Fetching the samples belongs inside the timed span, so that any rendering done at this point
    // is counted. The sound is longer than 18 x 400 ms = 7.2 s, because the resets and register
    // writes around the notes take machine time as well.
    const std::vector<int16_t> s = platform::sound::rendered();
    const double wall = Seconds(Clock::now() - t0);
    const double machine = double(s.size()) / kSampleRate;
    std::printf("  18 intervals of 400 ms, headless, chosen core: %.0fx real time (%.2f s of sound)\n", machine / wall,
                machine);
  }
}

// The harmonics of every instrument the program plays, chosen core against
// the reference, on the same writes at the same samples.
void Timbre() {
  std::printf(
      "timbre: harmonics 1-6 in dB re full scale, 40 ms after the key-on, chosen / reference;\n"
      "  worst: the largest difference at 40 ms, and over the note (every 10 ms, 20-340 ms)\n"
      "  on the harmonics within 20 dB of the note's strongest\n");
  const char* names[12] = {"До'", "До#", "Ре", "Ре#", "Ми", "Фа", "Фа#", "Соль", "Соль#", "Ля", "Ля#", "Си"};
  struct Row {
    std::string name;
    FMInstrument ins;
    int16_t fnum;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 12; ++i) rows.push_back({std::string("testInst ") + names[i], kTestInst, kNotes[i]});
  rows.push_back({"reference tone Ля", kTestInst, kNotes[9]});
  {
    // An SBI file as LoadSBI reads it: both key-scale values that differ.
    std::vector<uint8_t> file = {'S', 'B', 'I', 0x1A};
    // Four signature bytes and 32 zeros make up the 36 bytes LoadSBI skips; the 11 instrument
    // bytes must start right there. The later padding to 52 is never read by LoadSBI.
    file.resize(36, 0);
    // The third and fourth bytes are the levels. Their top two bits, the key-scale field, hold 2
    // in 0x8A and 1 in 0x40.
    const uint8_t inst[11] = {0x01, 0x11, 0x8A, 0x40, 0xF2, 0xF2, 0x54, 0x34, 0x01, 0x00, 0x0A};
    file.insert(file.end(), inst, inst + 11);
    file.resize(52, 0);
    const std::string path = "/tmp/sound_bench_" + std::to_string(getpid()) + ".sbi";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before LoadSBI opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Zeroed first because LoadSBI leaves untouched the bytes a short file does not hold. If the
    // file cannot be opened, the row is left out and the rest of the table still prints.
    FMInstrument ins{};
    if (LoadSBI(path.c_str(), &ins) == 1) rows.push_back({"loaded SBI, Ля", ins, kNotes[9]});
    std::remove(path.c_str());
  }
  std::printf("  %-18s", "");
  for (int k = 1; k <= 6; ++k) std::printf("   h%d ch / ref  ", k);
  std::printf(" worst@40  worst\n");
  double worst40_all = 0, worst_all = 0;
  for (const Row& r : rows) {
    const auto w = soundbench::NoteWrites(r.ins, r.fnum, 4, 400, kSampleRate);
    // NoteWrites ends with the key-on write and then the key-off, so the last but one gives the
    // sample where the note starts.
    const std::size_t on = std::size_t(w[w.size() - 2].sample);
    const std::size_t n = on + std::size_t(kSampleRate) / 2;
    const auto a = soundbench::RenderChosen(w, n, kSampleRate);
    const auto b = soundbench::RenderNuked(w, n, kSampleRate);
    // An OPL2 tone has the frequency fnum * rate / 2^(20 - block), and block 4 gives the divisor
    // 2^16. At 49716 Hz, 577 comes to 437.7 Hz. The block here must agree with the 4 passed to
    // NoteWrites.
    const double f0 = r.fnum * double(kSampleRate) / (1 << 16);
    const auto at = [&](int ms) { return on + std::size_t(ms) * std::size_t(kSampleRate) / 1000; };
    const auto ha = soundbench::Harmonics(a, at(40), f0, kSampleRate);
    const auto hb = soundbench::Harmonics(b, at(40), f0, kSampleRate);
    double worst40 = 0, worst = 0;
    // All six harmonics count here, however weak, while the figure over the note skips those far
    // below the strongest. So worst@40 can exceed the worst over the note.
    for (int k = 0; k < 6; ++k) worst40 = std::max(worst40, std::abs(ha[k] - hb[k]));
    // The last window starts at 340 ms and spans 2048 samples, roughly 41 ms, so it ends before
    // the key-off at 400 ms. A later end for the loop would measure the release.
    for (int ms = 20; ms <= 340; ms += 10) {
      const auto xa = soundbench::Harmonics(a, at(ms), f0, kSampleRate);
      const auto xb = soundbench::Harmonics(b, at(ms), f0, kSampleRate);
      // The reference alone decides which harmonics are strong enough to count, so a harmonic that
      // only the chosen core produces does not enter this figure.
      const double top = *std::max_element(xb.begin(), xb.end());
      for (int k = 0; k < 6; ++k)
        if (xb[k] > top - 20) worst = std::max(worst, std::abs(xa[k] - xb[k]));
    }
    worst40_all = std::max(worst40_all, worst40);
    worst_all = std::max(worst_all, worst);
    // The names are Cyrillic: pad by characters, not bytes.
    std::size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "Ля" is four bytes but
    // two characters, and gets 16 spaces of padding.
    for (unsigned char c : r.name) chars += (c & 0xC0) != 0x80;
    std::printf("  %s%*s", r.name.c_str(), int(18 - std::min<std::size_t>(18, chars)), "");
    for (int k = 0; k < 6; ++k) std::printf(" %6.1f / %6.1f", ha[k], hb[k]);
    std::printf("   %5.2f  %5.2f\n", worst40, worst);
  }
  std::printf("  all instruments: worst %.2f dB at 40 ms, %.2f dB over the notes\n", worst40_all, worst_all);
}

void NoteLengths() {
  std::printf("note lengths (key-on to key-off, measured in the sound)\n");
  std::printf("  %8s %12s %12s %12s %10s\n", "asked ms", "asked smp", "chip smp", "heard smp", "heard-chip");
  double worst = 0;
  for (uint16_t ms : {10, 50, 100, 137, 400, 1000, 2500, 5000}) {
    // The note parts from the same note held longer exactly at its key-off.
    auto play = [&](uint16_t len, uint64_t* on, uint64_t* off) {
      // Both plays start from the same reset state and make the same writes up to the key-on, so
      // their samples agree until one note is released.
      platform::headless::reset();
      delay(3);
      FMReset();
      FMSetVoice(0, &kTestInst);
      // WriteFM returns only after 35 status reads that follow the data byte. Taking those reads
      // off the clock gives the moment the chip got the key-on, and likewise for the key-off
      // below.
      FMKeyOn(0, 577, 4);
      *on = platform::now_ns() - 35 * platform::kPortAccessNs;
      delay(len);
      FMKeyOff(0);
      *off = platform::now_ns() - 35 * platform::kPortAccessNs;
      delay(50);
      return platform::sound::rendered();
    };
    uint64_t on, off, on2, off2;
    const auto a = play(ms, &on, &off);
    // 50 ms longer, which is also the tail recorded after the shorter note's key-off. Throughout
    // that tail the longer note is still held, so the difference shows up inside both recordings.
    const auto b = play(uint16_t(ms + 50), &on2, &off2);
    // The first non-zero sample, which can come a little after the key-on write because the attack
    // starts from silence. Such a delay makes the heard length shorter than the chip's.
    const auto onset = std::find_if(a.begin(), a.end(), [](int16_t v) { return v != 0; }) - a.begin();
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    const double heard = double(parted - onset);
    const double chip = double(off - on) * kSampleRate / 1e9;
    const double asked = ms * kSampleRate / 1000.0;
    worst = std::max(worst, std::abs(heard - chip));
    std::printf("  %8u %12.1f %12.1f %12.0f %+10.1f\n", ms, asked, chip, heard, heard - chip);
  }
  std::printf(
      "  worst heard vs chip: %.1f samples (the chip's interval includes the key-off's\n"
      "  own index write and pauses, %.1f us)\n",
      worst, 8 * platform::kPortAccessNs / 1e3 + 35 * 0.6);
}

void ResetLength() {
  platform::headless::reset();
  uint64_t t0 = platform::now_ns();
  FMReset();
  // 247 writes of 43 port accesses each (two bytes out, 6 + 35 status reads): about 6.4 ms at 25.8
  // us a write. The 11 writes of FMSetVoice come to about 0.28 ms.
  const double reset_ms = double(platform::now_ns() - t0) / 1e6;
  t0 = platform::now_ns();
  FMSetVoice(0, &kTestInst);
  const double voice_ms = double(platform::now_ns() - t0) / 1e6;
  t0 = platform::now_ns();
  WriteFM(0x20, 0);
  const double write_us = double(platform::now_ns() - t0) / 1e3;
  std::printf("ISA timing on the machine clock\n");
  std::printf("  one register write: %.1f us; FMSetVoice: %.2f ms; FMReset: %.2f ms\n", write_us, voice_ms, reset_ms);
  // Between two notes of "Прослушать": key-off, reset; reset, instrument, key-on.
  FMKeyOn(0, 577, 4);
  t0 = platform::now_ns() - 35 * platform::kPortAccessNs;
  FMKeyOff(0);
  FMReset();
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, 385, 4);
  // Covers one key-off write, 494 of the two resets, 11 of the instrument and 2 of the key-on: 508
  // writes, or about 13.1 ms. The 35 reads are taken off at both ends, so they cancel.
  const double gap_ms = double(platform::now_ns() - 35 * platform::kPortAccessNs - t0) / 1e6;
  std::printf("  key-off of one note to key-on of the next in a run (two resets): %.2f ms\n", gap_ms);
}

// A device thread asking for 128-sample blocks on the wall clock, keeping
// everything it was given.
struct SimDevice final : testkit::PacedDevice {
  // Static because the device object belongs to whoever called the factory, while LiveOutput reads
  // the samples after the sound has stopped. The device's callback appends to it, so it must not
  // be read while the device runs.
  static inline std::vector<int16_t> got;
  bool open(int rate, int block, platform::sound::PullFn pull, std::string& report) override {
    report = "simulated device, " + std::to_string(rate) + " Hz, blocks of " + std::to_string(block);
    got.clear();
    // Room for 30 seconds. The programme in LiveOutput lasts about 11, so the callback need not
    // reallocate and copy while it is being paced.
    got.reserve(size_t(rate) * 30);
    Start(rate, block, 1, pull, [](const int16_t* b, int n) { got.insert(got.end(), b, b + n); });
    return true;
  }
};

std::unique_ptr<platform::sound::AudioDevice> MakeSim() { return std::make_unique<SimDevice>(); }

// What the device got against the stream (the recording): samples it got
// twice in a row, left out, or got that were not in the stream (gaps), each
// while the stream sounded and while it was quiet.
struct StreamDiff {
  uint64_t repeated[2] = {}, dropped[2] = {}, inserted[2] = {};   // [0] quiet, [1] sounding
  uint64_t compared = 0;
  std::vector<int64_t> device_index;   // of each asked stream index, -1 if not reached
};

// Walks both streams together, i in the device's and j in the recording. While samples agree both
// advance; at a difference it finds where the recording's next sounding stretch lies in the
// device's stream, books the offset as repeated, inserted or dropped, and goes on from there.
// `marks` must be in ascending order.
StreamDiff Compare(const std::vector<int16_t>& dev, const std::vector<int16_t>& rec,
                   const std::vector<std::size_t>& marks) {
  StreamDiff d;
  d.device_index.assign(marks.size(), -1);
  // The number of samples that must agree exactly before a new alignment is accepted; a few equal
  // samples could be chance.
  constexpr std::size_t kW = 256;
  // Less than the shortest note: a shift never matches a neighbouring note
  // that sounds alike.
  constexpr int64_t kMaxShift = 10'000;
  std::size_t i = 0, j = 0, m = 0;
  std::size_t last_loud = 0;   // the last stream sample above silence that matched
  auto same = [&](int64_t a, std::size_t b) {
    // Lets the search probe offsets beyond either end. It also means no realignment is possible
    // once fewer than 256 samples are left.
    if (a < 0 || std::size_t(a) + kW > dev.size() || b + kW > rec.size()) return false;
    return std::equal(dev.begin() + a, dev.begin() + a + int64_t(kW), rec.begin() + std::ptrdiff_t(b));
  };
  while (i < dev.size() && j < rec.size()) {
    // A realignment can carry j past a mark, so the index is projected back from the current pair:
    // with i = 1010, j = 1000 and a mark at 990 it is 1000. Marks the walk does not reach keep -1.
    for (; m < marks.size() && marks[m] <= j; ++m) d.device_index[m] = int64_t(i) + int64_t(marks[m]) - int64_t(j);
    if (dev[i] == rec[j]) {
      if (std::abs(int(rec[j])) > 8) last_loud = j;
      ++i, ++j, ++d.compared;
      continue;
    }
    // Silence matches any silence: the stream is placed again where it next
    // sounds, and the shift there is what was put in or left out.
    const int sounding = soundtest::Peak(rec, j > 64 ? j - 64 : 0, j) > 8 ? 1 : 0;
    std::size_t j0 = j;
    while (j0 < rec.size() && std::abs(int(rec[j0])) <= 8) ++j0;
    // Where the next sounding sample would be in the device's stream if nothing had been put in or
    // left out; the shift is measured from here.
    const int64_t straight = int64_t(i) + int64_t(j0 - j);
    int64_t found = -1, shift = 0;
    // Searches outward from no shift at all, so the smallest shift that fits wins, and at equal
    // distance an insertion is tried before a drop.
    for (int64_t k = 0; k < kMaxShift && found < 0; ++k) {
      if (same(straight + k, j0))
        found = straight + k, shift = k;
      else if (k > 0 && same(straight - k, j0))
        found = straight - k, shift = -k;
    }
    // Nothing within the allowed shift fits. The counts so far stand, and later marks stay at -1,
    // which keeps their notes out of the length table.
    if (found < 0) {
      std::printf("  (lost track of the stream at its sample %zu)\n", j);
      break;
    }
    // Key-ons in the silence before were placed before the shift was known.
    for (std::size_t k = 0; k < m; ++k)
      if (marks[k] > last_loud && d.device_index[k] >= 0) d.device_index[k] += shift;
    if (shift > 0) {
      // A gap filled by holding the last sample counts as repeated. With a last sample of zero, a
      // repeat cannot be told from inserted silence, so it is booked as inserted.
      bool held = j > 0 && rec[j - 1] != 0;
      for (int64_t x = int64_t(i); x < int64_t(i) + shift && held; ++x) held = dev[std::size_t(x)] == rec[j - 1];
      (held ? d.repeated : d.inserted)[sounding] += uint64_t(shift);
    } else if (shift < 0) {
      d.dropped[sounding] += uint64_t(-shift);
    }
    if (shift == 0 && j0 == j) {
      // A changed sample in place: neither put in nor left out.
      ++i, ++j;
      continue;
    }
    // Quiet samples jumped over here are not added to `compared`. With a shift of 0 this only
    // steps past silence that differed slightly, and nothing is booked.
    i = std::size_t(found);
    j = j0;
  }
  return d;
}

void LiveOutput(bool sdl) {
  std::printf("live output through the live backend, %s\n",
              sdl ? "SDL's audio device" : "a simulated device thread on the wall clock");
  const std::string disk_file = "/tmp/sound_bench_" + std::to_string(getpid()) + ".raw";
  const std::string wav_file = "/tmp/sound_bench_" + std::to_string(getpid()) + ".wav";
  // Must be set before the device opens. A file name the user has already chosen is respected, and
  // below only the bench's own file is removed.
  if (sdl && !std::getenv("SDL_DISKAUDIOFILE")) setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
  const bool disk = sdl && std::getenv("SDL_AUDIODRIVER") && std::strcmp(std::getenv("SDL_AUDIODRIVER"), "disk") == 0;
  // Declared before the window so that it outlives it: locals are destroyed in reverse order.
  const testkit::OffscreenVideo offscreen;
  std::string error;
  platform::reset_machine();
  platform::live::LiveBackend window;
  platform::Options o;
  o.scale = 1;
  if (!window.open(o, error)) {
    std::printf("  cannot open the window: %s\n", error.c_str());
    return;
  }
  platform::set_backend(&window);
  if (sdl)
    platform::live::install_sdl_audio();
  else
    platform::sound::set_audio_device_factory(&MakeSim);
  std::fflush(stdout);
  std::fprintf(stderr, "  ");
  if (!platform::sound::start({true, wav_file}, error)) {
    std::printf("  cannot start: %s\n", error.c_str());
    return;
  }
  // The zero point from which the key-on times are turned into sample positions of the stream
  // further down.
  const uint64_t start_ns = platform::now_ns();
  const uint64_t write_ns = 35 * platform::kPortAccessNs;   // the data byte is this far before the call returns
  auto idle = [](int ms) {
    // 40 polls of 25 us make one millisecond, so idle(300) is 12,000 polls.
    for (int i = 0; i < ms * 40; ++i) (void)kbhit();   // 25 us a poll
  };
  std::vector<uint64_t> key_on_ns;
  idle(300);
  // "Прослушать": 12 notes of 400 ms back to back.
  for (int i = 0; i < 12; ++i) {
    FMReset();
    FMSetVoice(0, &kTestInst);
    FMKeyOn(0, kNotes[i], 4);
    key_on_ns.push_back(platform::now_ns() - write_ns);
    delay(400);
    FMKeyOff(0);
    FMReset();
  }
  // Then clicks of a user on "Камертон", notes of 200 ms with pauses.
  uint64_t first_write_to_key_on = 0;
  // The pauses run from 137 to 357 ms in steps of 20, which spreads the key-ons over different
  // positions within the device's blocks.
  for (int i = 0; i < 12; ++i) {
    idle(137 + 20 * i);
    const uint64_t t0 = platform::now_ns();
    FMReset();
    FMSetVoice(0, &kTestInst);
    FMKeyOn(0, kNotes[9], 4);
    key_on_ns.push_back(platform::now_ns() - write_ns);
    // Overwritten by each click, so the last one is reported. It spans 260 register writes (247 +
    // 11 + 2), about 6.7 ms.
    first_write_to_key_on = platform::now_ns() - t0;
    delay(200);
    FMKeyOff(0);
    FMReset();
  }
  idle(300);
  const auto st = platform::sound::live_stats();
  // The order matters: the sound stops before the collected samples are read, and the backend
  // pointer is cleared before the window it points to is closed.
  platform::sound::stop();
  platform::set_backend(nullptr);
  platform::sound::set_audio_device_factory(nullptr);
  window.close();

  std::vector<int16_t> dev;
  if (!sdl) {
    dev = SimDevice::got;
  } else if (disk) {
    std::ifstream f(std::getenv("SDL_DISKAUDIOFILE"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Two bytes a sample, in the host's byte order; an odd byte at the end is dropped by the
    // division.
    dev.resize(bytes.size() / 2);
    std::memcpy(dev.data(), bytes.data(), dev.size() * 2);
    std::remove(disk_file.c_str());
  }
  const std::vector<int16_t> rec = soundtest::ReadWav(wav_file).samples;
  std::remove(wav_file.c_str());
  std::printf(
      "  device: %llu blocks, %llu samples; %llu of lead-in when it opened; %llu gaps (%llu samples) "
      "counted; late writes %llu\n",
      (unsigned long long)st.blocks, (unsigned long long)st.device_samples, (unsigned long long)st.lead_in_samples,
      (unsigned long long)st.gaps, (unsigned long long)st.gap_samples, (unsigned long long)st.late_writes);
  std::printf("  key-on write to its block handed to the device: mean %.2f ms, max %.2f ms (%llu notes)\n",
              st.key_ons ? double(st.key_on_latency_sum_ns) / double(st.key_ons) / 1e6 : 0.0,
              double(st.key_on_latency_max_ns) / 1e6, (unsigned long long)st.key_ons);
  std::printf(
      "  click to sound: the note's first register write (FMReset, FMSetVoice: %.2f ms) to its\n"
      "  key-on's block handed to the device: max %.2f ms\n",
      double(first_write_to_key_on) / 1e6, double(first_write_to_key_on + st.key_on_latency_max_ns) / 1e6);
  if (sdl && !disk) {
    std::printf("  (the device stream itself is compared with SDL_AUDIODRIVER=disk)\n");
    return;
  }
  if (dev.size() < st.lead_in_samples || rec.empty()) {
    std::printf("  no device stream to compare\n");
    return;
  }
  // Drops what the device got before the stream began, so that index 0 is the stream's first
  // sample on both sides. The size check above keeps the range valid.
  dev.erase(dev.begin(), dev.begin() + std::ptrdiff_t(st.lead_in_samples));
  std::vector<std::size_t> marks;
  for (uint64_t t : key_on_ns) marks.push_back(std::size_t(platform::sound::sample_at(t, start_ns, kSampleRate)));
  const StreamDiff d = Compare(dev, rec, marks);
  std::printf("  device stream against the recording (%llu samples alike):\n", (unsigned long long)d.compared);
  std::printf("    %-20s %10s %10s %10s\n", "", "repeated", "dropped", "inserted");
  std::printf("    %-20s %10llu %10llu %10llu\n", "while a note sounds", (unsigned long long)d.repeated[1],
              (unsigned long long)d.dropped[1], (unsigned long long)d.inserted[1]);
  std::printf("    %-20s %10llu %10llu %10llu\n", "while quiet", (unsigned long long)d.repeated[0],
              (unsigned long long)d.dropped[0], (unsigned long long)d.inserted[0]);
  std::printf("  note lengths, key-on to key-on: machine time against what the device played (samples)\n");
  std::printf("    %4s %12s %12s %8s\n", "note", "machine", "device", "diff");
  double sum = 0, worst = 0;
  int counted = 0;
  // 24 key-ons give at most 23 intervals. From the thirteenth on they include the user's pauses,
  // as an interval runs from one key-on to the next.
  for (std::size_t n = 0; n + 1 < marks.size(); ++n) {
    if (d.device_index[n] < 0 || d.device_index[n + 1] < 0) continue;
    const double machine = double(key_on_ns[n + 1] - key_on_ns[n]) * kSampleRate / 1e9;
    const double device = double(d.device_index[n + 1] - d.device_index[n]);
    // The marks are whole samples while the machine time is fractional, so a difference of under
    // one sample can be rounding alone.
    std::printf("    %4zu %12.1f %12.0f %+8.1f\n", n + 1, machine, device, device - machine);
    sum += device - machine;
    worst = std::max(worst, std::abs(device - machine));
    ++counted;
  }
  std::printf("    mean difference %+.2f samples, worst %.2f samples = %.3f ms (%d notes)\n",
              counted ? sum / counted : 0.0, worst, worst * 1000.0 / kSampleRate, counted);
}

// The chip's stream at a device's rate: time per output sample, the error
// left on a pure tone (harmonics, images folded back and noise, against a
// least-squares fit of the tone), the pass band, and the pitch of Камертон.
std::vector<int16_t> Resampled(const std::vector<int16_t>& in, int rate, std::size_t block) {
  platform::sound::Resampler r(kSampleRate, rate);
  std::vector<int16_t> out;
  std::size_t used = 0;
  for (;;) {
    // The input needed for a block may vary from call to call, so it is asked for each time. The
    // loop ends when the input left cannot fill a whole block; the output length is therefore a
    // multiple of `block`, and a short tail is lost.
    const auto m = std::size_t(r.input_for(block));
    if (used + m > in.size()) break;
    out.resize(out.size() + block);
    // The output pointer is taken after the resize, which may have moved the vector's storage.
    r.run(in.data() + used, m, out.data() + out.size() - block, block);
    used += m;
  }
  return out;
}

// The amplitude must stay within 32767, as the conversion to int16_t does not clamp. The 16384
// used below is half of full scale, about -6 dBFS.
std::vector<int16_t> SineAt(double hz, double amplitude, std::size_t n, int rate) {
  std::vector<int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
  return s;
}

// What is left of samples [begin, end) once the best sine at hz is taken
// away, in dB re that sine.
double ResidualDb(const std::vector<int16_t>& s, std::size_t begin, std::size_t end, double hz, int rate) {
  // Sums for the least-squares fit of ka * sin + kb * cos. Fitting both parts makes the result
  // independent of the tone's phase, so the resampler's delay does not count as error.
  double ss = 0, cc = 0, sc = 0, sy = 0, cy = 0, n = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const double w = 2 * M_PI * hz * double(i) / rate, a = std::sin(w), b = std::cos(w), y = s[i];
    ss += a * a, cc += b * b, sc += a * b, sy += a * y, cy += b * y, n += 1;
  }
  // Determinant of the two normal equations, solved by Cramer's rule. It is zero for an empty
  // range or for hz = 0, so neither may be passed.
  const double det = ss * cc - sc * sc;
  const double ka = (sy * cc - cy * sc) / det, kb = (cy * ss - sy * sc) / det;
  double err = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const double w = 2 * M_PI * hz * double(i) / rate;
    const double e = s[i] - ka * std::sin(w) - kb * std::cos(w);
    err += e * e;
  }
  // Mean squared error over the power of the fitted sine, which is half its squared amplitude.
  return 10 * std::log10(err / n / ((ka * ka + kb * kb) / 2));
}

void Resampling() {
  std::printf("\nResampling the chip's %d Hz to a device's rate (%d taps, delay %d samples = %.2f ms)\n", kSampleRate,
              platform::sound::Resampler::kTaps, platform::sound::Resampler::kHalfTaps,
              1000.0 * platform::sound::Resampler::kHalfTaps / kSampleRate);
  const std::vector<int16_t> noise = [] {
    std::vector<int16_t> v(std::size_t(kSampleRate) * 10);
    uint32_t lcg = 7;
    // The fixed seed gives the same input on each run. The shift by 17 keeps the top 15 bits, so
    // the values lie between 0 and 32767.
    for (int16_t& x : v) x = int16_t((lcg = lcg * 1664525u + 1013904223u) >> 17);
    return v;
  }();
  for (const int rate : {48000, 44100, 96000}) {
    double best = 1e9;
    for (int rep = 0; rep < 5; ++rep) {
      const auto t0 = Clock::now();
      const std::vector<int16_t> out = Resampled(noise, rate, 64);
      // The fastest of five runs is kept, since interruptions by other work can only add time.
      // Growing the output vector is included.
      best = std::min(best, Seconds(Clock::now() - t0) * 1e9 / double(out.size()));
    }
    // ns a sample times samples a second is ns of work a second; dividing by 1e7 makes it percent.
    // 10 ns at 48000 Hz is 0.048 %.
    std::printf("  to %5d Hz, blocks of 64: %5.1f ns an output sample (%.3f %% of a core)\n", rate, best,
                best * rate / 1e7);
  }
  std::printf("  error left on a tone at -6 dBFS (harmonics, images, noise), dB re the tone:\n");
  std::printf("    %8s %10s %10s %10s %10s\n", "tone", "input", "to 48000", "to 44100", "to 96000");
  for (const double hz : {437.7, 3000.0, 10000.0}) {
    const std::vector<int16_t> in = SineAt(hz, 16384, std::size_t(kSampleRate) * 2, kSampleRate);
    // The input's own figure is the floor for the columns beside it: rounding to whole numbers
    // leaves an error power of about 1/12, some 92 dB below a sine of amplitude 16384. A thousand
    // samples are left out at each end, which keeps the filter's start out of the fit.
    std::printf("    %5.0f Hz %10.1f", hz, ResidualDb(in, 1000, in.size() - 1000, hz, kSampleRate));
    for (const int rate : {48000, 44100, 96000}) {
      const std::vector<int16_t> out = Resampled(in, rate, 64);
      std::printf(" %10.1f", ResidualDb(out, 1000, out.size() - 1000, hz, rate));
    }
    std::printf("\n");
  }
  std::printf("  pass band to 48000 Hz, gain (dB):");
  for (const double hz : {1000.0, 10000.0, 15000.0, 18000.0, 20000.0, 22000.0}) {
    const std::vector<int16_t> in = SineAt(hz, 16384, std::size_t(kSampleRate), kSampleRate);
    const std::vector<int16_t> out = Resampled(in, 48000, 64);
    // The output's level less the input's, so the tone's own level cancels and 0 dB means it
    // passed unchanged.
    std::printf(" %.0f kHz %+.2f", hz / 1000,
                soundtest::ToneDb(out, 1000, out.size() - 1000, hz, 48000) -
                    soundtest::ToneDb(in, 1000, in.size() - 1000, hz, kSampleRate));
  }
  std::printf("\n");
  platform::headless::reset();
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, 577, 4);
  // The length rendered so far marks the key-on's place in the stream, so this must come before
  // the delay.
  const std::size_t on = platform::sound::rendered().size();
  delay(2000);
  FMKeyOff(0);
  const std::vector<int16_t> chip = platform::sound::rendered();
  const std::vector<int16_t> heard = Resampled(chip, 48000, 64);
  // Starts a tenth of a second after the key-on, past the attack. The start for the resampled
  // stream is the same moment scaled by 48000 / kSampleRate. A pitch that cannot be found prints
  // as 0.
  const auto f_chip = soundtest::Fundamental(chip, on + kSampleRate / 10, chip.size() - 1000, kSampleRate);
  const auto f_heard = soundtest::Fundamental(heard, (on + kSampleRate / 10) * 48000 / kSampleRate,
                                              heard.size() - 1000, 48000);
  std::printf("  Камертон: %.3f Hz at the chip's rate, %.3f Hz at 48000 Hz\n", f_chip.value_or(0), f_heard.value_or(0));
}

}   // namespace

int main(int argc, char** argv) {
  // Recognised only as the first argument. The simulated device is measured either way, and SDL's
  // comes in addition. The exit status is 0 whatever the figures say.
  const bool sdl = argc > 1 && std::strcmp(argv[1], "--sdl") == 0;
  RenderSpeed();
  Timbre();
  NoteLengths();
  ResetLength();
  Resampling();
  LiveOutput(false);
  if (sdl) LiveOutput(true);
  return 0;
}
