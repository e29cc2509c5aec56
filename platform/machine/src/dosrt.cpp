// SPDX-License-Identifier: GPL-2.0-or-later
// Run-time services: standard output, time, random numbers, exit, video BIOS.
#include "dosrt.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "cp866.h"
#include "machine_state.h"
#include "text_screen.h"

namespace dos {

using platform::detail::machine;

int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string s = platform::detail::vformat(format, args);
  va_end(args);
  auto& m = machine();
  if (!m.graphics)
    for (char c : s) platform::detail::text_put(uint8_t(c), std::nullopt);
  if (m.capture_stdout) m.stdout_capture += s;
  platform::backend().stdout_write(cp866::to_utf8(s));
  if (!s.empty()) m.terminal_line_open = s.back() != '\n';
  return int(s.size());
}

// Charged in slices so that the backend polls (and presents) during long waits.
void delay(uint16_t milliseconds) {
  constexpr uint64_t kSliceNs = 5'000'000;
  uint64_t left = uint64_t(milliseconds) * 1'000'000;
  if (machine().close_delivered) return;
  do {
    const uint64_t slice = left < kSliceNs ? left : kSliceNs;
    platform::detail::polling_point(slice);
    left -= slice;
    if (machine().close_delivered) return;
  } while (left > 0);
}

int32_t clock() {
  // 18.2 ticks a second = 91 ticks in 5 s.
  constexpr uint64_t kFiveSeconds = 5'000'000'000ULL;
  const uint64_t t = platform::now_ns();
  return int32_t(uint32_t(t / kFiveSeconds * 91 + t % kFiveSeconds * 91 / kFiveSeconds));
}

int32_t time(int32_t* t) {
  const int32_t now = int32_t(machine().time_base + int64_t(platform::now_ns() / 1'000'000'000ULL));
  if (t) *t = now;
  return now;
}

// The linear congruential generator of the C standard's example.
int rand() {
  auto& next = machine().rand_next;
  next = next * 1103515245u + 12345u;
  return int((next / 65536u) % 32768u);
}

void srand(unsigned seed) { machine().rand_next = seed; }

void exit(int code) {
  std::cout.flush();
  std::fflush(stdout);
  throw ProgramExit{code};
}

void fatal(const std::string& message) {
  bios_set_video_mode(3);
  printf("\a %s\n", message.c_str());
  exit(1);
}

void bios_set_video_mode(int mode) {
  switch (mode) {
    case 2:
    case 3:
    case 7: platform::detail::reset_text_mode(); break;
    default: break;   // graphics modes are set through initgraph
  }
}

}   // namespace dos
