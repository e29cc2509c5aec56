// SPDX-License-Identifier: GPL-2.0-or-later
// The live backend in a real window on a private X server: the picture read
// back from the server, the host mouse and keys reaching the program, and the
// ways the program ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "probe_scene.h"
#include "support/processes.h"
#include "support/x_server.h"

using namespace std::chrono_literals;
using livetest::Child;
using livetest::Picture;

namespace {

// The standard colours as 6-bit DAC values, and how the window shows them.
constexpr std::array<std::array<int, 3>, 16> kStandard = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};
uint32_t Shown(int r, int g, int b) {
  return uint32_t(r * 255 / 63) << 16 | uint32_t(g * 255 / 63) << 8 | uint32_t(b * 255 / 63);
}
uint32_t Standard(int colour) { return Shown(kStandard[colour][0], kStandard[colour][1], kStandard[colour][2]); }

std::string Hex(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", c);
  return buf;
}

class LiveWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new livetest::Xvfb(1280, 1024); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->Running()) << server_->Error();
    platform::reset_machine();
  }

  // Starts the probe with a scene and its options and waits for its window.
  std::unique_ptr<Child> Start(const std::string& scene, std::vector<std::string> options) {
    // An earlier probe's window must not be taken for this one's.
    EXPECT_TRUE(livetest::WaitUntilNoWindow(server_->Name(), probe::kTitle)) << "an earlier window stays";
    std::vector<std::string> argv = {LIVE_PROBE_PATH, scene};
    argv.insert(argv.end(), options.begin(), options.end());
    auto child =
        std::make_unique<Child>(argv, std::vector<std::string>{"DISPLAY=" + server_->Name(), "SDL_AUDIODRIVER=dummy",
                                                               "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_TRUE(child->Started());
    window_ = livetest::FindSilentWindow(server_->Name(), probe::kTitle);
    EXPECT_TRUE(window_.has_value()) << "no window titled \"" << probe::kTitle << "\"; stderr: " << child->Err();
    return child;
  }

  // Captures the window until the picture satisfies the test (the program
  // draws and the backend presents in its own time), or gives up.
  Picture WaitFor(const std::function<bool(const Picture&)>& ready, std::chrono::milliseconds timeout = 30s) {
    Picture last;
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (auto pic = livetest::CaptureWindow(server_->Name(), *window_)) {
        last = std::move(*pic);
        if (ready(last)) return last;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return last;
  }

  bool Xdotool(const std::string& args) {
    return livetest::CommandOutput("DISPLAY=" + server_->Name() + " xdotool " + args).has_value();
  }

  // The colour of screen pixel (x, y) at scale s, when its whole block has one colour.
  static std::optional<uint32_t> Block(const Picture& pic, int s, int x, int y, int top = 0) {
    const uint32_t c = pic.At(x * s, top + y * s);
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx)
        if (pic.At(x * s + dx, top + y * s + dy) != c) return std::nullopt;
    return c;
  }

  static livetest::Xvfb* server_;
  std::optional<unsigned long> window_;
};
livetest::Xvfb* LiveWindow::server_ = nullptr;

TEST_F(LiveWindow, GraphicsScreenShowsEveryPixelAsOneScaledBlock) {
  for (int s : {1, 2}) {
    SCOPED_TRACE("--scale " + std::to_string(s));
    auto child = Start("graphics", {"--scale", std::to_string(s)});
    ASSERT_TRUE(window_);
    const auto size = livetest::WindowSize(server_->Name(), *window_);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 640 * s);
    EXPECT_EQ(size->second, 480 * s);

    const uint32_t tuned = Shown(probe::kTuned[0], probe::kTuned[1], probe::kTuned[2]);
    const Picture pic = WaitFor([&](const Picture& p) {
      return p.width == 640 * s && p.height == 480 * s && p.At(s * (40 * probe::kTunedColour + 20), s * 460) == tuned;
    });
    ASSERT_EQ(pic.width, 640 * s);
    ASSERT_EQ(pic.height, 480 * s);

    int uneven = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!Block(pic, s, x, y)) ++uneven;
    EXPECT_EQ(uneven, 0) << "screen pixels whose block is not of one colour";

    for (int y = 0; y < probe::kCheckerSize; ++y)
      for (int x = 0; x < probe::kCheckerSize; ++x) {
        const uint32_t want = (x + y) % 2 ? Standard(15) : Standard(0);
        ASSERT_EQ(pic.At(s * (probe::kCheckerLeft + x), s * (probe::kCheckerTop + y)), want)
            << "checkerboard pixel " << x << "," << y;
      }
    for (int c = 0; c < 16; ++c) {
      const uint32_t want = c == probe::kTunedColour ? tuned : Standard(c);
      EXPECT_EQ(Hex(pic.At(s * (40 * c + 20), s * 460)), Hex(want)) << "colour bar " << c;
    }
    EXPECT_EQ(Hex(pic.At(s * 320, s * 300)), Hex(Standard(probe::kBackground)));
  }
}

TEST_F(LiveWindow, PointerFollowsTheHostMouseAndClicksReachTheProgram) {
  constexpr int kScale = 2;
  auto child = Start("graphics", {"--scale", std::to_string(kScale)});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  const uint32_t pointer = Standard(probe::kPointerColour);

  struct Move {
    int x, y;   // screen pixel to move the host pointer to
  };
  const Move moves[] = {{300, 200}, {120, 380}, {630, 430}, {300, 201}};
  std::optional<Move> previous;
  for (const Move& m : moves) {
    SCOPED_TRACE("pointer to " + std::to_string(m.x) + "," + std::to_string(m.y));
    ASSERT_TRUE(Xdotool("mousemove --window " + win + " " + std::to_string(m.x * kScale) + " " + std::to_string(m.y * kScale)));
    const Picture pic = WaitFor([&](const Picture& p) {
      return p.width == 640 * kScale && Block(p, kScale, m.x + 2, m.y + 2) == pointer &&
             (!previous || previous->y == m.y - 1 || Block(p, kScale, previous->x + 2, previous->y + 2) != pointer);
    });
    ASSERT_EQ(pic.width, 640 * kScale);
    EXPECT_EQ(Block(pic, kScale, m.x, m.y), pointer);
    EXPECT_EQ(Block(pic, kScale, m.x + probe::kPointerSize - 1, m.y + probe::kPointerSize - 1), pointer);
    EXPECT_EQ(Block(pic, kScale, m.x + probe::kPointerSize, m.y + probe::kPointerSize), Standard(probe::kBackground));
    if (previous && previous->y != m.y - 1) {
      EXPECT_EQ(Block(pic, kScale, previous->x + 2, previous->y + 2), Standard(probe::kBackground))
          << "the old pointer square stayed";
    }
    previous = m;
  }

  struct Click {
    int button;   // X button: 1 left, 3 right
    int colour;
  };
  for (const Click c : {Click{1, probe::kLeftClickColour}, Click{3, probe::kRightClickColour}}) {
    SCOPED_TRACE("click of X button " + std::to_string(c.button));
    // xdotool presses and releases at once: the press must still be seen.
    ASSERT_TRUE(Xdotool("click " + std::to_string(c.button)));
    const int cx = (probe::kClickLeft + probe::kClickRight) / 2, cy = (probe::kClickTop + probe::kClickBottom) / 2;
    const Picture pic = WaitFor([&](const Picture& p) { return Block(p, kScale, cx, cy) == Standard(c.colour); });
    EXPECT_EQ(Block(pic, kScale, cx, cy), Standard(c.colour));
    EXPECT_EQ(Block(pic, kScale, probe::kClickLeft, probe::kClickTop), Standard(c.colour));
    EXPECT_EQ(Block(pic, kScale, probe::kClickRight, probe::kClickBottom), Standard(c.colour));
    EXPECT_EQ(Block(pic, kScale, probe::kClickRight + 1, probe::kClickBottom + 1), Standard(probe::kBackground));
  }
}

// A click that gives the window the focus back, as a window manager's
// click-to-focus does (the focus arrives just before the press), is a click
// for the program too.
TEST_F(LiveWindow, AClickThatActivatesTheWindowReachesTheProgram) {
  constexpr int kScale = 1;
  auto child = Start("graphics", {"--scale", std::to_string(kScale)});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  const int cx = (probe::kClickLeft + probe::kClickRight) / 2, cy = (probe::kClickTop + probe::kClickBottom) / 2;
  ASSERT_TRUE(Xdotool("mousemove --window " + win + " 320 300"));
  ASSERT_TRUE(Xdotool("windowfocus --sync " + win));
  // Another window (here the root) has the focus while the user works there.
  const auto root =
      livetest::CommandOutput("DISPLAY=" + server_->Name() + " xwininfo -root | awk '/Window id/ {print $4}'");
  ASSERT_TRUE(root && !root->empty());
  ASSERT_TRUE(Xdotool("windowfocus " + *root));
  // Back with one click: the focus, then at once the press and release.
  ASSERT_TRUE(Xdotool("windowfocus " + win + " click 1"));
  const Picture pic =
      WaitFor([&](const Picture& p) { return Block(p, kScale, cx, cy) == Standard(probe::kLeftClickColour); });
  EXPECT_EQ(Block(pic, kScale, cx, cy), Standard(probe::kLeftClickColour)) << "the activating click was lost";
}

TEST_F(LiveWindow, KeysReachTheProgramAsDosCodes) {
  auto child = Start("graphics", {"--scale", "1"});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  ASSERT_TRUE(Xdotool("mousemove --window " + win + " 320 240"));
  ASSERT_TRUE(Xdotool("windowfocus --sync " + win));

  struct KeyCase {
    const char* keys;                         // xdotool "key" names
    std::vector<std::pair<int, int>> codes;   // ascii, scan as getch gives them
  };
  const KeyCase cases[] = {
      {"Left Right Up Down", {{0, 0x4B}, {0, 0x4D}, {0, 0x48}, {0, 0x50}}},
      {"Home End Prior Next Insert Delete", {{0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}}},
      {"F1 F5 F10", {{0, 0x3B}, {0, 0x3F}, {0, 0x44}}},
      // F11 and Alt+Enter toggle fullscreen (a request no window manager
      // answers here) and are the window's own: F12 alone arrives.
      {"F11 alt+Return F11 alt+KP_Enter F12", {{0, 0x86}}},
      {"Return KP_Enter Escape BackSpace Tab", {{13, 0}, {13, 0}, {27, 0}, {8, 0}, {9, 0}}},
      {"a shift+a 7 space", {{'a', 0}, {'A', 0}, {'7', 0}, {' ', 0}}},
      {"ctrl+c", {{3, 0}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.keys);
    const size_t before = child->Out().size();
    ASSERT_TRUE(Xdotool(std::string("key --delay 30 ") + c.keys));
    std::string expected;
    for (auto [a, sc] : c.codes) expected += "key " + std::to_string(a) + " " + std::to_string(sc) + "\n";
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 30s;
    do {
      got = child->Out().substr(before);
      if (got.size() >= expected.size()) break;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_EQ(got, expected);
  }

  // Typed Cyrillic arrives as CP866. xdotool types a character that the
  // server's keymap lacks by remapping a spare key code first; a client may
  // see the key before the new mapping, and then no text comes at all. So each
  // letter is typed on its own, and typed again if nothing arrived.
  struct TypedCase {
    const char* text;
    int code;
  };
  for (const TypedCase c : {TypedCase{"Ж", 0x86}, TypedCase{"ж", 0xA6}, TypedCase{"Ё", 0xF0}}) {
    SCOPED_TRACE(std::string("typed ") + c.text);
    const size_t before = child->Out().size();
    std::string got;
    for (int attempt = 0; attempt < 3 && got.empty(); ++attempt) {
      ASSERT_TRUE(Xdotool(std::string("type --delay 30 '") + c.text + "'"));
      const auto end = std::chrono::steady_clock::now() + 5s;
      while ((got = child->Out().substr(before)).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(got, "key " + std::to_string(c.code) + " 0\n");
  }
}

// A window manager may give the window any size (maximised, fullscreen, a
// drag of its edge): the picture takes the largest whole factor that fits,
// centred on black, and the pointer is mapped through the same rectangle.
TEST_F(LiveWindow, AResizedWindowShowsTheWholePictureCentredAndMapsThePointer) {
  auto child = Start("graphics", {"--scale", "1"});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  struct SizeCase {
    int width, height;
    int scale, left, top;
  };
  const SizeCase cases[] = {
      {1280, 1024, 2, 0, 32},   // fullscreen on this server
      {1000, 700, 1, 180, 110},
      {1280, 960, 2, 0, 0},
      {700, 600, 1, 30, 60},
  };
  const uint32_t pointer = Standard(probe::kPointerColour);
  ASSERT_TRUE(Xdotool("windowmove " + win + " 0 0"));               // all of it on the screen, to be read back
  ASSERT_TRUE(Xdotool("mousemove --window " + win + " 320 300"));   // the probe's pointer on the plain background
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_TRUE(Xdotool("windowsize " + win + " " + std::to_string(c.width) + " " + std::to_string(c.height)));
    const int s = c.scale;
    // The screen pixel (x, y) in the window.
    auto at = [&](const Picture& p, int x, int y) { return p.At(c.left + x * s, c.top + y * s); };
    const Picture pic = WaitFor([&](const Picture& p) {
      return p.width == c.width && p.height == c.height && at(p, 40 * 15 + 20, 460) == Standard(15) &&
             at(p, 1, 1) == Standard(probe::kBackground);
    });
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    for (int col = 0; col < 16; ++col) {
      if (col != probe::kTunedColour) {
        EXPECT_EQ(Hex(at(pic, 40 * col + 20, 460)), Hex(Standard(col))) << "bar " << col;
      }
    }
    for (int y = 0; y < probe::kCheckerSize; ++y)
      for (int x = 0; x < probe::kCheckerSize; ++x)
        ASSERT_EQ(at(pic, probe::kCheckerLeft + x, probe::kCheckerTop + y) == Standard(15), (x + y) % 2 == 1)
            << "checkerboard pixel " << x << "," << y;
    // Black around the picture, the picture right up to it.
    if (c.top > 0) {
      EXPECT_EQ(pic.At(c.width / 2, c.top - 1), 0u);
      EXPECT_EQ(pic.At(c.width / 2, c.top + 480 * s), 0u);
    }
    if (c.left > 0) {
      EXPECT_EQ(pic.At(c.left - 1, c.height / 2), 0u);
      EXPECT_EQ(pic.At(c.left + 640 * s, c.height / 2), 0u);
    }
    // (The corner pixel itself may have had the probe's pointer on it.)
    EXPECT_EQ(pic.At(c.left + 640 * s - 1, c.top + 480 * s - 1 - s), Standard(15));
    EXPECT_EQ(pic.At(c.left, c.top), Standard(probe::kBackground));

    // The host pointer over screen pixel (300, 200) puts the program's there.
    const int px = 300, py = 150 + 20 * int(&c - cases);   // a new place each time, apart from the last
    ASSERT_TRUE(Xdotool("mousemove --window " + win + " " + std::to_string(c.left + px * s + s / 2) + " " +
                        std::to_string(c.top + py * s + s / 2)));
    const Picture moved = WaitFor([&](const Picture& p) {
      return p.width == c.width && at(p, px, py) == pointer && at(p, px + probe::kPointerSize - 1, py) == pointer &&
             at(p, px - 1, py - 1) == Standard(probe::kBackground);
    });
    EXPECT_EQ(at(moved, px, py), pointer);
    EXPECT_EQ(at(moved, px + probe::kPointerSize - 1, py + probe::kPointerSize - 1), pointer);
    EXPECT_EQ(at(moved, px - 1, py - 1), Standard(probe::kBackground));
    EXPECT_EQ(at(moved, px + probe::kPointerSize, py + probe::kPointerSize), Standard(probe::kBackground));
  }
}

TEST_F(LiveWindow, TextModeShowsGlyphCellsLetterboxed) {
  auto child = Start("text", {"--scale", "1"});
  ASSERT_TRUE(window_);
  const uint32_t fg = Standard(probe::kTextForeground), bg = Standard(probe::kTextBackground);
  const int top = 40;   // 400 text rows centred in 480
  auto cell_origin_y = [&](int row) { return top + row * 16; };
  const Picture pic = WaitFor([&](const Picture& p) {
    return p.width == 640 && p.At(probe::kTextColumn * 8, cell_origin_y(probe::kTextRow)) == bg;
  });
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);

  for (int y : {0, top - 1, top + 400, 479})
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pic.At(x, y), 0u) << "letterbox row " << y << " column " << x;

  const std::string text = probe::kTextCells;
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(std::string("cell of '") + text[i] + "'");
    const uint8_t* glyph = platform::text_glyph(uint8_t(text[i]));
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const uint32_t want = (glyph[gy] & (0x80 >> gx)) ? fg : bg;
        ASSERT_EQ(Hex(pic.At((probe::kTextColumn + int(i)) * 8 + gx, cell_origin_y(probe::kTextRow) + gy)), Hex(want))
            << "glyph pixel " << gx << "," << gy;
      }
  }
  // The normal cursor: the last two rows of its cell, in the cell's
  // foreground colour (light grey on a cleared screen).
  for (int gy = 0; gy < 16; ++gy)
    for (int gx = 0; gx < 8; ++gx)
      ASSERT_EQ(Hex(pic.At(probe::kCursorColumn * 8 + gx, cell_origin_y(probe::kCursorRow) + gy)),
                Hex(gy >= 14 ? Standard(7) : Standard(0)))
          << "cursor cell pixel " << gx << "," << gy;
}

// Closed by the window manager the program ends with status 0; by Ctrl+C,
// SIGTERM or SIGHUP it ends the same way (the program's own shut-down) and
// then as that signal does.
TEST_F(LiveWindow, ClosingTheWindowEndsTheProgramCleanly) {
  struct CloseCase {
    const char* scene;   // where the program is when the close comes
    int sig;             // 0: WM_DELETE_WINDOW
  };
  const CloseCase cases[] = {
      {"graphics", 0},                               // busy-polling the mouse and keyboard
      {"delay", 0},                                  // inside delay()
      {"text", 0},                                   // polling kbhit in text mode
      {"graphics", SIGINT},                          // Ctrl+C in the terminal
      {"delay", SIGINT},    {"graphics", SIGTERM},   // kill, a service manager
      {"delay", SIGTERM},   {"text", SIGHUP},        // the terminal hung up
      {"delay", SIGHUP},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ", " + (c.sig ? strsignal(c.sig) : "WM_DELETE_WINDOW"));
    auto child = Start(c.scene, {"--scale", "1"});
    ASSERT_TRUE(window_);
    std::this_thread::sleep_for(300ms);   // well inside its loop
    ASSERT_TRUE(child->Running()) << child->Err();
    if (c.sig) {
      kill(child->Pid(), c.sig);
    } else {
      std::string error;
      ASSERT_TRUE(livetest::RequestClose(server_->Display(), *window_, error)) << error;
    }
    const auto status = child->Wait(30s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, c.sig ? 128 + c.sig : 0) << child->Err();
  }
}

TEST_F(LiveWindow, ExitCodeOfTheProgramIsTheResult) {
  auto child = Start("exit", {"--scale", "1"});
  const auto status = child->Wait(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 7) << child->Err();
}

TEST(LiveWindowDefaultScale, IsTheLargestThatFitsTheDesktop) {
  struct ScaleCase {
    int width, height;   // desktop
    std::vector<std::string> options;
    int scale;
    const char* err_has;   // part of what stderr says; null for nothing about the scale
  };
  const ScaleCase cases[] = {
      {1280, 1024, {}, 2, nullptr},
      {1280, 960, {}, 1, nullptr},
      {2000, 1600, {}, 3, nullptr},
      {1280,
       1024,
       {"--scale", "3"},
       2,
       "--scale 3 makes a window of 1920x1440, larger than the screen's 1280x1024; using --scale 2"},
      {1280, 960, {"--scale", "1"}, 1, nullptr},
  };
  for (const ScaleCase& c : cases) {
    std::string args;
    for (const auto& o : c.options) args += " " + o;
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " desktop," + args);
    livetest::Xvfb server(c.width, c.height);
    ASSERT_TRUE(server.Running()) << server.Error();
    std::vector<std::string> argv = {LIVE_PROBE_PATH, "graphics"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    Child child(argv, {"DISPLAY=" + server.Name(), "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    const auto window = livetest::FindSilentWindow(server.Name(), probe::kTitle);
    ASSERT_TRUE(window) << child.Err();
    const auto size = livetest::WindowSize(server.Name(), *window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 640 * c.scale);
    EXPECT_EQ(size->second, 480 * c.scale);
    if (c.err_has) {
      EXPECT_NE(child.Err().find(c.err_has), std::string::npos) << child.Err();
    } else {
      EXPECT_EQ(child.Err().find("--scale"), std::string::npos) << child.Err();
    }
  }
}

}   // namespace
