/*
 * Runs the whole program on the headless machine while queued phases feed it input and check the
 * result. Run installs a poll hook that steps through the phases in order, then enters the program
 * and returns its exit code. The helpers queue mouse and key events, or compare a grabbed frame
 * with the wallpaper or a text mask and return an empty string on a match.
 */
#include "session.h"

#include <cstring>
#include <sstream>

#include "bgi.h"
#include "dosrt.h"
#include "indicator.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "tonquiz.h"

namespace hl = platform::headless;

namespace apptest {

Frame Grab() {
  Frame f(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) f[y * 640 + x] = hl::pixel(x, y);
  return f;
}

int Wallpaper(int x, int y) {
  // Bit 7 is the leftmost pixel and the pattern repeats every 8 pixels both ways: x = 10 gives
  // column 2, so bit 5 is tested.
  const auto row = static_cast<uint8_t>(tonquiz::NotePattern[y % 8]);
  return (row >> (7 - x % 8)) & 1 ? 8 : 0;
}

std::string WallpaperMismatch(const Frame& f, int x, int y, int x1, int y1) {
  for (int j = y; j <= y1; ++j)
    for (int i = x; i <= x1; ++i)
      if (At(f, i, j) != Wallpaper(i, j)) {
        std::ostringstream os;
        os << "pixel (" << i << ", " << j << ") is " << int(At(f, i, j)) << ", wallpaper " << Wallpaper(i, j);
        return os.str();
      }
  return "";
}

// Resets the machine and opens its own graphics screen, so take masks before setting up the
// session that uses them.
std::vector<bool> TextMask(const char* text) {
  hl::reset();
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  setcolor(15);
  outtextxy(0, 0, text);
  const int w = 8 * static_cast<int>(std::strlen(text));
  std::vector<bool> mask(static_cast<std::size_t>(w) * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < w; ++x) mask[y * w + x] = hl::pixel(x, y) == 15;
  closegraph();
  return mask;
}

std::string TextMismatch(const Frame& f, int x, int y, const std::vector<bool>& mask, int fg, int bg, int top_bg) {
  const int w = static_cast<int>(mask.size() / 8);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < w; ++i) {
      const int want = mask[j * w + i] ? fg : bg;
      const int got = At(f, x + i, y + j);
      // In row 0 a pixel without ink may also show top_bg, for text whose top row lies on a
      // separator line.
      if (got != want && !(j == 0 && !mask[i] && got == top_bg)) {
        std::ostringstream os;
        os << "pixel (" << x + i << ", " << y + j << ") is " << int(At(f, x + i, y + j)) << ", want " << want;
        return os.str();
      }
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
  // The cast keeps codes above 127 from turning negative where char is signed.
  for (char c : keys) hl::key(static_cast<uint8_t>(c));
  hl::idle(3);
}

bool PointerShown() { return M != nullptr && M->mouse_state == 1; }

Session::Session() { hl::reset(); }

Session& Session::Then(std::function<void()> input, std::function<void()> check, std::function<bool()> ready) {
  phases_.push_back({std::move(input), std::move(check), std::move(ready)});
  return *this;
}

int Session::Run(bool close_at_end, double max_seconds) {
  const auto deadline = static_cast<uint64_t>(max_seconds * 1e9);
  bool closed = false;
  hl::on_poll([this, close_at_end, deadline, &closed] {
    if (closed) return;
    if (watch_) watch_();
    if (platform::now_ns() > deadline) {
      hung_ = true;
      closed = true;
      hl::close_window();
      return;
    }
    // No phase starts or is checked until the program has taken the events queued so far.
    if (hl::pending_events() > 0) return;
    if (next_ < phases_.size()) {
      Phase& p = phases_[next_];
      if (!issued_) {
        issued_ = true;
        if (p.input) p.input();
        // Input that queued nothing falls through and can be checked in this same poll.
        if (hl::pending_events() > 0) return;
      }
      // issued_ stays true here, so later polls ask again without repeating the input.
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
  // The hook refers to the local closed, so it must be removed before this function returns.
  hl::on_poll(nullptr);
  return code;
}

// An exit from deep inside the program arrives as an exception and becomes a plain return code, so
// the test process lives on.
int RunProgram() {
  try {
    return tonmera_main();
  } catch (const dos::ProgramExit& e) {
    return e.code;
  }
}

void PastTitle() {
  hl::key(13);
  Park();
}

}  // namespace apptest
