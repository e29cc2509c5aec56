// SPDX-License-Identifier: GPL-2.0-or-later
#include "scripted_run.h"

#include <sstream>

#include "dosrt.h"
#include "indicator.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "tonquiz.h"

namespace hl = platform::headless;

namespace testkit {

// Drives the whole program from a hook that the headless machine calls at its polling points. Run
// installs the hook and starts the program; the hook queues a phase's input, waits until the
// events are used up and the phase is ready, runs its check and moves on. The input helpers only
// feed the machine, so they serve as phase input.
int Wallpaper(int x, int y) {
  const auto row = static_cast<uint8_t>(tonquiz::NotePattern[y % 8]);
  // The leftmost pixel is the top bit: x = 9 gives 9 % 8 = 1, so bit 6.
  return (row >> (7 - x % 8)) & 1 ? 8 : 0;
}

std::string WallpaperMismatch(const Screen& s, int x, int y, int x1, int y1) {
  for (int j = y; j <= y1; ++j)
    for (int i = x; i <= x1; ++i)
      if (s.At(i, j) != Wallpaper(i, j)) {
        std::ostringstream os;
        os << "pixel (" << i << ", " << j << ") is " << int(s.At(i, j)) << ", wallpaper " << Wallpaper(i, j);
        return os.str();
      }
  return "";
}

void MoveTo(int x, int y) {
  hl::mouse_to(x, y);
  hl::idle(3);
}
void Press() {
  hl::mouse_button(0, true);
  hl::idle(3);
}
void Release() {
  hl::mouse_button(0, false);
  hl::idle(3);
}
void Park() { MoveTo(kParkX, kParkY); }
void Click(int x, int y) {
  MoveTo(x, y);
  Press();
  Release();
  Park();
}
void Type(const std::string& keys) {
  // The cast keeps CP866 letters above 127 from turning negative where char is signed.
  for (char c : keys) hl::key(static_cast<uint8_t>(c));
  hl::idle(3);
}

bool PointerShown() { return M != nullptr && M->mouse_state == 1; }

ScriptedRun::ScriptedRun() { hl::reset(); }

ScriptedRun& ScriptedRun::Then(std::function<void()> input, std::function<void()> check, std::function<bool()> ready) {
  phases_.push_back({std::move(input), std::move(check), std::move(ready)});
  return *this;
}

int ScriptedRun::Run(bool close_at_end, double max_seconds) {
  const auto deadline = static_cast<uint64_t>(max_seconds * 1e9);
  bool closed = false;
  hl::on_poll([this, close_at_end, deadline, &closed] {
    // Once the window is closed, later polls do nothing, the watch included.
    if (closed) return;
    if (watch_) watch_();
    if (platform::now_ns() > deadline) {
      hung_ = true;
      closed = true;
      hl::close_window();
      return;
    }
    if (hl::pending_events() > 0) return;
    if (next_ < phases_.size()) {
      Phase& p = phases_[next_];
      if (!issued_) {
        // Marks the input as queued, so polls that wait for ready do not queue it again.
        issued_ = true;
        if (p.input) p.input();
        if (hl::pending_events() > 0) return;
      }
      if (p.ready && !p.ready()) return;
      if (p.check) p.check();
      ++next_;
      issued_ = false;
    } else if (close_at_end) {
      closed = true;
      hl::close_window();
    }
  });
  const int code = RunProgram();
  // The hook refers to the local `closed`, so it must go before this returns.
  hl::on_poll(nullptr);
  return code;
}

int RunProgram() {
  try {
    return TonmeraMain();
  } catch (const dos::ProgramExit& e) {
    return e.code;
  }
}

void PastTitle() {
  hl::key(13);
  Park();
}

namespace main_screen {

Rect Key(int keyboard, int k) {
  // Key 1 starts at 75, not 76, making it a row taller: 75 to 95, then key 2 from 96 to 115.
  const int y = k == 1 ? 75 : 56 + 20 * k;
  return keyboard == 1 ? Rect{455, y, 538, 75 + 20 * k} : Rect{542, y, 624, 75 + 20 * k};
}

void ClickOn(const Rect& r) { Click(r.Cx(), r.Cy()); }

}   // namespace main_screen

}   // namespace testkit
