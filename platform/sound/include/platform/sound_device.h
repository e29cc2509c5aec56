// SPDX-License-Identifier: GPL-2.0-or-later
// The sound as a live backend sees it: the audio device it plays the chip's
// stream on, the pacing of the machine by that device, and what the
// listener gets. The program's side is platform/sound.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/sound.h"

namespace platform::sound {

// ---- The live device ----------------------------------------------------
// Fills out[0..n) with the next samples of the chip's stream; called by a
// live device from its own thread while it is open.
using PullFn = void (*)(int16_t* out, int n);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens and starts the device for the stream's mono 16-bit samples at
  // `rate`, asking for blocks of about `block` samples of the rate it plays
  // at. A device that plays at another rate (its sound server's own)
  // resamples the stream itself: each block pulls the stream's samples it
  // spans. true: `report` says what the device gave (one line). false: no
  // device, and `report` says why.
  virtual bool open(int rate, int block, PullFn pull, std::string& report) = 0;
  // Stops the device; pull is not called any more once this returns.
  virtual void close() = 0;
  // The device went away while open (its sound server stopped, say).
  virtual bool lost() const { return false; }
  // What it plays reaches a listener (false for a driver that only
  // consumes, such as SDL's disk and dummy drivers).
  virtual bool audible() const { return true; }
  // It asks for blocks as it plays them, in real time (not a simulation
  // that runs as fast as it is let): its bursts of blocks are measured
  // against the wall clock, and the lead covers them.
  virtual bool plays_in_real_time() const { return false; }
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
// stream, wake_device_wait() is called, or max_wait_ns of host time have
// passed.
void wait_for_device(uint64_t t_ns, uint64_t max_wait_ns);
// Ends a wait_for_device in progress at once, or else the next one: the host
// has input for the program. Any thread.
void wake_device_wait();

// What the listener gets, for the window's title.
enum class Output {
  NotLive,      // no live sound started (headless, or before start)
  Playing,   // a device is playing the stream
  Silent,    // live, but nothing is heard: no device, or one nobody hears
};
Output output();

// Figures of the live output since start, for the benchmark. Samples are the
// stream's, at the chip's rate, whatever rate the device plays at.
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
