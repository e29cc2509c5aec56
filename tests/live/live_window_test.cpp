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
uint32_t shown(int r, int g, int b) {
  return uint32_t(r * 255 / 63) << 16 | uint32_t(g * 255 / 63) << 8 | uint32_t(b * 255 / 63);
}
uint32_t standard(int colour) { return shown(kStandard[colour][0], kStandard[colour][1], kStandard[colour][2]); }

std::string hex(uint32_t c) {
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
    ASSERT_TRUE(server_->running()) << server_->error();
    platform::reset_machine();
  }

  // Starts the probe with a scene and its options and waits for its window.
  std::unique_ptr<Child> start(const std::string& scene, std::vector<std::string> options) {
    // An earlier probe's window must not be taken for this one's.
    EXPECT_TRUE(livetest::wait_until_no_window(server_->name(), probe::kTitle)) << "an earlier window stays";
    std::vector<std::string> argv = {LIVE_PROBE_PATH, scene};
    argv.insert(argv.end(), options.begin(), options.end());
    auto child =
        std::make_unique<Child>(argv, std::vector<std::string>{"DISPLAY=" + server_->name(), "SDL_AUDIODRIVER=dummy",
                                                               "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_TRUE(child->started());
    window_ = livetest::find_silent_window(server_->name(), probe::kTitle);
    EXPECT_TRUE(window_.has_value()) << "no window titled \"" << probe::kTitle << "\"; stderr: " << child->err();
    return child;
  }

  // Captures the window until the picture satisfies the test (the program
  // draws and the backend presents in its own time), or gives up.
  Picture wait_for(const std::function<bool(const Picture&)>& ready, std::chrono::milliseconds timeout = 30s) {
    Picture last;
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (auto pic = livetest::capture_window(server_->name(), *window_)) {
        last = std::move(*pic);
        if (ready(last)) return last;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return last;
  }

  bool xdotool(const std::string& args) {
    return livetest::command_output("DISPLAY=" + server_->name() + " xdotool " + args).has_value();
  }

  // The colour of screen pixel (x, y) at scale s, when its whole block has one colour.
  static std::optional<uint32_t> block(const Picture& pic, int s, int x, int y, int top = 0) {
    const uint32_t c = pic.at(x * s, top + y * s);
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx)
        if (pic.at(x * s + dx, top + y * s + dy) != c) return std::nullopt;
    return c;
  }

  static livetest::Xvfb* server_;
  std::optional<unsigned long> window_;
};
livetest::Xvfb* LiveWindow::server_ = nullptr;

TEST_F(LiveWindow, GraphicsScreenShowsEveryPixelAsOneScaledBlock) {
  for (int s : {1, 2}) {
    SCOPED_TRACE("--scale " + std::to_string(s));
    auto child = start("graphics", {"--scale", std::to_string(s)});
    ASSERT_TRUE(window_);
    const auto size = livetest::window_size(server_->name(), *window_);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 640 * s);
    EXPECT_EQ(size->second, 480 * s);

    const uint32_t tuned = shown(probe::kTuned[0], probe::kTuned[1], probe::kTuned[2]);
    const Picture pic = wait_for([&](const Picture& p) {
      return p.width == 640 * s && p.height == 480 * s && p.at(s * (40 * probe::kTunedColour + 20), s * 460) == tuned;
    });
    ASSERT_EQ(pic.width, 640 * s);
    ASSERT_EQ(pic.height, 480 * s);

    int uneven = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!block(pic, s, x, y)) ++uneven;
    EXPECT_EQ(uneven, 0) << "screen pixels whose block is not of one colour";

    for (int y = 0; y < probe::kCheckerSize; ++y)
      for (int x = 0; x < probe::kCheckerSize; ++x) {
        const uint32_t want = (x + y) % 2 ? standard(15) : standard(0);
        ASSERT_EQ(pic.at(s * (probe::kCheckerLeft + x), s * (probe::kCheckerTop + y)), want)
            << "checkerboard pixel " << x << "," << y;
      }
    for (int c = 0; c < 16; ++c) {
      const uint32_t want = c == probe::kTunedColour ? tuned : standard(c);
      EXPECT_EQ(hex(pic.at(s * (40 * c + 20), s * 460)), hex(want)) << "colour bar " << c;
    }
    EXPECT_EQ(hex(pic.at(s * 320, s * 300)), hex(standard(probe::kBackground)));
  }
}

TEST_F(LiveWindow, PointerFollowsTheHostMouseAndClicksReachTheProgram) {
  constexpr int s = 2;
  auto child = start("graphics", {"--scale", std::to_string(s)});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  const uint32_t pointer = standard(probe::kPointerColour);

  struct Move {
    int x, y;   // screen pixel to move the host pointer to
  };
  const Move moves[] = {{300, 200}, {120, 380}, {630, 430}, {300, 201}};
  std::optional<Move> previous;
  for (const Move& m : moves) {
    SCOPED_TRACE("pointer to " + std::to_string(m.x) + "," + std::to_string(m.y));
    ASSERT_TRUE(xdotool("mousemove --window " + win + " " + std::to_string(m.x * s) + " " + std::to_string(m.y * s)));
    const Picture pic = wait_for([&](const Picture& p) {
      return p.width == 640 * s && block(p, s, m.x + 2, m.y + 2) == pointer &&
             (!previous || previous->y == m.y - 1 || block(p, s, previous->x + 2, previous->y + 2) != pointer);
    });
    ASSERT_EQ(pic.width, 640 * s);
    EXPECT_EQ(block(pic, s, m.x, m.y), pointer);
    EXPECT_EQ(block(pic, s, m.x + probe::kPointerSize - 1, m.y + probe::kPointerSize - 1), pointer);
    EXPECT_EQ(block(pic, s, m.x + probe::kPointerSize, m.y + probe::kPointerSize), standard(probe::kBackground));
    if (previous && previous->y != m.y - 1) {
      EXPECT_EQ(block(pic, s, previous->x + 2, previous->y + 2), standard(probe::kBackground))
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
    ASSERT_TRUE(xdotool("click " + std::to_string(c.button)));
    const int cx = (probe::kClickLeft + probe::kClickRight) / 2, cy = (probe::kClickTop + probe::kClickBottom) / 2;
    const Picture pic = wait_for([&](const Picture& p) { return block(p, s, cx, cy) == standard(c.colour); });
    EXPECT_EQ(block(pic, s, cx, cy), standard(c.colour));
    EXPECT_EQ(block(pic, s, probe::kClickLeft, probe::kClickTop), standard(c.colour));
    EXPECT_EQ(block(pic, s, probe::kClickRight, probe::kClickBottom), standard(c.colour));
    EXPECT_EQ(block(pic, s, probe::kClickRight + 1, probe::kClickBottom + 1), standard(probe::kBackground));
  }
}

// A click that gives the window the focus back, as a window manager's
// click-to-focus does (the focus arrives just before the press), is a click
// for the program too.
TEST_F(LiveWindow, AClickThatActivatesTheWindowReachesTheProgram) {
  constexpr int s = 1;
  auto child = start("graphics", {"--scale", std::to_string(s)});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  const int cx = (probe::kClickLeft + probe::kClickRight) / 2, cy = (probe::kClickTop + probe::kClickBottom) / 2;
  ASSERT_TRUE(xdotool("mousemove --window " + win + " 320 300"));
  ASSERT_TRUE(xdotool("windowfocus --sync " + win));
  // Another window (here the root) has the focus while the user works there.
  const auto root =
      livetest::command_output("DISPLAY=" + server_->name() + " xwininfo -root | awk '/Window id/ {print $4}'");
  ASSERT_TRUE(root && !root->empty());
  ASSERT_TRUE(xdotool("windowfocus " + *root));
  // Back with one click: the focus, then at once the press and release.
  ASSERT_TRUE(xdotool("windowfocus " + win + " click 1"));
  const Picture pic =
      wait_for([&](const Picture& p) { return block(p, s, cx, cy) == standard(probe::kLeftClickColour); });
  EXPECT_EQ(block(pic, s, cx, cy), standard(probe::kLeftClickColour)) << "the activating click was lost";
}

TEST_F(LiveWindow, KeysReachTheProgramAsDosCodes) {
  auto child = start("graphics", {"--scale", "1"});
  ASSERT_TRUE(window_);
  const std::string win = std::to_string(*window_);
  ASSERT_TRUE(xdotool("mousemove --window " + win + " 320 240"));
  ASSERT_TRUE(xdotool("windowfocus --sync " + win));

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
    const size_t before = child->out().size();
    ASSERT_TRUE(xdotool(std::string("key --delay 30 ") + c.keys));
    std::string expected;
    for (auto [a, sc] : c.codes) expected += "key " + std::to_string(a) + " " + std::to_string(sc) + "\n";
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 30s;
    do {
      got = child->out().substr(before);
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
    const size_t before = child->out().size();
    std::string got;
    for (int attempt = 0; attempt < 3 && got.empty(); ++attempt) {
      ASSERT_TRUE(xdotool(std::string("type --delay 30 '") + c.text + "'"));
      const auto end = std::chrono::steady_clock::now() + 5s;
      while ((got = child->out().substr(before)).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(got, "key " + std::to_string(c.code) + " 0\n");
  }
}

// A window manager may give the window any size (maximised, fullscreen, a
// drag of its edge): the picture takes the largest whole factor that fits,
// centred on black, and the pointer is mapped through the same rectangle.
TEST_F(LiveWindow, AResizedWindowShowsTheWholePictureCentredAndMapsThePointer) {
  auto child = start("graphics", {"--scale", "1"});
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
  const uint32_t pointer = standard(probe::kPointerColour);
  ASSERT_TRUE(xdotool("windowmove " + win + " 0 0"));               // all of it on the screen, to be read back
  ASSERT_TRUE(xdotool("mousemove --window " + win + " 320 300"));   // the probe's pointer on the plain background
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_TRUE(xdotool("windowsize " + win + " " + std::to_string(c.width) + " " + std::to_string(c.height)));
    const int s = c.scale;
    // The screen pixel (x, y) in the window.
    auto at = [&](const Picture& p, int x, int y) { return p.at(c.left + x * s, c.top + y * s); };
    const Picture pic = wait_for([&](const Picture& p) {
      return p.width == c.width && p.height == c.height && at(p, 40 * 15 + 20, 460) == standard(15) &&
             at(p, 1, 1) == standard(probe::kBackground);
    });
    ASSERT_EQ(pic.width, c.width);
    ASSERT_EQ(pic.height, c.height);
    for (int col = 0; col < 16; ++col) {
      if (col != probe::kTunedColour) {
        EXPECT_EQ(hex(at(pic, 40 * col + 20, 460)), hex(standard(col))) << "bar " << col;
      }
    }
    for (int y = 0; y < probe::kCheckerSize; ++y)
      for (int x = 0; x < probe::kCheckerSize; ++x)
        ASSERT_EQ(at(pic, probe::kCheckerLeft + x, probe::kCheckerTop + y) == standard(15), (x + y) % 2 == 1)
            << "checkerboard pixel " << x << "," << y;
    // Black around the picture, the picture right up to it.
    if (c.top > 0) {
      EXPECT_EQ(pic.at(c.width / 2, c.top - 1), 0u);
      EXPECT_EQ(pic.at(c.width / 2, c.top + 480 * s), 0u);
    }
    if (c.left > 0) {
      EXPECT_EQ(pic.at(c.left - 1, c.height / 2), 0u);
      EXPECT_EQ(pic.at(c.left + 640 * s, c.height / 2), 0u);
    }
    // (The corner pixel itself may have had the probe's pointer on it.)
    EXPECT_EQ(pic.at(c.left + 640 * s - 1, c.top + 480 * s - 1 - s), standard(15));
    EXPECT_EQ(pic.at(c.left, c.top), standard(probe::kBackground));

    // The host pointer over screen pixel (300, 200) puts the program's there.
    const int px = 300, py = 150 + 20 * int(&c - cases);   // a new place each time, apart from the last
    ASSERT_TRUE(xdotool("mousemove --window " + win + " " + std::to_string(c.left + px * s + s / 2) + " " +
                        std::to_string(c.top + py * s + s / 2)));
    const Picture moved = wait_for([&](const Picture& p) {
      return p.width == c.width && at(p, px, py) == pointer && at(p, px + probe::kPointerSize - 1, py) == pointer &&
             at(p, px - 1, py - 1) == standard(probe::kBackground);
    });
    EXPECT_EQ(at(moved, px, py), pointer);
    EXPECT_EQ(at(moved, px + probe::kPointerSize - 1, py + probe::kPointerSize - 1), pointer);
    EXPECT_EQ(at(moved, px - 1, py - 1), standard(probe::kBackground));
    EXPECT_EQ(at(moved, px + probe::kPointerSize, py + probe::kPointerSize), standard(probe::kBackground));
  }
}

TEST_F(LiveWindow, TextModeShowsGlyphCellsLetterboxed) {
  auto child = start("text", {"--scale", "1"});
  ASSERT_TRUE(window_);
  const uint32_t fg = standard(probe::kTextForeground), bg = standard(probe::kTextBackground);
  const int top = 40;   // 400 text rows centred in 480
  auto cell_origin_y = [&](int row) { return top + row * 16; };
  const Picture pic = wait_for([&](const Picture& p) {
    return p.width == 640 && p.at(probe::kTextColumn * 8, cell_origin_y(probe::kTextRow)) == bg;
  });
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);

  for (int y : {0, top - 1, top + 400, 479})
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pic.at(x, y), 0u) << "letterbox row " << y << " column " << x;

  const std::string text = probe::kTextCells;
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(std::string("cell of '") + text[i] + "'");
    const uint8_t* glyph = platform::text_glyph(uint8_t(text[i]));
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const uint32_t want = (glyph[gy] & (0x80 >> gx)) ? fg : bg;
        ASSERT_EQ(hex(pic.at((probe::kTextColumn + int(i)) * 8 + gx, cell_origin_y(probe::kTextRow) + gy)), hex(want))
            << "glyph pixel " << gx << "," << gy;
      }
  }
  // The normal cursor: the last two rows of its cell, in the cell's
  // foreground colour (light grey on a cleared screen).
  for (int gy = 0; gy < 16; ++gy)
    for (int gx = 0; gx < 8; ++gx)
      ASSERT_EQ(hex(pic.at(probe::kCursorColumn * 8 + gx, cell_origin_y(probe::kCursorRow) + gy)),
                hex(gy >= 14 ? standard(7) : standard(0)))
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
    auto child = start(c.scene, {"--scale", "1"});
    ASSERT_TRUE(window_);
    std::this_thread::sleep_for(300ms);   // well inside its loop
    ASSERT_TRUE(child->running()) << child->err();
    if (c.sig) {
      kill(child->pid(), c.sig);
    } else {
      std::string error;
      ASSERT_TRUE(livetest::request_close(server_->display(), *window_, error)) << error;
    }
    const auto status = child->wait(30s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, c.sig ? 128 + c.sig : 0) << child->err();
  }
}

TEST_F(LiveWindow, ExitCodeOfTheProgramIsTheResult) {
  auto child = start("exit", {"--scale", "1"});
  const auto status = child->wait(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 7) << child->err();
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
    ASSERT_TRUE(server.running()) << server.error();
    std::vector<std::string> argv = {LIVE_PROBE_PATH, "graphics"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    Child child(argv, {"DISPLAY=" + server.name(), "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    const auto window = livetest::find_silent_window(server.name(), probe::kTitle);
    ASSERT_TRUE(window) << child.err();
    const auto size = livetest::window_size(server.name(), *window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 640 * c.scale);
    EXPECT_EQ(size->second, 480 * c.scale);
    if (c.err_has) {
      EXPECT_NE(child.err().find(c.err_has), std::string::npos) << child.err();
    } else {
      EXPECT_EQ(child.err().find("--scale"), std::string::npos) << child.err();
    }
  }
}

}   // namespace
