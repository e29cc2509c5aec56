// Sound of the emulated AdLib card: the OPL2 chip on the port bus, the audio
// it makes, its live output and its recording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::sound {

inline constexpr int kSampleRate = 49716;   // the YM3812's own output rate

struct Config {
  bool live_audio = false;        // open the host audio device
  std::string record_path;        // write everything played to this WAV file
};

// Puts the chip on ports 0x388/0x389 in its power-on state and starts the
// outputs. A missing audio device leaves the program silent, with one line on stderr.
// false with a message when the recording cannot be created.
bool start(const Config& config, std::string& error);
// Renders up to the machine clock, completes the recording, closes the device.
void stop();

// Headless: everything the chip has played so far, up to the machine clock,
// as mono 16-bit samples at kSampleRate after the output's DC blocking.
std::vector<int16_t> rendered();
// The register file as the chip holds it now (for tests).
uint8_t chip_register(uint8_t index);

}  // namespace platform::sound
