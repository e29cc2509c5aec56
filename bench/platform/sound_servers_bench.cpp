// SPDX-License-Identifier: GPL-2.0-or-later
// The sound at a real sound server's sink: click -> first sample at the
// sink's monitor, for each way the program plays (PipeWire through SDL's
// pipewire driver and through pipewire-pulse, PulseAudio), beside a plain
// SDL client asked to sound on the same servers; the holes in the notes
// over the session; the server's CPU share; the program's own CPU while it
// waits at the main screen (5 s before the clicks), in all and by thread. A 60 s session is about
// 55 clicks. Run from the build folder:
//
//   bench_sound_servers [CLICKS [PATHS]]   (default 20 clicks a path; PATHS:
//                                          only the paths whose name has it)
//
// A click is a button press and release sent with XTest on "Камертон",
// timed when the release (which the button acts on) is sent; the reference
// is a byte written to the plain client, timed the same way. Both are timed
// to when the note's first sample was at the sink. The monitor is recorded
// as near the sink as each server lets: on PipeWire by pw-record on the
// sink's monitor ports, a chunk each graph cycle; on PulseAudio by parec
// asking 1 ms. A chunk's last sample is taken to be at the sink when the
// chunk arrives, the onset that many samples before it; the recorder's wake
// from the server is still counted. The table gives the chunk's median size.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sound_server.h"
#include "support/processes.h"
#include "support/x_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using soundserver::Kind;

extern char** environ;

namespace {

double NowMs() { return double(soundserver::MonotonicNs()) / 1e6; }

// ---- The plain reference client -------------------------------------------
std::atomic<int> g_tone_left{0};
double g_phase = 0;

void ReferenceCallback(void*, Uint8* out, int len) {
  auto* s = reinterpret_cast<int16_t*>(out);
  const int n = len / 2;
  for (int i = 0; i < n; ++i) {
    if (g_tone_left.load(std::memory_order_relaxed) > 0) {
      s[i] = int16_t(8000 * std::sin(g_phase));
      g_phase += 2 * M_PI * 437.7 / 48000;
      g_tone_left.fetch_sub(1, std::memory_order_relaxed);
    } else {
      s[i] = 0;
    }
  }
}

// Plays a 400 ms tone for each byte read on stdin, through SDL with 64-sample
// blocks at 48 kHz.
int ReferenceClient() {
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return 1;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 64;
  want.callback = ReferenceCallback;
  const SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!d) return 1;
  SDL_PauseAudioDevice(d, 0);
  std::printf("%s\n", SDL_GetCurrentAudioDriver());
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) == 1) g_tone_left.store(48000 * 4 / 10);
  SDL_CloseAudioDevice(d);
  SDL_Quit();
  return 0;
}

// ---- The monitor, read as it arrives ----------------------------------------
// The quantum PipeWire's recorder asks: the server's default, above any
// client's here, so that the graph runs at the client's quantum (the
// recorder still gets a chunk each cycle); 64 would take pipewire-pulse's
// clients down from their 256 and flatter them by some 3 ms.
constexpr const char* kCaptureLatency = "1024";

class Monitor {
 public:
  // PipeWire's own recorder on the sink's monitor ports, in the graph's
  // cycles; PulseAudio's with the smallest fragments it grants.
  explicit Monitor(Kind server) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, fds[1], 1);
    posix_spawn_file_actions_addclose(&a, fds[0]);
    // pw-record writes through stdio, which holds 4 KiB (43 ms) on a pipe
    // unless unbuffered.
    std::vector<std::string> argv =
        server == Kind::Pipewire
            ? std::vector<std::string>{"/usr/bin/stdbuf",
                                       "-o0",
                                       "/usr/bin/pw-record",
                                       "--target",
                                       soundserver::kSink,
                                       "-P",
                                       "stream.capture.sink=true",
                                       "--latency=" + std::string(kCaptureLatency),
                                       "--rate=48000",
                                       "--channels=1",
                                       "--format=s16",
                                       "-"}
            : std::vector<std::string>{"/usr/bin/parec", "-d",           soundserver::kMonitor, "--raw",
                                       "--format=s16le", "--rate=48000", "--channels=1",        "--latency-msec=1"};
    std::vector<char*> cargv;
    for (auto& s : argv) cargv.push_back(s.data());
    cargv.push_back(nullptr);
    posix_spawn(&pid_, cargv[0], &a, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&a);
    close(fds[1]);
    fd_ = fds[0];
    reader_ = std::thread([this] { ReadLoop(); });
  }
  ~Monitor() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (reader_.joinable()) reader_.join();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (fd_ >= 0) close(fd_);
  }
  std::size_t Size() {
    std::lock_guard l(mutex_);
    return samples_.size();
  }
  // The first sample at or after `from` above `threshold`, and when it was
  // at the sink (ms): a chunk's last sample arrives as the sink takes it, so
  // the onset is dated back by the samples after it in its chunk.
  std::optional<std::pair<std::size_t, double>> Onset(std::size_t from, int threshold = 300) {
    std::lock_guard l(mutex_);
    for (std::size_t i = from; i < samples_.size(); ++i)
      if (std::abs(int(samples_[i])) > threshold) {
        const auto it = std::lower_bound(arrivals_.begin(), arrivals_.end(), std::make_pair(i + 1, 0.0));
        if (it == arrivals_.end()) return std::make_pair(i, NowMs());
        return std::make_pair(i, it->second - 1000.0 * double(it->first - 1 - i) / 48000);
      }
    return std::nullopt;
  }
  // The median number of samples a read brought: the capture's chunk.
  std::size_t MedianChunk() {
    std::lock_guard l(mutex_);
    std::vector<std::size_t> sizes;
    for (std::size_t k = 1; k < arrivals_.size(); ++k) sizes.push_back(arrivals_[k].first - arrivals_[k - 1].first);
    if (sizes.empty()) return 0;
    std::nth_element(sizes.begin(), sizes.begin() + std::ptrdiff_t(sizes.size() / 2), sizes.end());
    return sizes[sizes.size() / 2];
  }
  // Runs of 16 or more samples (0.3 ms) of near silence in [begin, end).
  int Holes(std::size_t begin, std::size_t end) {
    std::lock_guard l(mutex_);
    int found = 0, run = 0;
    for (std::size_t i = begin; i < std::min(end, samples_.size()); ++i) {
      if (std::abs(int(samples_[i])) < 40) {
        if (++run == 16) ++found;
      } else {
        run = 0;
      }
    }
    return found;
  }

 private:
  void ReadLoop() {
    char buf[65536];
    std::string carry;
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      const double t = NowMs();
      carry.append(buf, std::size_t(n));
      std::lock_guard l(mutex_);
      std::size_t i = 0;
      for (; i + 1 < carry.size(); i += 2)
        samples_.push_back(int16_t(uint16_t(uint8_t(carry[i])) | uint16_t(uint8_t(carry[i + 1])) << 8));
      carry.erase(0, i);
      arrivals_.emplace_back(samples_.size(), t);   // samples below this count had arrived by t
    }
  }
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  std::vector<std::pair<std::size_t, double>> arrivals_;
};

// ---- XTest, loaded at run time (no development headers needed) ------------
struct XTest {
  Display* display = nullptr;
  int (*fake_button)(Display*, unsigned, Bool, unsigned long) = nullptr;
  int (*fake_motion)(Display*, int, int, int, unsigned long) = nullptr;
  bool Open(const std::string& name) {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib) return false;
    fake_button = reinterpret_cast<decltype(fake_button)>(dlsym(lib, "XTestFakeButtonEvent"));
    fake_motion = reinterpret_cast<decltype(fake_motion)>(dlsym(lib, "XTestFakeMotionEvent"));
    display = XOpenDisplay(name.c_str());
    return display && fake_button && fake_motion;
  }
  void Move(int x, int y) {
    fake_motion(display, -1, x, y, 0);
    XFlush(display);
  }
  void Button(bool down) {
    fake_button(display, 1, down ? True : False, 0);
    XFlush(display);
  }
};

// User and system CPU seconds of a /proc stat file (a process or a thread).
double StatCpuSeconds(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  const std::size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double CpuSeconds(const std::vector<pid_t>& pids) {
  double total = 0;
  for (pid_t p : pids) total += StatCpuSeconds("/proc/" + std::to_string(p) + "/stat");
  return total;
}

// The program's CPU by thread: its main thread (the program, the window's
// events), the sound's service thread, the thread SDL calls the device's
// callback on, and the rest (the driver's own threads, the renderer's).
enum ThreadKind { MainThread, ServiceThread, AudioThread, OtherThreads, ThreadKindCount };
const char* const kThreadNames[ThreadKindCount] = {"main", "service", "callback", "other"};

std::array<double, ThreadKindCount> ThreadCpuSeconds(pid_t pid) {
  std::array<double, ThreadKindCount> by{};
  std::error_code ec;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& t : fs::directory_iterator(tasks, ec)) {
    std::ifstream comm_file(t.path() / "comm");
    std::string comm;
    std::getline(comm_file, comm);
    ThreadKind k = OtherThreads;
    if (t.path().filename() == std::to_string(pid))
      k = MainThread;
    else if (comm == "tonmera-sound")
      k = ServiceThread;
    else if (comm.rfind("SDLAudioP", 0) == 0)
      k = AudioThread;   // the callback's (SDL's own, or the pipewire driver's loop)
    by[k] += StatCpuSeconds((t.path() / "stat").string());
  }
  return by;
}

struct Row {
  std::string what;
  std::vector<double> latencies;
  int holes = 0;
  double note_seconds = 0;
  double server_cpu = 0;   // % of one core
  double idle_cpu = -1;    // the program's at the main screen, % of one core (-1: not measured)
  std::array<double, ThreadKindCount> idle_threads{};   // the same by thread
  std::string driver;
  std::size_t capture_chunk = 0;   // samples a read of the monitor brought (median)
};

void PrintRow(const Row& r) {
  std::vector<double> l = r.latencies;
  std::sort(l.begin(), l.end());
  if (l.empty()) {
    std::printf("| %-44s | %-8s | nothing heard | | | | | |\n", r.what.c_str(), r.driver.c_str());
    return;
  }
  char idle[96] = "-";
  if (r.idle_cpu >= 0)
    std::snprintf(idle, sizeof idle, "%.2f %% (%s %.2f, %s %.2f, %s %.2f, %s %.2f)", r.idle_cpu, kThreadNames[0],
                  r.idle_threads[0], kThreadNames[1], r.idle_threads[1], kThreadNames[2], r.idle_threads[2],
                  kThreadNames[3], r.idle_threads[3]);
  std::printf("| %-44s | %-10s | %5.1f / %5.1f / %5.1f | %3zu | %4zu | %3d in %4.1f s | %5.2f %% | %s |\n",
              r.what.c_str(), r.driver.c_str(), l.front(), l[l.size() / 2], l.back(), l.size(), r.capture_chunk,
              r.holes, r.note_seconds, r.server_cpu, idle);
}

// How long the program's idle CPU is measured: the kernel counts CPU time in
// ticks of 10 ms, so that 5 s resolve 0.2 % of a core.
constexpr auto kIdleSeconds = 5s;

struct PathSpec {
  const char* what;
  Kind server;
  const char* driver;   // SDL_AUDIODRIVER, or nullptr: the program's choice
  bool reference;       // the plain client instead of the program
};

// The CPU share of a process left alone for a while, in all and by thread.
void MeasureIdle(Row& row, pid_t pid) {
  const double idle0 = CpuSeconds({pid}), idle_wall0 = NowMs();
  const auto threads0 = ThreadCpuSeconds(pid);
  std::this_thread::sleep_for(kIdleSeconds);
  const double idle_s = (NowMs() - idle_wall0) / 1000.0;
  row.idle_cpu = 100.0 * (CpuSeconds({pid}) - idle0) / idle_s;
  const auto threads1 = ThreadCpuSeconds(pid);
  for (int k = 0; k < ThreadKindCount; ++k) row.idle_threads[k] = 100.0 * (threads1[k] - threads0[k]) / idle_s;
}

Row RunPath(const PathSpec& p, const fs::path& dir, const livetest::Xvfb& x, XTest& xt, int clicks,
            const std::string& self) {
  Row row;
  row.what = p.what;
  soundserver::SoundServer server(p.server, dir);
  if (!server.Ready()) {
    row.driver = "no server";
    std::fprintf(stderr, "%s\n", server.Error().c_str());
    return row;
  }
  std::vector<std::string> env = {p.driver ? std::string("SDL_AUDIODRIVER=") + p.driver : "SDL_AUDIODRIVER"};
  std::unique_ptr<livetest::Child> program;
  int to_reference = -1;
  pid_t reference = -1;
  unsigned long window = 0;
  if (p.reference) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return row;
    int outs[2];
    if (pipe2(outs, O_CLOEXEC) != 0) return row;
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, fds[0], 0);
    posix_spawn_file_actions_adddup2(&a, outs[1], 1);
    posix_spawn_file_actions_addclose(&a, fds[1]);
    posix_spawn_file_actions_addclose(&a, outs[0]);
    std::vector<std::string> argv = {self, "--reference"};
    std::vector<char*> cargv;
    for (auto& s : argv) cargv.push_back(s.data());
    cargv.push_back(nullptr);
    if (p.driver) setenv("SDL_AUDIODRIVER", p.driver, 1);
    posix_spawn(&reference, self.c_str(), &a, nullptr, cargv.data(), environ);
    unsetenv("SDL_AUDIODRIVER");
    posix_spawn_file_actions_destroy(&a);
    close(fds[0]);
    close(outs[1]);
    to_reference = fds[1];
    char name[64] = {};
    const ssize_t got = read(outs[0], name, sizeof name - 1);
    close(outs[0]);
    row.driver = got > 0 ? std::string(name, std::size_t(got - 1)) : "?";
    // The plain client playing silence, for the program's idle CPU.
    std::this_thread::sleep_for(1500ms);
    MeasureIdle(row, reference);
  } else {
    program = std::make_unique<livetest::Child>(
        std::vector<std::string>{fs::absolute("tonmera").string(), "--scale", "1"}, env);
    const auto w = livetest::FindWindow(x.Name(), "Tonmera");
    if (!w) return row;
    window = *w;
    livetest::CommandOutput("xdotool key --window " + std::to_string(window) + " Return");
    std::this_thread::sleep_for(1500ms);
    const std::string err = program->Err();
    const std::size_t at = err.find("sound: ");
    row.driver = at == std::string::npos ? "?" : err.substr(at + 7, err.find(',', at) - at - 7);
    // The program waiting at the main screen, its sound on.
    MeasureIdle(row, program->Pid());
  }
  // The window's place on the screen, for the pointer.
  int left = 0, top = 0;
  if (window) {
    if (const auto geo = livetest::CommandOutput("xdotool getwindowgeometry " + std::to_string(window))) {
      const std::size_t at = geo->find("Position: ");
      if (at != std::string::npos) std::sscanf(geo->c_str() + at, "Position: %d,%d", &left, &top);
    }
  }
  Monitor monitor(p.server);
  std::this_thread::sleep_for(500ms);
  const double cpu0 = CpuSeconds(server.Pids()), wall0 = NowMs();
  for (int i = 0; i < clicks + 3; ++i) {
    const std::size_t from = monitor.Size();
    double sent;
    if (p.reference) {
      sent = NowMs();
      if (write(to_reference, "x", 1) != 1) break;
    } else {
      xt.Move(left + 540, top + 360);
      std::this_thread::sleep_for(100ms);
      xt.Button(true);
      std::this_thread::sleep_for(120ms);
      sent = NowMs();   // the button acts when it is let go
      xt.Button(false);
    }
    std::this_thread::sleep_for(900ms);
    const auto on = monitor.Onset(from);
    // The first clicks wait for a new stream to start (PulseAudio's take seconds).
    if (i < 3) continue;
    if (!on) continue;
    row.latencies.push_back(on->second - sent);
    // Holes within the note, its first and last 10 ms apart.
    row.holes += monitor.Holes(on->first + 480, on->first + 48000 * 39 / 100);
    row.note_seconds += 0.38;
  }
  row.capture_chunk = monitor.MedianChunk();
  row.server_cpu = 100.0 * (CpuSeconds(server.Pids()) - cpu0) / ((NowMs() - wall0) / 1000.0);
  if (program) {
    kill(program->Pid(), SIGTERM);
    program->Wait(10s);
  }
  if (to_reference >= 0) close(to_reference);
  if (reference > 0) waitpid(reference, nullptr, 0);
  return row;
}

}   // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--reference") == 0) return ReferenceClient();
  const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  if (!fs::exists("tonmera")) {
    std::fprintf(stderr, "run from the build folder\n");
    return 1;
  }
  livetest::Xvfb x(1024, 768);
  if (!x.Running()) {
    std::fprintf(stderr, "%s\n", x.Error().c_str());
    return 1;
  }
  setenv("DISPLAY", x.Name().c_str(), 1);
  XTest xt;
  if (!xt.Open(x.Name())) {
    std::fprintf(stderr, "XTest is not there\n");
    return 1;
  }
  char scratch_template[] = "/tmp/tonmera-bench-servers-XXXXXX";
  const char* scratch = mkdtemp(scratch_template);
  if (!scratch) return 1;
  setenv("XDG_DATA_HOME", (fs::path(scratch) / "data").c_str(), 1);
  const std::string self_path = fs::read_symlink("/proc/self/exe").string();
  const PathSpec paths[] = {
      {"PipeWire, the program's choice", Kind::Pipewire, nullptr, false},
      {"PipeWire, plain SDL client (reference)", Kind::Pipewire, "pipewire", true},
      {"PipeWire via pipewire-pulse (SDL_AUDIODRIVER)", Kind::Pipewire, "pulseaudio", false},
      {"PipeWire via pipewire-pulse, plain SDL client", Kind::Pipewire, "pulseaudio", true},
      {"PulseAudio, the program's choice", Kind::Pulseaudio, nullptr, false},
      {"PulseAudio, plain SDL client (reference)", Kind::Pulseaudio, "pulseaudio", true},
  };
  std::printf("Sound at a real server's sink: %d clicks a path (the first 3 more, left out), machine load %s\n", clicks,
              livetest::CommandOutput("cut -d' ' -f1-3 /proc/loadavg").value_or("?\n").c_str());
  std::printf(
      "| %-44s | %-10s | click -> sink ms min/med/max | n | capture chunk | holes in the notes | server CPU | idle CPU "
      "(by thread) |\n",
      "path", "driver");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  int n = 0;
  const std::string only = argc > 2 ? argv[2] : "";
  for (const PathSpec& p : paths) {
    if (std::string(p.what).find(only) == std::string::npos) continue;
    const Row r = RunPath(p, fs::path(scratch) / ("path" + std::to_string(++n)), x, xt, clicks, self_path);
    PrintRow(r);
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
