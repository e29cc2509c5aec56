// SPDX-License-Identifier: GPL-2.0-or-later
// A real sound server of this test's own, headless, with a null sink whose
// monitor can be recorded: PipeWire as a Debian 12 desktop runs it (a D-Bus
// session bus, pipewire, wireplumber, pipewire-pulse; the sink from a
// configuration fragment) or PulseAudio with module-null-sink. Everything
// lives in a private XDG_RUNTIME_DIR, which the server sets in this
// process's environment for the clients it starts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/processes.h"

namespace soundserver {

enum class Kind { Pipewire, Pulseaudio };
const char* Name(Kind k);

// The sink's name, and its monitor's.
inline constexpr const char* kSink = "tonmera-null";
inline constexpr const char* kMonitor = "tonmera-null.monitor";

class SoundServer {
 public:
  // Starts the server in `dir` (made if missing); Ready() once it has its sink.
  SoundServer(Kind kind, const std::filesystem::path& dir);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  Kind ServerKind() const { return kind_; }
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // SIGSTOP / SIGCONT to every process of the server (not the bus).
  void Stall();
  void Resume();
  // Ends the server and starts it again; false with Error() when it does not come back.
  bool Restart();
  // Takes the null sink away (the server then has only its stand-in) and
  // brings it back.
  bool RemoveSink();
  bool AddSink();
  // The processes of the server, for their CPU time.
  std::vector<pid_t> Pids() const;

 private:
  bool StartServer();
  void StopServer();
  bool WaitForSink(bool present);

  Kind kind_;
  std::filesystem::path dir_;
  std::unique_ptr<livetest::Child> bus_;
  std::vector<std::unique_ptr<livetest::Child>> server_;
  bool stalled_ = false;
  std::string error_;
};

// Records the sink's monitor (parec) as mono 16-bit samples at kMonitorRate
// until stopped.
inline constexpr int kMonitorRate = 48000;
class MonitorRecording {
 public:
  MonitorRecording();
  bool Started() const { return child_.Started(); }
  // The samples so far, while it records.
  std::vector<int16_t> SoFar() const;
  // Ends the recording; the samples it got.
  std::vector<int16_t> Stop();
  // The wall-clock nanoseconds (CLOCK_MONOTONIC) when the recorder started.
  uint64_t StartedNs() const { return started_ns_; }

 private:
  uint64_t started_ns_;
  livetest::Child child_;
};

// A shell command's output with its own environment; nothing on failure.
std::optional<std::string> Run(const std::string& command);
uint64_t MonotonicNs();

}   // namespace soundserver
