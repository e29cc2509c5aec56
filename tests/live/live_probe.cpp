// SPDX-License-Identifier: GPL-2.0-or-later
// A small program for the real-window tests and the benchmark: it runs in
// the live backend and shows what the tests read back from the X server.
//
//   live_probe [scene] [--scale N] [--fullscreen] [--record FILE.wav]
//     graphics  a test pattern; a 5x5 yellow square where the driver says the
//               pointer is; the left button fills a red block, the right a
//               green one; keys are printed as "key <ascii> <scan>"
//     text      a few coloured text cells and the normal cursor
//     delay     a blue screen, then delay() forever
//     exit      dos::exit(7) once the screen is drawn
#include <cstring>
#include <string>

#include "bgi.h"
#include "console.h"
#include "dosrt.h"
#include "mousedrv.h"
#include "platform/command_line.h"
#include "platform/live.h"
#include "probe_scene.h"

namespace {

const char* g_scene = "graphics";

void DrawPattern() {
  setfillstyle(SOLID_FILL, probe::kBackground);
  bar(0, 0, 639, 479);
  // One-pixel checkerboard: shows whether every screen pixel keeps its own block.
  for (int y = 0; y < probe::kCheckerSize; ++y)
    for (int x = 0; x < probe::kCheckerSize; ++x)
      putpixel(probe::kCheckerLeft + x, probe::kCheckerTop + y, (x + y) % 2 ? 15 : 0);
  for (int c = 0; c < 16; ++c) {
    setfillstyle(SOLID_FILL, c);
    bar(c * 40, probe::kBarsTop, c * 40 + 39, 479);
  }
  setrgbpalette(probe::kTunedColour, probe::kTuned[0], probe::kTuned[1], probe::kTuned[2]);
  setcolor(15);
  outtextxy(probe::kTextLeft, probe::kTextTop, "Tonmera");
}

void DrawPointer(int x, int y, int colour) {
  setfillstyle(SOLID_FILL, colour);
  bar(x, y, x + probe::kPointerSize - 1, y + probe::kPointerSize - 1);
}

int GraphicsScene() {
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  DrawPattern();
  int px = -1, py = -1;
  uint16_t buttons = 0;
  for (;;) {
    dos::MouseRegs r;
    r.ax = 0x0B;
    dos::int33(r);
    r = {};
    r.ax = 3;
    dos::int33(r);
    const int x = r.cx, y = r.dx;
    if (x != px || y != py) {
      // The pointer only moves over the plain background area of the test.
      if (px >= 0) DrawPointer(px, py, probe::kBackground);
      DrawPointer(x, y, probe::kPointerColour);
      px = x;
      py = y;
    }
    if (r.bx != buttons) {
      if ((r.bx & 1) && !(buttons & 1)) {
        setfillstyle(SOLID_FILL, probe::kLeftClickColour);
        bar(probe::kClickLeft, probe::kClickTop, probe::kClickRight, probe::kClickBottom);
      }
      if ((r.bx & 2) && !(buttons & 2)) {
        setfillstyle(SOLID_FILL, probe::kRightClickColour);
        bar(probe::kClickLeft, probe::kClickTop, probe::kClickRight, probe::kClickBottom);
      }
      buttons = r.bx;
    }
    if (kbhit()) {
      const int a = getch();
      const int s = a == 0 ? getch() : 0;
      dos::printf("key %d %d\n", a, s);
    }
  }
}

int TextScene() {
  clrscr();
  textcolor(probe::kTextForeground);
  textbackground(probe::kTextBackground);
  gotoxy(probe::kTextColumn + 1, probe::kTextRow + 1);
  cprintf("%s", probe::kTextCells);
  _setcursortype(_NORMALCURSOR);
  gotoxy(probe::kCursorColumn + 1, probe::kCursorRow + 1);
  for (;;) (void)kbhit();
}

int DelayScene() {
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  setfillstyle(SOLID_FILL, probe::kBackground);
  bar(0, 0, 639, 479);
  for (;;) delay(1000);
}

int ExitScene() {
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  setfillstyle(SOLID_FILL, probe::kBackground);
  bar(0, 0, 639, 479);
  delay(200);
  dos::exit(7);
}

int Program() {
  if (std::strcmp(g_scene, "text") == 0) return TextScene();
  if (std::strcmp(g_scene, "delay") == 0) return DelayScene();
  if (std::strcmp(g_scene, "exit") == 0) return ExitScene();
  return GraphicsScene();
}

}   // namespace

// Under LeakSanitizer: SDL leaves libdbus's connection buffer behind when
// its video fails to start (it never shuts D-Bus down); not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  namespace cli = platform::cli;
  static constexpr cli::Option kOptions[] = {
      {"scale", "N", "window scale, 1 to 64"},
      {"fullscreen", "", "start in fullscreen"},
      {"record", "FILE.wav", "record the sound"},
  };
  const cli::Program about{"live_probe", "[SCENE] [OPTION]...", "A test scene in a live window.", kOptions, ""};
  const cli::Parsed parsed = cli::parse(about, argc, argv);
  if (const auto status = cli::answer(about, parsed)) return *status;
  if (parsed.operands.size() > 1) return cli::usage_error(about.name, "extra operand '" + parsed.operands[1] + "'");
  if (!parsed.operands.empty()) g_scene = parsed.operands[0].c_str();
  platform::Options options;
  options.title = probe::kTitle;
  options.fullscreen = parsed.has("fullscreen");
  options.record_path = parsed.last("record").value_or("");
  if (const auto scale = parsed.last("scale")) {
    const auto n = cli::whole_number(*scale, 1, 64);
    if (!n) return cli::usage_error(about.name, "invalid scale '" + *scale + "' (a whole number from 1 to 64)");
    options.scale = int(*n);
  }
  return platform::live::run(options, Program);
}
