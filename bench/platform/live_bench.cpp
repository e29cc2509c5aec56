// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the live backend in a real window:
//  1. the share of a core it takes while the program busy-polls the mouse
//     driver and the keyboard with nothing happening;
//  2. the time from a host mouse motion to the frame that shows its effect.
// Uses $DISPLAY when set, else starts a private Xvfb; says which.
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bgi.h"
#include "console.h"
#include "live_backend.h"
#include "mousedrv.h"
#include "platform/diagnostics.h"
#include "platform/machine.h"
#include "support/processes.h"
#include "support/x_server.h"

// Two measurements share one window. In the first, the main thread polls with no input while CPU,
// wall and machine time are sampled around the loop. In the second, the main thread keeps polling
// and redraws a square at the reported pointer, a mover thread runs xdotool for one target at a
// time, and the frame callback looks for the square in the shown picture. The atomics `pending`,
// `shown_at` and `seen_gap` carry each move between callback and mover. The sample vectors are
// read only after the mover is joined.
extern char** environ;

namespace {

constexpr const char* kTitle = "Tonmera live benchmark";
constexpr int kSquare = 8;

// User plus system time of the whole process, its threads included; a private Xvfb is another
// process and does not count.
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double MonotonicS() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The registers carry both arguments and results, so they are cleared before each call. On return
// `r` holds the answer to function 3, whose `cx` and `dx` the drawing loop reads.
void PollOnce(dos::MouseRegs& r) {
  r = {};
  r.ax = 0x0B;
  dos::int33(r);
  r = {};
  r.ax = 3;
  dos::int33(r);
  (void)kbhit();
}

// Runs a command without a shell and waits for it; false when it failed.
bool RunQuiet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers borrow the strings in `args`, which outlive the spawn and the wait.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

struct Stats {
  double median, p90, max;
};
// Sorts its own copy. With 40 samples the median is v[20], the upper of the middle two, and the
// 90th percentile v[36]; no samples give zeros.
Stats Summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {0, 0, 0};
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 9 / 10)], v.back()};
}

}   // namespace

int main() {
  std::unique_ptr<livetest::Xvfb> own_server;
  std::string display;
  if (const char* d = std::getenv("DISPLAY"); d && *d) {
    display = d;
  } else {
    own_server = std::make_unique<livetest::Xvfb>(1280, 1024);
    if (!own_server->Running()) {
      platform::report(own_server->Error());
      return 1;
    }
    display = own_server->Name();
    // xdotool inherits this environment, so it reaches the same server as the window.
    setenv("DISPLAY", display.c_str(), 1);
  }
  unsetenv("SDL_VIDEODRIVER");

  std::string error;
  platform::reset_machine();
  platform::live::LiveBackend window;
  platform::Options options;
  // At scale 1 a window coordinate given to xdotool is also a picture coordinate, which the pixel
  // test below relies on.
  options.scale = 1;
  options.title = kTitle;
  if (!window.open(options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  platform::set_backend(&window);
  const double refresh_ms = double(window.refresh_interval_ns()) / 1e6;
  std::printf("Live backend benchmark on display %s%s; SDL: %s; frame interval %.2f ms\n", display.c_str(),
              own_server ? " (a private Xvfb: virtual framebuffer, no GPU, no vsync)" : "", window.describe().c_str(),
              refresh_ms);

  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  setfillstyle(SOLID_FILL, 0);
  bar(0, 0, 639, 479);

  // ---- 1. Idle busy-polling -------------------------------------------
  dos::MouseRegs r;
  for (int i = 0; i < 20000; ++i) PollOnce(r);   // first frames shown, caches warm
  constexpr double kIdleSeconds = 4.0;
  const double cpu0 = CpuSeconds(), wall0 = MonotonicS();
  const uint64_t machine0 = platform::now_ns();
  uint64_t polls = 0;
  int64_t most_ahead = 0;
  while (MonotonicS() - wall0 < kIdleSeconds) {
    PollOnce(r);
    ++polls;
    // The signed difference goes negative when the machine clock is behind, and the starting 0
    // then wins.
    most_ahead = std::max(most_ahead, int64_t(platform::now_ns()) - int64_t(window.wall_ns()));
  }
  const double cpu = CpuSeconds() - cpu0, wall = MonotonicS() - wall0;
  const double machine = double(platform::now_ns() - machine0) / 1e9;
  std::printf(
      "1. idle busy-polling (int33 0x0B, int33 3, kbhit) for %.1f s: %.2f %% of one core (target <= 2 %%)\n"
      "   %.0f polling loops a second; machine clock %.3f s over %.3f s of wall time, at most %.2f ms ahead\n",
      wall, 100.0 * cpu / wall, double(polls) / wall, machine, wall, double(most_ahead) / 1e6);

  // ---- 2. Host motion to the frame that shows it -------------------------
  auto id = livetest::FindWindow(display, kTitle);
  if (!id) {
    platform::report("cannot find the window");
    return 1;
  }
  struct Target {
    int x, y;
  };
  std::vector<Target> targets;
  // x stays in 40..599 and y in 40..439, so the whole square fits the screen. Consecutive targets
  // lie 137 or 423 pixels apart in x, so the square left at one cannot pass for the next.
  for (int i = 0; i < 40; ++i) targets.push_back({40 + (i * 137) % 560, 40 + (i * 251) % 400});

  std::atomic<int> pending{-1};      // index of the target waiting to be seen
  std::atomic<double> shown_at{0};   // monotonic time the frame with it was shown
  std::atomic<double> seen_gap{0};   // backend took the motion -> frame shown
  window.on_frame_shown = [&](const uint32_t* picture, uint64_t) {
    const int i = pending.load();
    if (i < 0) return;
    const Target t = targets[size_t(i)];
    // Tests the middle of the square: target (40, 40) reads pixel (44, 44), index 44 * 640 + 44 =
    // 28204.
    if (picture[(t.y + kSquare / 2) * 640 + t.x + kSquare / 2] != 0xFFFFFF) return;
    seen_gap = double(window.wall_ns() - window.last_motion_ns()) / 1e6;
    shown_at = MonotonicS();
    // Cleared last: the mover takes a negative `pending` as the sign that both times above are
    // written.
    pending = -1;
  };

  std::vector<double> from_exit, from_start, from_taken, xdotool_run;
  std::atomic<bool> done{false};
  std::thread mover([&] {
    for (size_t i = 0; i < targets.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40 + int(i * 7 % 23)));   // any phase of the frame
      // Set before xdotool starts, because the frame may be shown before xdotool has exited;
      // `from_exit` is then negative.
      pending = int(i);
      const double start = MonotonicS();
      RunQuiet({"xdotool", "mousemove", "--window", std::to_string(*id), std::to_string(targets[i].x),
                 std::to_string(targets[i].y)});
      const double exit = MonotonicS();
      // The one-second limit runs from the start, so it includes xdotool's own run.
      while (pending.load() >= 0 && MonotonicS() - start < 1.0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (pending.load() >= 0) {
        // A move not seen in time is withdrawn and adds no sample, so the printed count falls
        // below the number of targets.
        pending = -1;
        continue;
      }
      from_start.push_back((shown_at - start) * 1e3);
      from_exit.push_back((shown_at - exit) * 1e3);
      from_taken.push_back(seen_gap);
      xdotool_run.push_back((exit - start) * 1e3);
    }
    done = true;
  });

  // The program: a white square where the driver says the pointer is.
  int px = -1, py = -1;
  while (!done) {
    PollOnce(r);
    if (r.cx != px || r.dx != py) {
      setfillstyle(SOLID_FILL, 0);
      // The old square is erased before the new one is drawn, since after a short move they
      // overlap and erasing later would cut into the new one. At the first pass `px` is -1 and
      // there is nothing to erase.
      if (px >= 0) bar(px, py, px + kSquare - 1, py + kSquare - 1);
      px = r.cx;
      py = r.dx;
      setfillstyle(SOLID_FILL, 15);
      bar(px, py, px + kSquare - 1, py + kSquare - 1);
    }
  }
  mover.join();

  const Stats lo = Summarize(from_exit), hi = Summarize(from_start), taken = Summarize(from_taken), run = Summarize(xdotool_run);
  std::printf("2. host motion to the frame showing it, %zu of %zu moves seen (target <= one frame, %.2f ms):\n",
              from_exit.size(), targets.size(), refresh_ms);
  std::printf("   from xdotool's exit (lower bound):  median %.2f ms, 90th %.2f ms, max %.2f ms\n", lo.median, lo.p90,
              lo.max);
  std::printf(
      "   from xdotool's start (upper bound): median %.2f ms, 90th %.2f ms, max %.2f ms (xdotool itself takes %.2f "
      "ms)\n",
      hi.median, hi.p90, hi.max, run.median);
  std::printf("   from the backend taking the event:  median %.2f ms, 90th %.2f ms, max %.2f ms\n", taken.median,
              taken.p90, taken.max);

  // The machine was given the window's address, so it is detached before the window closes.
  platform::set_backend(nullptr);
  window.close();
  return 0;
}
