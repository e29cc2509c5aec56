// SPDX-License-Identifier: GPL-2.0-or-later
// Sound of the emulated AdLib card: the OPL2 chip on the port bus, the audio
// it makes, its live output and its recording.
//
// Every register write reaches the synthesizer stamped with its machine time
// and takes effect at its own sample, so note lengths and gaps are exact to
// the sample. Headless, the stream is rendered in the program's thread as the
// writes come. Live, the audio device's thread renders it as it takes it, and
// the device's sample clock paces the machine: the program waits while it is
// more than a few milliseconds ahead of what the device has taken. The
// device gets the stream as it is; the recording holds the same stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::sound {

// The YM3812's own output rate (its 3.58 MHz clock / 72): the emulator runs
// without resampling and a note sounds F-number x 49716 / 2^(20 - block) Hz
// exactly. A device of another rate gets the stream converted.
inline constexpr int kSampleRate = 49716;

struct Config {
  bool live_audio = false;   // open the host audio device
  std::string record_path;   // write everything played to this WAV file
};

// Puts the chip on ports 0x388/0x389 in its power-on state and starts the
// outputs. Sample 0 of the stream starts at the machine clock of this call.
// A missing audio device leaves the program silent, with one line on stderr;
// the device is tried again now and then, and one that goes away is too.
// false with a message when the recording cannot be created.
bool start(const Config& config, std::string& error);
// Renders up to the machine clock, completes the recording, closes the device.
void stop();
// The machine was reset and its clock is at 0 again (reset_machine calls
// this): a running sound starts again as start would, the chip at power-on
// and sample 0 at the new clock, and its recording goes on in the same file.
void machine_reset();
// Why the recording stopped early (a full disk), or "" when it is whole or
// there is none. Read it after stop; it lasts until the next start.
std::string recording_error();

// Headless: everything the chip has played so far, up to the machine clock,
// as mono 16-bit samples at kSampleRate after the output's DC blocking.
// Live, the stream is not kept in memory and this is empty.
std::vector<int16_t> rendered();
// The register file as the chip holds it now (for tests).
uint8_t chip_register(uint8_t index);

// ---- The live device ----------------------------------------------------
// Fills out[0..n) with the next samples of the chip's stream; called by a
// live device from its own thread while it is open.
using PullFn = void (*)(int16_t* out, int n);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens and starts the device for mono 16-bit samples at `rate`, asking
  // for blocks of about `block` samples. true: `report` says what the device
  // gave (one line). false: no device, and `report` says why.
  virtual bool open(int rate, int block, PullFn pull, std::string& report) = 0;
  // Stops the device; pull is not called any more once this returns.
  virtual void close() = 0;
  // The device went away while open (its sound server stopped, say).
  virtual bool lost() const { return false; }
  // What it plays reaches a listener (false for a driver that only
  // consumes, such as SDL's disk and dummy drivers).
  virtual bool audible() const { return true; }
};

using AudioDeviceFactory = std::unique_ptr<AudioDevice> (*)();
// The live backend installs its device before start; without one a live
// start runs silently.
void set_audio_device_factory(AudioDeviceFactory factory);

// ---- Pacing the machine by the device ------------------------------------
// The machine time up to which the program may run before it waits for the
// device to play: what the device has taken plus the output's lead. nullopt
// when no device is taking the stream (none, or it went away); the caller
// then paces the machine by the wall clock.
std::optional<uint64_t> device_limit_ns();
// Waits until device_limit_ns() reaches t_ns, the device stops taking the
// stream, or max_wait_ns of host time have passed.
void wait_for_device(uint64_t t_ns, uint64_t max_wait_ns);

// What the listener gets, for the window's title.
enum class Output {
  none,      // no live sound started (headless, or before start)
  playing,   // a device is playing the stream
  silent,    // live, but nothing is heard: no device, or one nobody hears
};
Output output();

// Figures of the live output since start, for the benchmark.
struct LiveStats {
  uint64_t blocks = 0;            // blocks handed to the device
  uint64_t device_samples = 0;    // samples handed to the device, gaps included
  uint64_t gaps = 0;              // times the device reached the machine clock
  uint64_t gap_samples = 0;       // samples of silence it got then
  uint64_t lead_in_samples = 0;   // silence a new device got before the stream
  uint64_t devices_opened = 0;    // the first opening and every reopening
  uint64_t devices_lost = 0;
  uint64_t late_writes = 0;             // writes that arrived after their sample was rendered
  uint64_t key_ons = 0;                 // key-on writes handed to the device
  uint64_t key_on_latency_max_ns = 0;   // key-on write to its block handed over
  uint64_t key_on_latency_sum_ns = 0;
};
LiveStats live_stats();

}   // namespace platform::sound
