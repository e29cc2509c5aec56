// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace soundserver {

namespace {

using namespace std::chrono_literals;

// PipeWire's null sink, as a desktop's configuration fragment would make one.
// The rate and channels let clients (SDL among them) see its format.
constexpr const char* kPipeWireSink = R"(context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = "tonmera-null"
      node.description = "Null"
      media.class      = Audio/Sink
      audio.position   = [ FL FR ]
      audio.channels   = 2
      audio.rate       = 48000
      object.linger    = true
    }
  }
]
)";

// The same sink made again at run time (pw-cli), kept after pw-cli ends.
constexpr const char* kPipeWireSinkArgs =
    "{ factory.name=support.null-audio-sink node.name=tonmera-null node.description=Null media.class=Audio/Sink "
    "audio.position=[FL FR] audio.channels=2 audio.rate=48000 object.linger=true }";

// PulseAudio's script: the protocol, the null sink as the default, and the
// stand-in sink a server has when it has no other (as a desktop's has).
constexpr const char* kPulseScript =
    "load-module module-native-protocol-unix\n"
    "load-module module-null-sink sink_name=tonmera-null sink_properties=device.description=Null\n"
    "load-module module-always-sink\n"
    "set-default-sink tonmera-null\n";

bool Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

// Makes one shell word of an argument holding spaces, braces and brackets. Nothing is escaped, so
// s must hold no single quote of its own, as kPipeWireSinkArgs does not.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}   // namespace

const char* Name(Kind k) { return k == Kind::Pipewire ? "PipeWire" : "PulseAudio"; }

// The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000'000u + uint64_t(ts.tv_nsec);
}

// The redirection is appended to the text, so in a pipeline it applies to the last command only.
std::optional<std::string> Run(const std::string& command) {
  return livetest::CommandOutput(command + " 2>/dev/null");
}

SoundServer::SoundServer(Kind kind, const fs::path& dir) : kind_(kind), dir_(dir) {
  std::error_code ec;
  for (const char* sub : {"run", "home", "config/pipewire/pipewire.conf.d", "state"})
    fs::create_directories(dir_ / sub, ec);
  // The XDG rules ask for a runtime folder that only its owner can enter.
  chmod((dir_ / "run").c_str(), 0700);
  // Clients started from here find this server and nothing of the user's.
  setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  setenv("HOME", (dir_ / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  // Either variable would send clients to another server, ahead of the sockets in the private
  // runtime folder.
  unsetenv("PULSE_SERVER");
  unsetenv("PIPEWIRE_REMOTE");
  if (kind_ == Kind::Pipewire) {
    Write(dir_ / "config/pipewire/pipewire.conf.d/tonmera-null.conf", kPipeWireSink);
    // One string serves both as the address the daemon listens on and as the one its clients look
    // up, so the two cannot differ.
    const std::string bus = "unix:path=" + (dir_ / "run/bus").string();
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    bus_ = std::make_unique<livetest::Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus},
        std::vector<std::string>{});
    // The socket's appearance is the sign that the bus is up. On a timeout error_ stays set, which
    // makes Ready() false, and the destructor still ends the bus.
    for (auto end = std::chrono::steady_clock::now() + 10s; !fs::exists(dir_ / "run/bus");) {
      if (std::chrono::steady_clock::now() > end) {
        error_ = "the D-Bus session bus did not start";
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  } else {
    // A PipeWire server made earlier in this process leaves its bus address in the environment.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Write(dir_ / "server.pa", kPulseScript);
  }
  if (!StartServer()) return;
}

// A stopped process acts on SIGTERM only once continued, so Resume() comes first. The bus goes
// last because the server's processes use it.
SoundServer::~SoundServer() {
  Resume();
  StopServer();
  if (bus_) {
    kill(bus_->Pid(), SIGTERM);
    bus_->Wait(5s);
  }
}

// Shared by the constructor and Restart(). The bus is not started here, so it lives on through a
// restart. Each PipeWire process is started only when the socket it connects to exists.
bool SoundServer::StartServer() {
  server_.clear();
  if (kind_ == Kind::Pipewire) {
    server_.push_back(
        std::make_unique<livetest::Child>(std::vector<std::string>{"/usr/bin/pipewire"}, std::vector<std::string>{}));
    for (auto end = std::chrono::steady_clock::now() + 10s; !fs::exists(dir_ / "run/pipewire-0");) {
      if (std::chrono::steady_clock::now() > end) {
        error_ = "pipewire did not start: " + server_[0]->Err();
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
    server_.push_back(std::make_unique<livetest::Child>(std::vector<std::string>{"/usr/bin/wireplumber"},
                                                        std::vector<std::string>{}));
    server_.push_back(std::make_unique<livetest::Child>(std::vector<std::string>{"/usr/bin/pipewire-pulse"},
                                                        std::vector<std::string>{}));
    // A PulseAudio client asked too early would make the socket's folder
    // first, which pipewire-pulse then refuses.
    for (auto end = std::chrono::steady_clock::now() + 10s; !fs::exists(dir_ / "run/pulse/native");) {
      if (std::chrono::steady_clock::now() > end) {
        error_ = "pipewire-pulse did not start: " + server_.back()->Err();
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
  } else {
    // With -n only the script given by -F is loaded. Staying in the foreground keeps the child's
    // pid that of the server, which the signals and Pids() rely on, and the idle time of -1 keeps
    // it running with no client.
    server_.push_back(std::make_unique<livetest::Child>(
        std::vector<std::string>{"/usr/bin/pulseaudio", "-n", "-F", (dir_ / "server.pa").string(), "--daemonize=no",
                                 "--exit-idle-time=-1", "--use-pid-file=no"},
        std::vector<std::string>{}));
  }
  if (!WaitForSink(true)) {
    error_ = std::string(Name(kind_)) + " did not make its sink:";
    for (const auto& p : server_) error_ += "\n" + p->Err();
    return false;
  }
  // Drops the message of an earlier failure, so a successful restart makes Ready() true again.
  error_.clear();
  return true;
}

void SoundServer::StopServer() {
  // All are signalled before any is waited for, so they shut down side by side.
  for (const auto& p : server_)
    if (p->Running()) kill(p->Pid(), SIGTERM);
  for (const auto& p : server_)
    if (!p->Wait(5s)) {
      kill(p->Pid(), SIGKILL);
      p->Wait(5s);
    }
  server_.clear();
}

// The sink as a PulseAudio client sees it (pipewire-pulse for PipeWire),
// and for PipeWire also in its own graph, with the session manager's
// default: then SDL's drivers see it too.
bool SoundServer::WaitForSink(bool present) {
  // The name is matched with its surrounding tabs, so only a whole column counts. Presence also
  // needs the sink to be the default. Absence needs an answer from pactl: a failed query must not
  // pass for a removed sink.
  const auto end = std::chrono::steady_clock::now() + 15s;
  do {
    const auto sinks = Run("pactl list short sinks");
    const bool there = sinks && sinks->find(std::string("\t") + kSink + "\t") != std::string::npos;
    const auto info = Run("pactl info");
    const bool is_default = info && info->find(std::string("Default Sink: ") + kSink) != std::string::npos;
    if (present ? there && is_default : sinks && !there) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// The sockets stay open while the processes are stopped, so clients meet a server that does not
// answer, not a closed connection.
void SoundServer::Stall() {
  for (const auto& p : server_) kill(p->Pid(), SIGSTOP);
  stalled_ = true;
}

void SoundServer::Resume() {
  if (!stalled_) return;
  for (const auto& p : server_) kill(p->Pid(), SIGCONT);
  stalled_ = false;
}

bool SoundServer::Restart() {
  Resume();
  StopServer();
  // StartServer() takes a socket's existence as the sign of a running server. A leftover one would
  // end its waits before the new process listens.
  std::error_code ec;
  // PulseAudio leaves its socket and lock behind when ended; PipeWire its lock.
  for (const char* stale : {"run/pulse", "run/pipewire-0", "run/pipewire-0.lock"}) fs::remove_all(dir_ / stale, ec);
  return StartServer();
}

bool SoundServer::RemoveSink() {
  bool ok;
  // awk remembers the id of each node listed and prints it, without its comma, when the name
  // matches: "id 42," gives 42.
  if (kind_ == Kind::Pipewire) {
    // The node of that name, by its id.
    const auto id = Run(std::string("pw-cli ls Node | awk '/^\\tid /{id=$2} /node.name = \"") + kSink +
                        "\"/{sub(\",\",\"\",id); print id}'");
    // Only the first line is used. With no match the output is empty and nothing is destroyed.
    ok = id && !id->empty() && Run("pw-cli destroy " + id->substr(0, id->find('\n')));
  } else {
    ok = bool(Run("pactl unload-module module-null-sink"));
  }
  if (!ok || !WaitForSink(false)) {
    error_ = "the sink could not be taken away";
    return false;
  }
  return true;
}

bool SoundServer::AddSink() {
  bool ok;
  if (kind_ == Kind::Pipewire)
    ok = bool(Run(std::string("pw-cli create-node adapter ") + Quoted(kPipeWireSinkArgs)));
  else
    ok = bool(Run(std::string("pactl load-module module-null-sink sink_name=") + kSink +
                  " sink_properties=device.description=Null"));
  // WaitForSink(true) also wants the sink as default. PulseAudio is told so here, while under
  // PipeWire the session manager chooses.
  if (ok && kind_ == Kind::Pulseaudio) Run(std::string("pactl set-default-sink ") + kSink);
  if (!ok || !WaitForSink(true)) {
    error_ = "the sink could not be brought back";
    return false;
  }
  return true;
}

// The bus is not among them, and a restart makes earlier results stale.
std::vector<pid_t> SoundServer::Pids() const {
  std::vector<pid_t> p;
  for (const auto& s : server_) p.push_back(s->Pid());
  return p;
}

// started_ns_ is declared before child_, so the clock is read before parec starts and no sample is
// older than it.
MonitorRecording::MonitorRecording()
    : started_ns_(MonotonicNs()),
      child_({"/usr/bin/parec", "-d", kMonitor, "--raw", "--format=s16le", "--rate=" + std::to_string(kMonitorRate),
              "--channels=1", "--latency-msec=5"},
             {}) {}

// Waiting before reading lets parec's last output be included.
std::vector<int16_t> MonitorRecording::Stop() {
  if (child_.Running()) kill(child_.Pid(), SIGTERM);
  child_.Wait(5s);
  return SoFar();
}

std::vector<int16_t> MonitorRecording::SoFar() const {
  const std::string bytes = child_.Out();
  // A sample whose second byte has not arrived is left out: 5 bytes give 2 samples. The next call
  // converts everything afresh, so it is not lost.
  std::vector<int16_t> s(bytes.size() / 2);
  // Low byte first. Going through uint8_t stops a negative char from spreading its sign into the
  // other byte: 0x34, 0xFF give 0xFF34, which is -204.
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
  return s;
}

}   // namespace soundserver
