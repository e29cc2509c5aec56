// SPDX-License-Identifier: GPL-2.0-or-later
// The entry without a display: the headless harness, the live entry's
// refusal to start with no display, and the SDL-free pieces of the window
// (scaling, frame pacing, the picture built from the screen state).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clock_pacer.h"
#include "bgi.h"
#include "console.h"
#include "dosrt.h"
#include "frame_pacer.h"
#include "mouse_queue.h"
#include "platform/machine.h"
#include "platform/headless.h"
#include "screen_image.h"
#include "support/processes.h"
#include "support/x_server.h"
#include "window_scale.h"

using namespace std::chrono_literals;

namespace {

// ---- Running a program headless, in-process ------------------------------

int returns_three() { return 3; }
int exits_five() {
  dos::printf("before exit\n");
  dos::exit(5);
}
int waits_for_a_key_forever() {
  for (;;) (void)getch();
}
int throws_closed_from_delay() {
  for (;;) delay(1000);
}

TEST(HeadlessHarness, ResultIsTheProgramsCode) {
  struct RunCase {
    const char* what;
    int (*program)();
    int code;
  };
  const RunCase cases[] = {
      {"returns 3", returns_three, 3},
      {"dos::exit(5)", exits_five, 5},
      // No input ever comes: the machine closes the window after a while of
      // machine time, and the close ends the program as "Выход" would.
      {"getch with no input", waits_for_a_key_forever, 0},
      {"delay with no input", throws_closed_from_delay, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::headless::run(c.program), c.code);
    EXPECT_LT(platform::now_ns(), 60'000'000'000ULL) << "ended within a minute of machine time";
  }
}

// ---- The program's command line through its entry, in a child ------------

struct EntryCase {
  std::vector<std::string> args;   // after the probe's scene
  std::vector<std::string> env;    // changes to the environment
  int status;
  const char* err_has;   // part of the one line on stderr; null for none
  const char* out_has;   // part of stdout; null for anything
};
std::ostream& operator<<(std::ostream& os, const EntryCase& c) {
  for (const auto& e : c.env) os << e << " ";
  os << "live_probe";
  for (const auto& a : c.args) os << " " << a;
  return os;
}

TEST(ProgramEntry, EndsWithOneClearLineWhenItCannotStart) {
  const std::string unused = ":" + std::to_string(livetest::unused_display());
  const std::vector<std::string> no_wayland = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
  auto env = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), no_wayland.begin(), no_wayland.end());
    return extra;
  };
  const EntryCase cases[] = {
      {{"graphics"}, env({"DISPLAY"}), 1, "no display", nullptr},
      {{"graphics"}, env({"DISPLAY=" + unused}), 1, "no display", nullptr},
      {{"graphics", "--scale", "2"}, env({"DISPLAY=" + unused}), 1, unused.c_str(), nullptr},
      // A window that cannot open comes before the sound: no recording is made.
      {{"graphics", "--record", "never.wav"}, env({"DISPLAY"}), 1, "no display", nullptr},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    std::vector<std::string> argv = {LIVE_PROBE_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    livetest::Child child(argv, c.env);
    ASSERT_TRUE(child.started());
    const auto status = child.wait(60s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    EXPECT_EQ(*status, c.status) << child.err();
    const std::string err = child.err();
    if (c.err_has) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
      EXPECT_NE(err.find(c.err_has), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.out_has) {
      EXPECT_NE(child.out().find(c.out_has), std::string::npos) << child.out();
    }
    EXPECT_FALSE(std::filesystem::exists("never.wav"));
  }
}

// ---- Scale and placement --------------------------------------------------

TEST(WindowScale, NewWindowScaleIsTheOneAskedForOrTheLargestThatFits) {
  struct ScaleCase {
    int requested;       // --scale; 0 when not given
    int width, height;   // usable desktop; 0x0 when unknown
    int scale;
    bool noted;   // a line says the scale asked for was not used
  };
  const ScaleCase cases[] = {
      {0, 1280, 1024, 2, false},   // 1280x960 and a title bar fit
      {0, 1280, 1000, 2, false},   // exactly
      {0, 1280, 999, 1, false},    // a pixel short in height
      {0, 1279, 1024, 1, false},   // a pixel short in width
      {0, 1920, 1040, 2, false},   // full HD less a panel
      {0, 1280, 720, 1, false},  {0, 3840, 2100, 4, false},
      {0, 640, 480, 1, false},   // too small even for 1: still 1
      {0, 0, 0, 1, false},       // desktop unknown
      {1, 3840, 2100, 1, false}, {2, 1280, 1024, 2, false},
      {3, 1280, 1024, 2, true},                         // too large: the largest that fits
      {64, 1920, 1040, 2, true}, {5, 0, 0, 5, false},   // desktop unknown: as asked
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE("--scale " + std::to_string(c.requested) + " on " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const auto choice = platform::live::choose_scale(c.requested, c.width, c.height);
    EXPECT_EQ(choice.scale, c.scale);
    EXPECT_EQ(!choice.note.empty(), c.noted) << choice.note;
    if (c.noted) {
      EXPECT_NE(choice.note.find("--scale " + std::to_string(c.scale)), std::string::npos) << choice.note;
      EXPECT_EQ(choice.note.find('\n'), std::string::npos);
    }
    if (c.requested == 0) {
      EXPECT_EQ(platform::live::fit_scale(c.width, c.height), c.scale);
    }
  }
}

TEST(WindowScale, PictureFillsAnyWindowWithItsAspectAndThePointerMapsBack) {
  struct PlaceCase {
    int out_w, out_h;                      // the window's pixels
    int scale, left, top, width, height;   // where the picture goes
    int wx, wy, sx, sy;                    // a window pixel and the screen pixel under it
  };
  const PlaceCase cases[] = {
      {640, 480, 1, 0, 0, 640, 480, 639, 479, 639, 479},
      {1280, 960, 2, 0, 0, 1280, 960, 1279, 959, 639, 479},
      {1280, 960, 2, 0, 0, 1280, 960, 3, 5, 1, 2},
      {1300, 1000, 2, 10, 20, 1280, 960, 10, 20, 0, 0},   // a window manager made it larger
      {1300, 1000, 2, 10, 20, 1280, 960, 9, 19, 0, 0},    // on the black border: clamped
      {1300, 1000, 2, 10, 20, 1280, 960, 1299, 999, 639, 479},
      {1280, 1024, 2, 0, 32, 1280, 960, 641, 32 + 481, 320, 240},    // fullscreen on 1280x1024
      {1920, 1080, 2, 320, 60, 1280, 960, 320 + 1279, 60, 639, 0},   // fullscreen on full HD
      {1920, 1440, 3, 0, 0, 1920, 1440, -7, 2000, 0, 479},           // a drag beyond the window
      {3840, 2160, 4, 640, 120, 2560, 1920, 640 + 4 * 100 + 3, 120 + 4 * 50, 100, 50},
      {1000, 700, 1, 180, 110, 640, 480, 180 + 300, 110 + 200, 300, 200},   // no whole factor but 1
      {600, 400, 0, 33, 0, 533, 400, 33, 0, 0, 0},                          // smaller: shrunk, wider than 4:3
      {600, 400, 0, 33, 0, 533, 400, 33 + 532, 399, 639, 479},
      {320, 400, 0, 0, 80, 320, 240, 160, 80 + 120, 321, 241},   // narrower than 4:3: pixel centres sampled
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " at " + std::to_string(c.wx) + "," +
                 std::to_string(c.wy));
    const auto p = platform::live::Placement::for_output(c.out_w, c.out_h);
    EXPECT_EQ(p.scale, c.scale);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.screen_x(c.wx), c.sx);
    EXPECT_EQ(p.screen_y(c.wy), c.sy);
    // A warped pointer lands inside the picture, on its own screen pixel
    // (when every screen pixel has a block of its own).
    if (p.scale == 0) continue;
    for (int sx : {0, c.sx, 639}) {
      EXPECT_EQ(p.screen_x(p.window_x(sx)), sx);
      EXPECT_GE(p.window_x(sx), p.left);
      EXPECT_LT(p.window_x(sx), p.left + p.width);
    }
    for (int sy : {0, c.sy, 479}) EXPECT_EQ(p.screen_y(p.window_y(sy)), sy);
  }
}

// ---- Host mouse steps -------------------------------------------------------

TEST(MouseQueue, HandsOnAMotionBeforeThePressThatFollowsItOneStepAtATime) {
  using platform::live::MouseQueue;
  struct In {
    char kind;   // 'm' motion, 'p' press, 'r' release (left button), 'f' focus lost with no button held
    int x, y;
  };
  struct Out {
    char kind;   // 'm' move, 'p' press, 'r' release
    int x, y;
  };
  struct QueueCase {
    const char* what;
    std::vector<In> batch;
    std::vector<Out> steps;
  };
  const QueueCase cases[] = {
      {"motion, press", {{'m', 5, 6}, {'p', 5, 6}}, {{'m', 5, 6}, {'p', 5, 6}}},
      {"motions run together",
       {{'m', 1, 1}, {'m', 2, 2}, {'m', 3, 3}, {'p', 3, 3}, {'r', 3, 3}},
       {{'m', 3, 3}, {'p', 3, 3}, {'r', 3, 3}}},
      {"a press away from the pointer moves it first",
       {{'p', 40, 50}, {'r', 41, 50}},
       {{'m', 40, 50}, {'p', 40, 50}, {'m', 41, 50}, {'r', 41, 50}}},
      {"a motion back to where the pointer is shows nothing", {{'m', 9, 9}, {'m', 0, 0}, {'p', 0, 0}}, {{'p', 0, 0}}},
      {"motion, press, motion, release",
       {{'m', 7, 7}, {'p', 7, 7}, {'m', 100, 7}, {'r', 100, 7}},
       {{'m', 7, 7}, {'p', 7, 7}, {'m', 100, 7}, {'r', 100, 7}}},
      {"a second press while held is no change",
       {{'p', 0, 0}, {'p', 0, 0}, {'r', 0, 0}, {'r', 0, 0}},
       {{'p', 0, 0}, {'r', 0, 0}}},
      {"focus lost while held releases",
       {{'p', 0, 0}, {'m', 3, 4}, {'f', 0, 0}},
       {{'p', 0, 0}, {'m', 3, 4}, {'r', 3, 4}}},
  };
  constexpr uint64_t kPollNs = 25'000;   // a driver call
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.what);
    MouseQueue q;
    for (const In& e : c.batch) {
      if (e.kind == 'm') q.motion(e.x, e.y);
      if (e.kind == 'p' || e.kind == 'r') q.button(0, e.kind == 'p', e.x, e.y);
      if (e.kind == 'f') q.release_all_but(0);
    }
    EXPECT_EQ(q.held_after(), 0u + (c.steps.back().kind == 'p'));
    int x = 0, y = 0;   // the driver's pointer
    uint64_t now = 0, last_step = 0, pressed_at = 0;
    int polls_since = 0;
    std::vector<Out> got;
    for (int poll = 0; poll < 10'000 && !q.empty(); ++poll, now += kPollNs, ++polls_since) {
      const auto s = q.next(now, x, y);
      if (!s) continue;
      if (!got.empty()) {
        EXPECT_GE(now - last_step, MouseQueue::kStepNs) << "step " << got.size();
        EXPECT_GE(polls_since, MouseQueue::kStepPolls) << "step " << got.size();
      }
      last_step = now;
      polls_since = 0;
      if (s->move) {
        x = s->x;
        y = s->y;
        got.push_back({'m', x, y});
      }
      if (s->button >= 0) {
        EXPECT_EQ(s->button, 0);
        EXPECT_FALSE(s->move) << "a button changes alone";
        if (s->down) {
          pressed_at = now;
        } else {
          EXPECT_GE(now - pressed_at, MouseQueue::kMinPressNs) << "a press lasts";
        }
        got.push_back({s->down ? 'p' : 'r', s->x, s->y});
      }
    }
    ASSERT_EQ(got.size(), c.steps.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(got[i].kind, c.steps[i].kind);
      EXPECT_EQ(got[i].x, c.steps[i].x);
      EXPECT_EQ(got[i].y, c.steps[i].y);
    }
  }
}

// ---- Frame pacing -------------------------------------------------------

TEST(FramePacer, ShowsChangesOnlyAndAtMostOncePerInterval) {
  constexpr uint64_t ms = 1'000'000;
  platform::live::FramePacer pacer(16 * ms);
  struct Step {
    uint64_t wall_ms;
    uint64_t generation;
    bool invalidate;
    bool due;
  };
  const Step steps[] = {
      {0, 5, false, true},     // the first frame always shows
      {1, 5, false, false},    // nothing changed
      {20, 5, false, false},   // still nothing
      {21, 6, false, true},    // changed, the interval has passed
      {22, 7, false, false},   // changed again too soon
      {36, 9, false, false},   // 15 ms after the last frame
      {37, 9, false, true},    // 16 ms: the latest picture shows
      {40, 9, true, false},    // exposed, but too soon
      {53, 9, false, true},    // repainted without a change
      {100, 9, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("at " + std::to_string(s.wall_ms) + " ms, generation " + std::to_string(s.generation));
    if (s.invalidate) pacer.invalidate();
    const bool due = pacer.due(s.wall_ms * ms, s.generation);
    EXPECT_EQ(due, s.due);
    if (due) pacer.shown(s.wall_ms * ms, s.generation);
  }
}

// ---- The picture ---------------------------------------------------------

uint32_t rgb6(int r, int g, int b) {
  const uint8_t v[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
  return platform::live::dac_to_xrgb(v);
}

TEST(ScreenImage, ColourTableValuesReachFullIntensity) {
  struct DacCase {
    int r, g, b;
    uint32_t xrgb;
  };
  const DacCase cases[] = {
      {0, 0, 0, 0x000000},   {63, 63, 63, 0xFFFFFF},    {42, 21, 0, 0xAA5500},
      {1, 32, 62, 0x0481FA}, {64 + 63, 0, 0, 0xFF0000},   // only the low 6 bits count
  };
  for (const DacCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    EXPECT_EQ(rgb6(c.r, c.g, c.b), c.xrgb);
  }
}

class ScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::reset_machine(); }
  // Renders with a pitch wider than the picture, to show rows are placed by it.
  void render() {
    pixels_.assign(size_t(kPitch) * 480, 0xDEADBEEF);
    platform::live::render_screen(pixels_.data(), kPitch);
  }
  uint32_t at(int x, int y) const { return pixels_[size_t(y) * kPitch + x]; }
  static uint32_t standard(int c) {
    const uint8_t* e = platform::palette() + 3 * c;
    return rgb6(e[0], e[1], e[2]);
  }
  static constexpr int kPitch = 700;
  std::vector<uint32_t> pixels_;
};

TEST_F(ScreenImageTest, GraphicsPixelsShowThroughTheirColourTableEntries) {
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  setrgbpalette(3, 10, 20, 30);
  struct Dot {
    int x, y, colour;
  };
  const Dot dots[] = {{0, 0, 15}, {639, 0, 4}, {0, 479, 3}, {639, 479, 9}, {320, 240, 14}};
  for (const Dot& d : dots) putpixel(d.x, d.y, d.colour);
  render();
  for (const Dot& d : dots) {
    SCOPED_TRACE("pixel " + std::to_string(d.x) + "," + std::to_string(d.y));
    EXPECT_EQ(at(d.x, d.y), d.colour == 3 ? rgb6(10, 20, 30) : standard(d.colour));
  }
  EXPECT_EQ(at(1, 0), 0u);
  EXPECT_EQ(at(640, 0), 0xDEADBEEFu) << "nothing written past the row";
}

TEST_F(ScreenImageTest, TextCellsShowGlyphsAttributesAndTheCursor) {
  clrscr();
  struct CellCase {
    int col, row;
    uint8_t attr;
    char ch;
    int fg, bg;   // colours expected
  };
  const CellCase cells[] = {
      {0, 0, 0x1F, 'A', 15, 1},
      {78, 24, 0x07, 'z', 7, 0},         // (the last cell would scroll the screen)
      {40, 12, 0xCE, '#', 14, 12},       // bit 7 brightens the background
      {1, 0, 0x4E, char(0x8E), 14, 4},   // a Cyrillic letter (О)
  };
  for (const CellCase& c : cells) {
    textcolor(c.attr & 0x0F);
    textbackground((c.attr >> 4) & 0x0F);
    gotoxy(c.col + 1, c.row + 1);
    cprintf("%c", c.ch);
  }
  _setcursortype(_NOCURSOR);
  render();
  for (int x = 0; x < 640; x += 7) {
    EXPECT_EQ(at(x, 0), 0u);
    EXPECT_EQ(at(x, platform::live::kTextTop - 1), 0u);
    EXPECT_EQ(at(x, platform::live::kTextTop + 400), 0u);
    EXPECT_EQ(at(x, 479), 0u);
  }
  for (const CellCase& c : cells) {
    SCOPED_TRACE("cell " + std::to_string(c.col) + "," + std::to_string(c.row));
    const uint8_t* glyph = platform::text_glyph(uint8_t(c.ch));
    int lit = 0;
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const bool on = glyph[gy] & (0x80 >> gx);
        lit += on;
        ASSERT_EQ(at(c.col * 8 + gx, platform::live::kTextTop + c.row * 16 + gy), on ? standard(c.fg) : standard(c.bg))
            << "glyph pixel " << gx << "," << gy;
      }
    EXPECT_GT(lit, 8) << "the glyph has pixels";
  }

  struct CursorCase {
    int type;
    int first_row;   // first glyph row the cursor covers; 16 for none
  };
  for (const CursorCase k : {CursorCase{_NOCURSOR, 16}, CursorCase{_NORMALCURSOR, 14}, CursorCase{_SOLIDCURSOR, 0}}) {
    SCOPED_TRACE("cursor type " + std::to_string(k.type));
    _setcursortype(k.type);
    gotoxy(11, 3);   // a blank cell, attribute 0x07
    render();
    for (int gy = 0; gy < 16; ++gy)
      EXPECT_EQ(at(10 * 8 + 3, platform::live::kTextTop + 2 * 16 + gy), gy >= k.first_row ? standard(7) : 0u)
          << "row " << gy;
  }
}

}   // namespace

TEST(WallPacer, TakesMachineTimeAsTheWallPassesButNeverMoreThanALeadPastTheMachineClock) {
  struct Step {
    const char* what;
    uint64_t machine, wall, limit;
  };
  const Step steps[] = {
      {"level at the start", 10'000, 0, 10'000 + 2'000},
      {"the wall moves on while the machine is ahead", 12'000, 1'500, 11'500 + 2'000},
      {"the machine stalls: the wall takes a lead more than it has, no more", 12'000, 9'000, 14'000 + 2'000},
      {"after the stall the program runs two leads ahead at most, not to the wall clock", 14'000, 9'500,
       14'500 + 2'000},
      {"a sleep's overshoot is kept: the machine makes it up by running", 16'000, 12'000, 17'000 + 2'000},
  };
  platform::live::WallPacer pacer(2'000);
  pacer.restart(10'000, 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(pacer.limit(s.machine, s.wall), s.limit);
  }
}
