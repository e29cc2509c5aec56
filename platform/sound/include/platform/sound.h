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
//
// This is the program's and the harness's side; an audio device and the
// live backend that paces by it see platform/sound_device.h.
#pragma once

#include <cstdint>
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
  // Live: the sound opens and closes devices on threads of its own, and one
  // renders ahead of the device and reopens one that was lost. A host
  // without threads (the browser page) says false: its one device is opened
  // in place, is never lost, and is fed while the program waits; a
  // recording is then written at the end.
  bool threads = true;
};

// Puts the chip on ports 0x388/0x389 in its power-on state and starts the
// outputs. Sample 0 of the stream starts at the machine clock of this call.
// A missing audio device leaves the program silent, with one line on stderr;
// the device is tried again now and then, and one that goes away is too.
// false with a message when the recording cannot be created.
// A machine reset (platform::reset_machine) starts a running sound again as
// start would, the chip at power-on and sample 0 at the new clock, and its
// recording goes on in the same file.
bool start(const Config& config, std::string& error);
// Renders up to the machine clock, completes the recording, closes the device.
void stop();
// Why the recording stopped early (a full disk), or "" when it is whole or
// there is none. Read it after stop; it lasts until the next start.
std::string recording_error();

// Headless: everything the chip has played so far, up to the machine clock,
// as mono 16-bit samples at kSampleRate after the output's DC blocking.
// Live, the stream is not kept in memory and this is empty.
std::vector<int16_t> rendered();
// The register file as the chip holds it now (for tests).
uint8_t chip_register(uint8_t index);

}   // namespace platform::sound
