// Figures of the sound: render speed, note-length accuracy, the chip reset's
// length at ISA speed, and the live output's latency with a device thread
// running on the wall clock (a simulated one, or SDL's with --sdl).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "adlib.h"
#include "dosrt.h"
#include "opl_stream.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "sdl_audio.h"

namespace {

using platform::sound::kSampleRate;
using Clock = std::chrono::steady_clock;

const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};
const int16_t kNotes[12] = {686, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void PlayNote(int16_t fnum, uint16_t ms, bool second_voice = false) {
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, fnum, 4);
  if (second_voice) {
    FMSetVoice(1, &kTestInst);
    FMKeyOn(1, kNotes[(fnum + 3) % 12], 4);
  }
  delay(ms);
  FMKeyOff(0);
  if (second_voice) FMKeyOff(1);
  FMReset();
}

void RenderSpeed() {
  std::printf("render speed\n");
  {
    // The stream alone: two voices sounding for a minute.
    platform::sound::OplStream stream(kSampleRate);
    uint64_t at = 0;
    auto w = [&](uint8_t r, uint8_t v) { stream.queue({at, r, v}); };
    w(0x01, 0x20);
    const uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
    const auto* ins = reinterpret_cast<const uint8_t*>(&kTestInst);
    for (int v = 0; v < 2; ++v)
      for (int i = 0; i < 11; ++i) w(uint8_t(regs[i] + (i < 10 ? v : v)), ins[i]);
    w(0xA0, 0x41); w(0xB0, 0x32); w(0xA1, 0x81); w(0xB1, 0x31);
    std::vector<int16_t> out(size_t(kSampleRate) * 60);
    const auto t0 = Clock::now();
    stream.render(out.data(), out.size());
    const double s = Seconds(Clock::now() - t0);
    std::printf("  stream, 2 voices, 60 s of sound:      %7.1f ms  = %6.0fx real time\n", s * 1e3, 60.0 / s);
  }
  {
    // The whole headless path: driver, port bus, chip, stream. One exercise
    // of 18 intervals of 400 ms.
    platform::headless::reset();
    const auto t0 = Clock::now();
    for (int i = 0; i < 18; ++i) PlayNote(kNotes[i % 12], 400, true);
    const std::vector<int16_t> s = platform::sound::rendered();
    const double wall = Seconds(Clock::now() - t0);
    const double machine = double(s.size()) / kSampleRate;
    std::printf("  18 intervals of 400 ms, headless:     %7.1f ms  = %6.0fx real time (%.2f s of sound)\n",
                wall * 1e3, machine / wall, machine);
  }
}

void NoteLengths() {
  std::printf("note lengths (key-on to key-off, measured in the sound)\n");
  std::printf("  %8s %12s %12s %12s %10s\n", "asked ms", "asked smp", "chip smp", "heard smp", "heard-chip");
  double worst = 0;
  for (uint16_t ms : {10, 50, 100, 137, 400, 1000, 2500, 5000}) {
    // The note parts from the same note held longer exactly at its key-off.
    auto play = [&](uint16_t len, uint64_t* on, uint64_t* off) {
      platform::headless::reset();
      delay(3);
      FMReset();
      FMSetVoice(0, &kTestInst);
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
    const auto b = play(uint16_t(ms + 50), &on2, &off2);
    const auto onset = std::find_if(a.begin(), a.end(), [](int16_t v) { return v != 0; }) - a.begin();
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    const double heard = double(parted - onset);
    const double chip = double(off - on) * kSampleRate / 1e9;
    const double asked = ms * kSampleRate / 1000.0;
    worst = std::max(worst, std::abs(heard - chip));
    std::printf("  %8u %12.1f %12.1f %12.0f %+10.1f\n", ms, asked, chip, heard, heard - chip);
  }
  std::printf("  worst heard vs chip: %.1f samples (the chip's interval includes the key-off's\n"
              "  own index write and pauses, %.1f us)\n", worst, 8 * platform::kPortAccessNs / 1e3 + 35 * 0.6);
}

void ResetLength() {
  platform::headless::reset();
  uint64_t t0 = platform::now_ns();
  FMReset();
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
  const double gap_ms = double(platform::now_ns() - 35 * platform::kPortAccessNs - t0) / 1e6;
  std::printf("  key-off of one note to key-on of the next in a run (two resets): %.2f ms\n", gap_ms);
}

// Keeps the machine clock at the wall clock, as the live backend does.
class WallBackend final : public platform::Backend {
 public:
  WallBackend() : start_(Clock::now()) {}
  void poll() override { platform::advance_to_ns(wall()); }
  void time_advanced(uint64_t now) override {
    const uint64_t w = wall();
    if (now > w + 500'000) std::this_thread::sleep_for(std::chrono::nanoseconds(now - w));
  }
  uint64_t wall() const { return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count()); }

 private:
  Clock::time_point start_;
};

// A device thread asking for 256-sample blocks on the wall clock.
struct SimDevice final : platform::sound::AudioDevice {
  std::thread thread;
  std::atomic<bool> quit{false};
  bool open(int rate, int block, platform::sound::PullFn pull, std::string& report) override {
    report = "simulated device, " + std::to_string(rate) + " Hz, blocks of " + std::to_string(block);
    thread = std::thread([this, rate, block, pull] {
      std::vector<int16_t> buf(size_t(block), 0);
      auto next = Clock::now();
      const auto period = std::chrono::nanoseconds(int64_t(1e9 * block / rate));
      while (!quit) {
        pull(buf.data(), block);
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
    return true;
  }
  void close() override {
    quit = true;
    if (thread.joinable()) thread.join();
  }
};

std::unique_ptr<platform::sound::AudioDevice> MakeSim() { return std::make_unique<SimDevice>(); }

void LiveLatency(bool sdl) {
  std::printf("live output, %s\n", sdl ? "SDL device" : "simulated device thread on the wall clock");
  platform::headless::reset();
  WallBackend wall;
  platform::set_backend(&wall);
  platform::sound::stop();
  if (sdl)
    platform::live::install_sdl_audio();
  else
    platform::sound::set_audio_device_factory(&MakeSim);
  std::string error;
  std::fprintf(stderr, "  ");
  if (!platform::sound::start({true, ""}, error)) {
    std::printf("  cannot start: %s\n", error.c_str());
    return;
  }
  // Poll like the main loop between notes, so the clock follows the wall.
  auto idle = [&](int ms) {
    const uint64_t until = platform::now_ns() + uint64_t(ms) * 1'000'000;
    while (platform::now_ns() < until) {
      platform::advance_to_ns(wall.wall());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  idle(300);
  uint64_t first_write_to_key_on = 0;
  for (int i = 0; i < 12; ++i) {
    const uint64_t t0 = platform::now_ns();
    FMReset();
    FMSetVoice(0, &kTestInst);
    FMKeyOn(0, kNotes[i], 4);
    first_write_to_key_on = platform::now_ns() - t0;
    delay(200);
    FMKeyOff(0);
    FMReset();
    idle(137 + 20 * i);   // pauses of a user between clicks
  }
  const auto st = platform::sound::live_stats();
  platform::sound::stop();
  platform::set_backend(nullptr);
  platform::sound::set_audio_device_factory(nullptr);
  std::printf("  key-on write to its block handed to the device: mean %.2f ms, max %.2f ms (%llu notes)\n",
              st.key_ons ? double(st.key_on_latency_sum_ns) / double(st.key_ons) / 1e6 : 0.0,
              double(st.key_on_latency_max_ns) / 1e6, (unsigned long long)st.key_ons);
  std::printf("  from the note's first register write (FMReset, FMSetVoice before it: %.2f ms): max %.2f ms\n",
              double(first_write_to_key_on) / 1e6, double(first_write_to_key_on + st.key_on_latency_max_ns) / 1e6);
  std::printf("  blocks %llu, samples left out while quiet %llu, repeated %llu, late writes %llu\n",
              (unsigned long long)st.blocks, (unsigned long long)st.gaps, (unsigned long long)st.gap_samples,
              (unsigned long long)st.late_writes);
}

}  // namespace

int main(int argc, char** argv) {
  const bool sdl = argc > 1 && std::strcmp(argv[1], "--sdl") == 0;
  RenderSpeed();
  NoteLengths();
  ResetLength();
  LiveLatency(false);
  if (sdl) LiveLatency(true);
  return 0;
}
