// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-program sessions on the headless machine: the start-up screen, the
// exercises, keys, position, count changes, the check window, the wipes,
// locked buttons, the exit codes and closing the window in every wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "command_line.h"
#include "cp866.h"
#include "fm_trace.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "quiz.h"
#include "support/files.h"
#include "support/scripted_run.h"
#include "tonquiz.h"

namespace hl = platform::headless;
namespace tq = tonquiz;
using testkit::PointerShown;
using testkit::Screen;
using testkit::ScriptedRun;

namespace {

// ---- geometry of the main screen -----------------------------------------

using testkit::Rect;
using namespace testkit::main_screen;

// The face of a released button, inside its two raised rings.
int Face(const Screen& f, const Rect& r) { return f.At(r.x + 3, r.y + 3); }
// The face of a key, inside its outline.
int KeyFace(const Screen& f, int keyboard, int k) {
  const Rect r = Key(keyboard, k);
  return f.At(r.x + 2, r.y + 2);
}

// Clears a field's text and types a new one, ending with Enter.
void Retype(const Rect& field, const std::string& text) {
  testkit::MoveTo(field.x + 30, field.Cy());
  testkit::Press();
  testkit::Release();
  testkit::Type(std::string("\b\b\b\b") + text + "\r");
  testkit::Park();
}

std::string Cp(const char* utf8) { return cp866::from_utf8(utf8); }

bool PointerHidden() { return M != nullptr && M->mouse_state == 0; }

// Every key face of both keyboards as a short text, e.g. "W W B W ... | G G ...".
std::string Keyboards(const Screen& f) {
  std::string s;
  for (int kb = 1; kb <= 2; ++kb) {
    for (int k = 1; k <= 12; ++k) {
      const int c = KeyFace(f, kb, k);
      s += c == 15 ? 'W' : c == 9 ? 'B' : c == 8 ? 'G' : '?';
    }
    if (kb == 1) s += '|';
  }
  return s;
}

// ---- start-up ------------------------------------------------------------

TEST(Startup, TitleScreenThenTheMainScreen) {
  const auto eight = testkit::TextMaskOf("8"), four_hundred = testkit::TextMaskOf("400");
  ScriptedRun s;
  s.Then(
      nullptr,
      [] {
        for (int c = 0; c < 79; ++c) ASSERT_EQ(hl::text_attr(c, 0), 0x1F) << "column " << c + 1;
        EXPECT_EQ(hl::text_attr(79, 0), 0x07) << "column 80 keeps the cleared screen's colours";
        std::string title, prompt;
        for (int c = 32; c < 44; ++c) title += hl::text_char(c, 0);
        for (int c = 28; c < 49; ++c) prompt += hl::text_char(c, 19);
        EXPECT_EQ(title, "Tonmera v1.0");
        EXPECT_EQ(prompt, "Press any to continue");
        EXPECT_EQ(hl::cursor_type(), 0);
        EXPECT_FALSE(hl::graphics_active());
      },
      [] { return true; });
  s.Then(testkit::PastTitle);
  s.Then(testkit::Park, [&] {
    const Screen f = testkit::ScreenNow();
    EXPECT_EQ(testkit::TextMismatch(f, kList.x + 2, kList.y + 6, eight, 0, 15), "");
    EXPECT_EQ(testkit::TextMismatch(f, kDelay.x + 2, kDelay.y + 6, four_hundred, 0, 15), "");
    // The indicator: a lit 1 in the left cell, every other stroke dark grey.
    EXPECT_EQ(f.At(525, 60), 10) << "right stroke of the 1";
    EXPECT_EQ(f.At(515, 58), 10) << "foot of the 1's diagonal";
    EXPECT_EQ(f.At(515, 60), 8) << "left stroke";
    EXPECT_EQ(f.At(520, 66), 8) << "bottom stroke";
    EXPECT_EQ(f.At(540, 51), 8) << "middle cell";
    EXPECT_EQ(f.At(560, 58), 8) << "right cell";
    EXPECT_EQ(f.At(530, 60), 0) << "black field between the cells";
    EXPECT_EQ(Keyboards(f), "WWWWWWWWWWWW|GGGGGGGGGGGG");
    EXPECT_EQ(Face(f, kCheck), 8);
    EXPECT_EQ(Face(f, kRepeat), 8);
    EXPECT_EQ(Face(f, kFirSec), 8);
    for (const Rect& r : {kPlay, kPlay2, kExit, kKam, kLeft, kRight}) EXPECT_EQ(Face(f, r), 7) << r.x << "," << r.y;
    // Nothing but wallpaper left of the note window and above the play panel.
    EXPECT_EQ(testkit::WallpaperMismatch(f, 0, 0, 449, 399), "");
    EXPECT_EQ(tq::num_lists, 8);
  });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 3u);
}

// An extended key comes as 0 and its scan code. The title screen takes both:
// a scan code left behind would be the first key of the next field edit, or
// close the check window as soon as it opens.
struct TitleKeyCase {
  const char* name;
  uint8_t scan;
};
std::ostream& operator<<(std::ostream& os, const TitleKeyCase& c) {
  return os << c.name << " (0, 0x" << std::hex << int(c.scan) << std::dec << ") on the title screen";
}

TEST(Startup, AnExtendedKeyOnTheTitleScreenIsTakenWhole) {
  const TitleKeyCase cases[] = {
      {"Right", 0x4D},
      {"Alt+N, whose scan code reads as the digit 1", 0x31},
      {"F1", 0x3B},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    ScriptedRun s;
    s.Then([&] {
      hl::key(0, c.scan);
      testkit::Park();
    });
    s.Then(
        [] {
          testkit::MoveTo(kList.x + 30, kList.Cy());
          testkit::Press();
          testkit::Release();
          testkit::Type("\b5\r");
          testkit::Park();
        },
        [] {
          EXPECT_STREQ(tq::List_X, "5") << "the edit takes exactly the keys typed";
          EXPECT_EQ(hl::pending_events(), 0u);
        });
    // The check window waits for a key of its own.
    s.Then([] { ClickOn(kPlay); });
    s.Then([] { ClickOn(kCheck); }, [] { EXPECT_TRUE(PointerHidden()) << "the check window is open"; }, PointerHidden);
    s.Then(
        [] {
          hl::key(27);
          hl::idle(3);
        },
        [] { EXPECT_EQ(testkit::WallpaperMismatch(testkit::ScreenNow(), 0, 0, 449, 399), ""); });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.PhasesDone(), 5u);
  }
}

// ---- exit ------------------------------------------------------------------

TEST(Exit, ExitButtonEndsWithTheCreditLinesAndCodeZero) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kExit); }, nullptr, [] { return false; });
  EXPECT_EQ(s.Run(false), 0);
  EXPECT_FALSE(s.Hung());
  const std::string credits =
      Cp("Программисты: ") + Cp(TONMERA_AUTHORS) + "\n" + Cp("Написание программ на заказ: ") + Cp(TONMERA_CONTACT);
  const std::string& out = hl::stdout_text();
  ASSERT_GE(out.size(), credits.size());
  EXPECT_EQ(out.substr(out.size() - credits.size()), credits) << "the second line has no line end";
  EXPECT_EQ(hl::cursor_type(), 2);
  EXPECT_FALSE(hl::graphics_active());
  EXPECT_EQ(M, nullptr);
  EXPECT_EQ(tq::SelectWindow, nullptr);
  EXPECT_EQ(tq::SelectWindowS, nullptr) << "records released";
}

// Runs the program, past the title screen, in a fresh folder of its own that
// holds what `fill` puts there, then comes back; gives the exit code.
int RunPastTitleIn(const char* tag, ScriptedRun& s, const std::function<void(const std::filesystem::path&)>& fill) {
  const auto back = std::filesystem::current_path();
  const testkit::ScratchFolder dir(tag);
  fill(dir.Path());
  std::filesystem::current_path(dir.Path());
  s.Then(testkit::PastTitle);
  const int code = s.Run();
  std::filesystem::current_path(back);
  return code;
}

// A data file of the user's own in the current folder wins over the one
// beside the program; a bad one ends the program as a missing one does (the
// message when no folder has the file: data_lookup_test, with the real tool).
struct OwnFileCase {
  const char* name;
  const char* file;   // put in the current folder
  std::string bytes;
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const OwnFileCase& c) { return os << c.name; }

TEST(Exit, ABadDataFileOfOnesOwnEndsWithCodeOne) {
  const auto build = std::filesystem::current_path();
  ASSERT_TRUE(std::filesystem::exists(build / "mouse.dat")) << "run from the build folder";
  const OwnFileCase cases[] = {
      {"an empty icons.dat", "icons.dat", "", "\a Bad icon file icons.dat: it has no record"},
      {"a mouse.dat cut short", "mouse.dat", std::string("\x10\x00\x10\x00\x00", 5),
       "\a Bad pointer file mouse.dat: pointer record 0 is cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    ScriptedRun s;
    const int code = RunPastTitleIn(
        "own", s, [&](const std::filesystem::path& dir) { std::ofstream(dir / c.file, std::ios::binary) << c.bytes; });
    EXPECT_EQ(code, 1);
    EXPECT_NE(hl::stdout_text().find(c.message), std::string::npos) << hl::stdout_text();
    EXPECT_FALSE(hl::graphics_active()) << "the message is shown in text mode";
    EXPECT_EQ(M, nullptr);
  }
  // And the program still runs normally afterwards in the same process.
  ScriptedRun again;
  again.Then(testkit::PastTitle);
  EXPECT_EQ(again.Run(), 0);
  EXPECT_EQ(again.PhasesDone(), 1u);
}

// A data file that is there but cannot be used stops the program before the
// title screen, with the message the icon or the pointer would give later:
// never halfway through a session.
struct BadDataCase {
  const char* what;
  const char* file;   // the one spoiled; the other is the good one
  std::function<std::string(const std::string&)> spoil;
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const BadDataCase& c) { return os << c.what; }

TEST(Exit, ABadDataFileEndsTheProgramBeforeTheTitleScreen) {
  const auto build = std::filesystem::current_path();
  ASSERT_TRUE(std::filesystem::exists(build / "icons.dat")) << "run from the build folder";
  const auto first_records = [](const std::string& bytes, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n; ++k)
      at += 4 + std::size_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) *
                    std::size_t(uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8);
    return bytes.substr(0, at);
  };
  const BadDataCase cases[] = {
      {"icons.dat one byte short", "icons.dat", [](const std::string& b) { return b.substr(0, b.size() - 1); },
       "\a Bad icon file icons.dat: record 5 is cut short\n"},
      {"icons.dat without the playing window's picture", "icons.dat",
       [&](const std::string& b) { return first_records(b, 3); },
       "\a Bad icon file icons.dat: it has no record 5, it ends after 3 records\n"},
      {"icons.dat with a record of an impossible size after the last one", "icons.dat",
       [](const std::string& b) { return b + std::string("\xff\x7f\x03\x00", 4); },
       "\a Bad icon file icons.dat: record 6 has an impossible size of 32767 x 3\n"},
      {"mouse.dat one byte short", "mouse.dat", [](const std::string& b) { return b.substr(0, b.size() - 1); },
       "\a Bad pointer file mouse.dat: pointer record 0 is cut short in its pixels\n"},
      {"mouse.dat empty", "mouse.dat", [](const std::string&) { return std::string(); },
       "\a Bad pointer file mouse.dat: it holds 0 pointer records, record 0 was asked for\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    ScriptedRun s;
    const int code = RunPastTitleIn("bad", s, [&](const std::filesystem::path& dir) {
      for (const char* name : {"icons.dat", "mouse.dat"}) {
        std::string bytes(std::filesystem::file_size(build / name), '\0');
        std::ifstream(build / name, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
        if (std::string(name) == c.file) bytes = c.spoil(bytes);
        std::ofstream(dir / name, std::ios::binary) << bytes;
      }
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(hl::stdout_text(), c.message) << "the title screen was never shown";
    EXPECT_EQ(s.PhasesDone(), 0u);
    EXPECT_FALSE(hl::graphics_active());
    EXPECT_EQ(M, nullptr);
  }
}

// No screen to show graphics on: the mode set fails, and the program says so
// on the text screen it is still in and ends with code 1.
TEST(Exit, AGraphicsScreenThatCannotOpenEndsWithCodeOne) {
  ScriptedRun s;
  hl::refuse_graphics();
  s.Then(testkit::PastTitle, {}, [] { return true; });
  const int code = s.Run();
  EXPECT_EQ(code, 1);
  EXPECT_NE(hl::stdout_text().find("\a Cannot open the 640x480 graphics screen (error -2)\n"), std::string::npos)
      << hl::stdout_text();
  EXPECT_FALSE(hl::graphics_active()) << "the message is shown in text mode";
  EXPECT_EQ(M, nullptr);
  EXPECT_EQ(hl::stdout_text().find("Программисты"_cp866), std::string::npos) << "a failure, not an ending";
}

// ---- closing the window -------------------------------------------------------

struct CloseCase {
  const char* state;
  std::function<void(ScriptedRun&)> reach;
};
std::ostream& operator<<(std::ostream& os, const CloseCase& c) { return os << "closed " << c.state; }

TEST(Close, ClosingTheWindowEndsTheRunAsExitDoesInEveryWait) {
  const CloseCase cases[] = {
      {"on the title screen", [](ScriptedRun&) {}},
      {"in the main loop", [](ScriptedRun& s) { s.Then(testkit::PastTitle); }},
      {"with the mouse button held on a button",
       [](ScriptedRun& s) {
         s.Then(testkit::PastTitle)
             .Then(
                 [] {
                   testkit::MoveTo(kPlay.Cx(), kPlay.Cy());
                   testkit::Press();
                 },
                 nullptr, [] { return true; });
       }},
      {"while notes play",
       [](ScriptedRun& s) { s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); }, nullptr, PointerHidden); }},
      {"while an interval plays",
       [](ScriptedRun& s) { s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay2); }, nullptr, PointerHidden); }},
      {"while the reference tone sounds",
       [](ScriptedRun& s) {
         s.Then(testkit::PastTitle)
             .Then([] { ClickOn(kKam); }, nullptr, [] { return (platform::sound::chip_register(0xB0) & 0x20) != 0; });
       }},
      {"while a field is edited",
       [](ScriptedRun& s) {
         s.Then(testkit::PastTitle)
             .Then(
                 [] {
                   testkit::MoveTo(kList.Cx(), kList.Cy());
                   testkit::Press();
                 },
                 nullptr, PointerHidden);
       }},
      {"while the check window waits",
       [](ScriptedRun& s) {
         s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay2); }).Then([] { ClickOn(kCheck); }, nullptr, PointerHidden);
       }},
  };
  const std::string contact = Cp("Написание программ на заказ: ") + Cp(TONMERA_CONTACT);
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    ScriptedRun s;
    c.reach(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_FALSE(s.Hung());
    const std::string& out = hl::stdout_text();
    ASSERT_GE(out.size(), contact.size());
    EXPECT_EQ(out.substr(out.size() - contact.size()), contact);
    EXPECT_FALSE(hl::graphics_active());
    EXPECT_EQ(hl::cursor_type(), 2);
    // The credits start a fresh text screen, as after graphics.
    const std::string first = Cp("Программисты: ");
    std::string row0;
    for (int col = 0; col < int(first.size()); ++col) row0 += hl::text_char(col, 0);
    EXPECT_EQ(row0, first);
    for (int v = 0; v < 9; ++v) EXPECT_EQ(platform::sound::chip_register(0xB0 + v) & 0x20, 0) << "voice " << v;
    EXPECT_EQ(M, nullptr);
    EXPECT_EQ(tq::Clock, nullptr);
    EXPECT_EQ(tq::N1, nullptr);
  }
}

// ---- exercises ------------------------------------------------------------------

TEST(Exercise, PlayPlaysEveryNoteInTheWindowThenWipesIt) {
  Screen during;
  ScriptedRun s;
  s.Then(testkit::PastTitle);
  s.Then(
      [] {
        hl::trace_ports(true);
        ClickOn(kPlay);
      },
      [&] { during = testkit::ScreenNow(); }, PointerHidden);
  s.Then(nullptr, [] {
    hl::trace_ports(false);
    std::string want;
    for (int i = 0; i < 8; ++i)
      want += std::string(i ? " " : "") + "R V0 +0:" + std::to_string(tq::Notes[tq::note[i]]) + "/4 -0 R";
    EXPECT_EQ(apptest::Describe(apptest::FmOps()), want);
    const Screen f = testkit::ScreenNow();
    EXPECT_EQ(testkit::WallpaperMismatch(f, 0, 0, 449, 399), "") << "the window is wiped";
    EXPECT_EQ(Face(f, kFirSec), 8);
    EXPECT_EQ(Face(f, kRepeat), 7);
    EXPECT_EQ(Face(f, kCheck), 7);
    EXPECT_EQ(Keyboards(f), "WWWWWWWWWWWW|GGGGGGGGGGGG");
  });
  EXPECT_EQ(s.Run(), 0);
  ASSERT_EQ(s.PhasesDone(), 3u);
  // While it played: the window's blue title bar and the picture inside it.
  EXPECT_EQ(during.At(105, 107), 1);
  EXPECT_EQ(during.At(102, 102), 15) << "the title bar's rim";
  int picture = 0;
  for (int y = 130; y < 180; ++y)
    for (int x = 105; x < 246; ++x) picture += during.At(x, y) != 7;
  EXPECT_GT(picture, 0) << "the picture on the window's light grey body";
}

TEST(Exercise, IntervalUnlocksAllThreeAndWakesKeyboardTwo) {
  ScriptedRun s;
  s.Then(testkit::PastTitle);
  s.Then(
      [] {
        hl::trace_ports(true);
        ClickOn(kPlay2);
      },
      [] {
        hl::trace_ports(false);
        std::string want;
        for (int i = 0; i < 8; ++i) {
          EXPECT_LT(tq::note[i], tq::note2[i]);
          want += std::string(i ? " " : "") + "R V0 +0:" + std::to_string(tq::Notes[tq::note[i]]) +
                  "/4 V1 +1:" + std::to_string(tq::Notes[tq::note2[i]]) + "/4 -0 -1 R";
        }
        EXPECT_EQ(apptest::Describe(apptest::FmOps()), want);
        const Screen f = testkit::ScreenNow();
        EXPECT_EQ(testkit::WallpaperMismatch(f, 0, 0, 449, 399), "");
        for (const Rect& r : {kFirSec, kRepeat, kCheck}) EXPECT_EQ(Face(f, r), 7) << r.y;
        EXPECT_EQ(Keyboards(f), "WWWWWWWWWWWW|WWWWWWWWWWWW");
      });
  // "Повтор. раздельно" plays the interval at the position on voice 0, in its window.
  Screen during;
  s.Then(
      [] {
        hl::clear_port_trace();
        hl::trace_ports(true);
        ClickOn(kFirSec);
      },
      [&] { during = testkit::ScreenNow(); }, PointerHidden);
  s.Then(nullptr, [&] {
    hl::trace_ports(false);
    const std::string a = std::to_string(tq::Notes[tq::note[0]]), b = std::to_string(tq::Notes[tq::note2[0]]);
    EXPECT_EQ(apptest::Describe(apptest::FmOps()), "R V0 +0:" + a + "/4 -0 V0 +0:" + b + "/4 -0 R");
    EXPECT_EQ(during.At(205, 107), 1) << "interval window's title bar";
    EXPECT_EQ(testkit::WallpaperMismatch(testkit::ScreenNow(), 0, 0, 449, 399), "");
  });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 4u);
}

TEST(Exercise, RepeatAndKamPlayWithThePointerShownAndNoWindow) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); });
  for (const Rect* r : {&kRepeat, &kKam}) {
    s.Then([r] { ClickOn(*r); },
           [] {
             EXPECT_TRUE(PointerShown());
             EXPECT_EQ(testkit::WallpaperMismatch(testkit::ScreenNow(), 0, 0, 449, 399), "");
           },
           [] { return (platform::sound::chip_register(0xB0) & 0x20) != 0; });
    s.Then(nullptr, nullptr, [] { return (platform::sound::chip_register(0xB0) & 0x20) == 0; });
  }
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 6u);
}

TEST(Exercise, ReleasingOutsideOrPressingALockedButtonDoesNothing) {
  Screen before;
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then(testkit::Park, [&] { before = testkit::ScreenNow(); });
  for (const Rect* r : {&kCheck, &kRepeat, &kFirSec}) {
    s.Then(
        [r] {
          hl::trace_ports(true);
          testkit::MoveTo(r->Cx(), r->Cy());
          testkit::Press();
        },
        [r, &before] {
          const Screen f = testkit::ScreenNow();
          // Apart from the pointer over it, the locked button keeps its look.
          EXPECT_EQ(Face(f, *r), 8);
          EXPECT_EQ(f.At(r->x1, r->y1), before.At(r->x1, r->y1));
        });
    s.Then(
        [] {
          testkit::Release();
          testkit::Park();
        },
        [&] {
          EXPECT_EQ(testkit::ScreenNow(), before) << "nothing drawn";
          EXPECT_TRUE(hl::port_trace().empty()) << "nothing played";
        });
  }
  s.Then(
      [] {
        testkit::MoveTo(kPlay.Cx(), kPlay.Cy());
        testkit::Press();
        testkit::MoveTo(kPlay.Cx(), kPlay.y - 30);
        testkit::Release();
        testkit::Park();
      },
      [&] {
        EXPECT_TRUE(hl::port_trace().empty()) << "released outside: nothing played";
        EXPECT_EQ(testkit::ScreenNow(), before) << "the button is drawn released again";
      });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 9u);
}

// ---- keys and position -------------------------------------------------------

TEST(Keys, ChoosingSlidingAndEdges) {
  ScriptedRun s;
  s.Then(testkit::PastTitle);
  s.Then([] { ClickOn(Key(1, 7)); },
         [] {
           EXPECT_EQ(tq::sn[0], 7);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWWWWBWWWWW|GGGGGGGGGGGG");
         });
  s.Then([] { ClickOn(Key(1, 5)); },
         [] {
           EXPECT_EQ(tq::sn[0], 5);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWWBWWWWWWW|GGGGGGGGGGGG");
         });
  // Keyboard 2 answers nothing in a note exercise (and before any).
  s.Then([] { ClickOn(Key(2, 3)); },
         [] {
           EXPECT_EQ(tq::ss[0], tq::kNoAnswer);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWWBWWWWWWW|GGGGGGGGGGGG");
         });
  // The bottom row and the right column of a key do not count.
  s.Then(
      [] {
        const Rect k9 = Key(1, 9);
        testkit::Click(k9.Cx(), k9.y1);
      },
      [] { EXPECT_EQ(tq::sn[0], 5) << "the bottom row of key 9"; });
  s.Then(
      [] {
        const Rect k2 = Key(1, 2);
        testkit::Click(k2.x1, k2.Cy());
      },
      [] { EXPECT_EQ(tq::sn[0], 5) << "the right column of key 2"; });
  // Sliding down with the button held chooses each key passed; the last stays.
  std::vector<int> chosen;
  s.Watch([&] {
    if (chosen.empty() || chosen.back() != tq::sn[0]) chosen.push_back(tq::sn[0]);
  });
  s.Then(
      [] {
        testkit::MoveTo(Key(1, 1).Cx(), Key(1, 1).Cy());
        testkit::Press();
        for (int k = 2; k <= 4; ++k) testkit::MoveTo(Key(1, k).Cx(), Key(1, k).Cy());
        testkit::Release();
        testkit::Park();
      },
      [] {
        EXPECT_EQ(tq::sn[0], 4);
        EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWBWWWWWWWW|GGGGGGGGGGGG");
      });
  s.Then([] { ClickOn(kPlay2); });
  s.Then([] { ClickOn(Key(2, 8)); },
         [] {
           EXPECT_EQ(tq::ss[0], 8);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWBWWWWWWWW|WWWWWWWBWWWW");
         });
  // After a note exercise keyboard 2 is grey again, its answer kept.
  s.Then([] { ClickOn(kPlay); },
         [] {
           EXPECT_EQ(tq::ss[0], 8);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWBWWWWWWWW|GGGGGGGGGGGG");
         });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 10u);
  EXPECT_EQ(chosen, (std::vector<int>{tq::kNoAnswer, 7, 5, 1, 2, 3, 4}));
}

TEST(Position, MovesRedrawTheKeyboardsAndTheIndicator) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay2); });
  s.Then(
      [] {
        ClickOn(Key(1, 3));
        ClickOn(Key(2, 8));
        ClickOn(kLeft);   // at position 1: animated, nothing changes
      },
      [] {
        EXPECT_EQ(tq::list, 0);
        EXPECT_EQ(tq::sn[0], 3);
      });
  s.Then([] { ClickOn(kRight); },
         [] {
           EXPECT_EQ(tq::list, 1);
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(Keyboards(f), "WWWWWWWWWWWW|WWWWWWWWWWWW");
           EXPECT_EQ(f.At(515, 51), 10) << "the 2's top stroke";
           EXPECT_EQ(f.At(525, 62), 8) << "the 1's right stroke is out";
         });
  s.Then([] { ClickOn(kLeft); },
         [] {
           EXPECT_EQ(tq::list, 0);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWBWWWWWWWWW|WWWWWWWBWWWW");
         });
  s.Then(
      [] {
        for (int i = 0; i < 9; ++i) ClickOn(kRight);
      },
      [] {
        EXPECT_EQ(tq::list, 7) << "stops at the last position";
        EXPECT_EQ(testkit::ScreenNow().At(515, 51), 10);
      });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 6u);
}

TEST(Position, TwoDigitsFromTen) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kList, "18"); }, [] { EXPECT_EQ(tq::num_lists, 18); });
  s.Then(
      [] {
        for (int i = 0; i < 9; ++i) ClickOn(kRight);
      },
      [] {
        ASSERT_EQ(tq::list, 9);
        const Screen f = testkit::ScreenNow();
        EXPECT_EQ(f.At(525, 60), 10) << "left cell: 1";
        EXPECT_EQ(f.At(515, 60), 8);
        EXPECT_EQ(f.At(535, 60), 10) << "middle cell: 0";
        EXPECT_EQ(f.At(540, 51), 10);
        EXPECT_EQ(f.At(540, 58), 8) << "the 0 has no middle stroke";
        EXPECT_EQ(f.At(560, 51), 8) << "right cell unlit";
      });
  s.Then([] { ClickOn(kLeft); },
         [] {
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(f.At(535, 60), 8) << "middle cell back to dark grey";
           EXPECT_EQ(f.At(540, 51), 8);
           EXPECT_EQ(f.At(525, 51), 10) << "a 9 in the left cell";
         });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 4u);
}

// ---- the count field -------------------------------------------------------------

TEST(Count, EditsBoundTheCountMoveThePositionAndLockTheButtons) {
  const auto t18 = testkit::TextMaskOf("18"), t1 = testkit::TextMaskOf("1");
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay2); });
  s.Then([] { Retype(kList, "8"); },
         [] {
           EXPECT_EQ(tq::num_lists, 8);
           EXPECT_EQ(Face(testkit::ScreenNow(), kCheck), 7) << "the same count keeps the buttons";
         });
  s.Then([] { Retype(kList, "25"); },
         [&] {
           EXPECT_EQ(tq::num_lists, 18);
           EXPECT_STREQ(tq::List_X, "18");
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(testkit::TextMismatch(f, kList.x + 2, kList.y + 6, t18, 0, 15), "");
           for (const Rect& r : {kFirSec, kRepeat, kCheck}) EXPECT_EQ(Face(f, r), 8) << r.y;
         });
  // Clicks made while notes play are lost, as on the original: one phase each.
  s.Then([] { ClickOn(kPlay2); });
  s.Then(
      [] {
        for (int i = 0; i < 9; ++i) ClickOn(kRight);
      },
      [] { EXPECT_EQ(tq::list, 9); });
  s.Then([] { Retype(kList, "5"); },
         [] {
           EXPECT_EQ(tq::num_lists, 5);
           EXPECT_EQ(tq::list, 4);
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(f.At(525, 55), 8) << "a 5 has no upper right stroke";
           EXPECT_EQ(f.At(515, 55), 10) << "upper left stroke of the 5";
           EXPECT_EQ(Face(f, kCheck), 8);
         });
  s.Then([] { Retype(kList, "0"); },
         [&] {
           EXPECT_EQ(tq::num_lists, 1);
           EXPECT_EQ(tq::list, 0);
           EXPECT_EQ(testkit::TextMismatch(testkit::ScreenNow(), kList.x + 2, kList.y + 6, t1, 0, 15), "");
         });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 8u);
}

// A count that pulls the position back shows the answers of the position it
// lands on, not those of the one it left.
TEST(Count, APositionMovedByTheCountShowsItsOwnAnswers) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kList, "18"); });
  s.Then([] { ClickOn(kPlay2); });
  s.Then(
      [] {
        for (int i = 0; i < 4; ++i) ClickOn(kRight);
        ClickOn(Key(1, 6));
        for (int i = 0; i < 5; ++i) ClickOn(kRight);
        ClickOn(Key(1, 3));
        ClickOn(Key(2, 8));
      },
      [] {
        ASSERT_EQ(tq::list, 9);
        EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWBWWWWWWWWW|WWWWWWWBWWWW");
      });
  s.Then([] { Retype(kList, "5"); },
         [] {
           ASSERT_EQ(tq::list, 4);
           EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WWWWWBWWWWWW|WWWWWWWWWWWW");
         });
  // Choosing a key there redraws only two keys: nothing stale may be left.
  s.Then([] { ClickOn(Key(1, 2)); }, [] { EXPECT_EQ(Keyboards(testkit::ScreenNow()), "WBWWWWWWWWWW|WWWWWWWWWWWW"); });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 6u);
}

TEST(Count, ARefusedLengthKeepsTheLengthBeforeAndShowsIt) {
  const auto t400 = testkit::TextMaskOf("400");
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kDelay, "-5"); }, [] { EXPECT_STREQ(tq::Miliseconds, "400"); });
  s.Then(
      [] {
        hl::trace_ports(true);
        ClickOn(kKam);
      },
      [&] {
        hl::trace_ports(false);
        uint64_t on = 0, off = 0;
        for (const auto& op : apptest::FmOps()) {
          if (op.kind == apptest::FmOp::On) on = op.t_ns;
          if (op.kind == apptest::FmOp::Off) off = op.t_ns;
        }
        EXPECT_NEAR(static_cast<double>(off - on) / 1e6, 400.0, 0.1);
        EXPECT_STREQ(tq::Miliseconds, "400");
        EXPECT_EQ(testkit::TextMismatch(testkit::ScreenNow(), kDelay.x + 2, kDelay.y + 6, t400, 0, 15), "");
      },
      [] { return !hl::port_trace().empty() && (platform::sound::chip_register(0xB0) & 0x20) == 0; });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 3u);
}

// A field shows the value in effect as soon as its edit ends: a refused
// length the one used before, a count out of bounds its bound.
struct FieldEdit {
  bool length;         // the length field, else the count field
  const char* typed;   // then Enter
  const char* shown;   // the field's text, blanks to its width
  int then;            // the next exercise's note length, or its count
};
std::ostream& operator<<(std::ostream& os, const FieldEdit& e) {
  return os << (e.length ? "length" : "count") << " \"" << e.typed << "\"";
}

TEST(Count, AFieldShowsTheValueInEffectWhenItsEditEnds) {
  const FieldEdit edits[] = {
      {true, "0", "250 ", 250}, {true, "-300", "250 ", 250}, {true, "", "250 ", 250}, {true, "-", "250 ", 250},
      {true, "75", "75  ", 75}, {false, "25", "18", 18},     {false, "0", "1 ", 1},   {false, "", "1 ", 1},
      {false, "-3", "1 ", 1},   {false, "5", "5 ", 5},
  };
  for (const FieldEdit& e : edits) {
    SCOPED_TRACE(e);
    const auto mask = testkit::TextMaskOf(e.shown);   // first: it needs a scratch machine
    const Rect& field = e.length ? kDelay : kList;
    ScriptedRun s;
    // A length of 250 and a count of 3 in effect: played once.
    s.Then(testkit::PastTitle).Then([] { Retype(kDelay, "250"); }).Then([] { Retype(kList, "3"); });
    s.Then([] { ClickOn(kPlay); });
    s.Then([&] { Retype(field, e.typed); });
    // The pointer off the field, to see all of it.
    s.Then(testkit::Park, [&] {
      EXPECT_STREQ(e.length ? tq::Miliseconds : tq::List_X,
                   std::string(e.shown).substr(0, std::strcspn(e.shown, " ")).c_str());
      EXPECT_EQ(testkit::TextMismatch(testkit::ScreenNow(), field.x + 2, field.y + 6, mask, 0, 15), "");
    });
    // The next exercise plays what the fields show.
    s.Then(
        [] {
          hl::trace_ports(true);
          ClickOn(kPlay);
        },
        [&] {
          hl::trace_ports(false);
          std::vector<double> held;
          uint64_t on = 0;
          for (const auto& op : apptest::FmOps()) {
            if (op.kind == apptest::FmOp::On) on = op.t_ns;
            if (op.kind == apptest::FmOp::Off) held.push_back(static_cast<double>(op.t_ns - on) / 1e6);
          }
          ASSERT_EQ(held.size(), static_cast<std::size_t>(e.length ? 3 : e.then));
          for (double ms : held) EXPECT_NEAR(ms, e.length ? e.then : 250.0, 0.1);
        });
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.PhasesDone(), 7u);
  }
}

// ---- the check window --------------------------------------------------------------

// Clicks made while the program is busy are not kept for later: a click on
// "Проверка" while its window waits for a key, or on "Прослушать" while the
// notes play, does nothing once the program is back in its loop.
TEST(Check, ClicksWhileBusyAreNotReplayedAfterwards) {
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); });
  s.Then([] { ClickOn(kCheck); }, {}, PointerHidden);
  // The pointer stays on the button, where a kept press would land.
  s.Then([] {
    testkit::MoveTo(kCheck.Cx(), kCheck.Cy());
    testkit::Press();
    testkit::Release();
    testkit::Type("a");
  });
  s.Then([] { hl::idle(200); },
         [] {
           EXPECT_EQ(testkit::WallpaperMismatch(testkit::ScreenNow(), 5, 5, 445, 395), "")
               << "the check window opened again";
         });
  // A double click on "Прослушать": the second click lands while the notes play.
  s.Then([] {
    hl::trace_ports(true);
    testkit::MoveTo(kPlay.Cx(), kPlay.Cy());
    testkit::Press();
    testkit::Release();
    hl::idle(20);
    testkit::Press();
    testkit::Release();
  });
  s.Then([] { hl::idle(200); },
         [] {
           hl::trace_ports(false);
           int key_ons = 0;
           for (const auto& op : apptest::FmOps()) key_ons += op.kind == apptest::FmOp::On;
           EXPECT_EQ(key_ons, 8) << "one exercise of 8 notes";
           EXPECT_TRUE(PointerShown());
         });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_FALSE(s.Hung());
  EXPECT_EQ(s.PhasesDone(), 7u);
}

struct Line {
  int x, y;
  std::string text;
  int colour;
};

TEST(Check, NoteExerciseVerdictsInBlackAndRed) {
  // Masks first: they need a scratch machine.
  const auto l1 = testkit::TextMaskOf(Cp("1-я нота угадана правильно").c_str());
  const auto l2 = testkit::TextMaskOf(Cp("2-я нота угадана неправильно").c_str());
  const auto l3 = testkit::TextMaskOf(Cp("3-я нота угадана правильно").c_str());
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kList, "3"); }).Then([] { ClickOn(kPlay); });
  s.Then([] {
    // Right, wrong, right.
    ClickOn(Key(1, tq::note[0] + 1));
    ClickOn(kRight);
    ClickOn(Key(1, (tq::note[1] + 1) % 12 + 1));
    ClickOn(kRight);
    ClickOn(Key(1, tq::note[2] + 1));
  });
  s.Then([] { ClickOn(kCheck); },
         [&] {
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(testkit::TextMismatch(f, 35, 30, l1, 0, 7), "");
           EXPECT_EQ(testkit::TextMismatch(f, 35, 40, l2, 4, 7, 15), "") << "its top row lies on the white separator";
           EXPECT_EQ(testkit::TextMismatch(f, 35, 50, l3, 0, 7, 15), "");
           for (int i = 0; i < 3; ++i) {
             EXPECT_EQ(f.At(285, 39 + 10 * i), 8) << "separator " << i;
             EXPECT_EQ(f.At(285, 40 + 10 * i), 15) << "separator " << i;
           }
           EXPECT_EQ(f.At(286, 39), 7) << "the separator ends at x + 280";
           EXPECT_EQ(f.At(285, 69), 7) << "no fourth line";
           EXPECT_EQ(f.At(12, 9), 1) << "title bar";
         },
         PointerHidden);
  // A mouse press does not close it; a key does, and the wallpaper comes back.
  s.Then([] { testkit::Click(100, 200); },
         [] {
           EXPECT_TRUE(PointerHidden());
           EXPECT_EQ(testkit::ScreenNow().At(12, 9), 1);
         },
         [] { return true; });
  s.Then(
      [] {
        hl::key(0, 0x4B);
        hl::idle(3);
      },
      [] {
        EXPECT_EQ(testkit::WallpaperMismatch(testkit::ScreenNow(), 0, 0, 449, 399), "");
        EXPECT_EQ(hl::pending_events(), 0u);
      });
  // The arrow's scan code was taken with it: the next edit starts clean.
  s.Then([] { Retype(kList, "3"); }, [] { EXPECT_STREQ(tq::List_X, "3"); });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 8u);
}

TEST(Check, IntervalVerdictsShiftedAnswersMakeARightInterval) {
  const auto first = testkit::TextMaskOf(Cp("1(1)-я нота угадана неправильно").c_str());
  const auto second = testkit::TextMaskOf(Cp("1(2)-я нота угадана неправильно").c_str());
  const auto right = testkit::TextMaskOf(Cp("} Интервал угадан").c_str());
  const auto first2 = testkit::TextMaskOf(Cp("2(1)-я нота угадана правильно").c_str());
  const auto wrong2 = testkit::TextMaskOf(Cp("} Интервал не угадан").c_str());
  ScriptedRun s;
  s.Then(testkit::PastTitle).Then([] { Retype(kList, "2"); }).Then([] { ClickOn(kPlay2); });
  s.Then([] {
    // Position 1: both one key off the same way, on the same side of До (which
    // sounds above Си). Position 2: first right, second missing.
    const int shift = tq::note[0] == 0 || tq::note2[0] + 2 > 12 ? -1 : 1;
    const int key1 = tq::note[0] == 0 ? tq::note2[0] + shift + 1 : tq::note[0] + 1 + shift;
    const int key2 = tq::note[0] == 0 ? 12 : tq::note2[0] + 1 + shift;
    ClickOn(Key(1, key1));
    ClickOn(Key(2, key2));
    ClickOn(kRight);
    ClickOn(Key(1, tq::note[1] + 1));
  });
  s.Then([] { ClickOn(kCheck); },
         [&] {
           const Screen f = testkit::ScreenNow();
           EXPECT_EQ(testkit::TextMismatch(f, 10, 30, first, 4, 7), "");
           EXPECT_EQ(testkit::TextMismatch(f, 10, 40, second, 4, 7), "");
           EXPECT_EQ(testkit::TextMismatch(f, 270, 36, right, 0, 7), "");
           EXPECT_EQ(f.At(300, 49), 8) << "separator under position 1";
           EXPECT_EQ(f.At(300, 50), 15);
           EXPECT_EQ(testkit::TextMismatch(f, 10, 50, first2, 0, 7, 15), "");
           EXPECT_EQ(testkit::TextMismatch(f, 270, 56, wrong2, 4, 7), "");
         },
         PointerHidden);
  s.Then([] { testkit::Type(" "); },
         [] { EXPECT_EQ(testkit::WallpaperMismatch(testkit::ScreenNow(), 0, 0, 449, 399), ""); });
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.PhasesDone(), 6u);
}

// ---- --seed -------------------------------------------------------------------

// The notes of the first exercise of a run started through the program's own
// entry with these arguments; the run is the headless machine's, as the live
// one would be.
std::vector<int16_t> g_notes;
std::vector<int16_t> FirstExercise(const std::vector<const char*>& given) {
  std::vector<const char*> args = {"tonmera"};
  args.insert(args.end(), given.begin(), given.end());
  g_notes.clear();
  auto headless = [](const platform::Options&, int (*)()) {
    ScriptedRun s;
    s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); }, [] { g_notes.assign(tq::note, tq::note + tq::num_lists); });
    return s.Run();
  };
  EXPECT_EQ(tonmera::main(int(args.size()), args.data(), headless, TonmeraMain), 0);
  return g_notes;
}

TEST(Seed, TheSameSeedGivesTheSameExerciseAnotherSeedAnother) {
  const std::vector<int16_t> timed = FirstExercise({});   // seeded by the (headless) clock
  const std::vector<int16_t> a = FirstExercise({"--seed", "1234"});
  ASSERT_EQ(a.size(), 8u);
  EXPECT_NE(a, timed);
  EXPECT_EQ(FirstExercise({"--seed=1234"}), a);
  EXPECT_NE(FirstExercise({"--seed", "1235"}), a);
  EXPECT_NE(FirstExercise({"--seed", "4294967295"}), a);
  EXPECT_EQ(FirstExercise({}), timed) << "a run without --seed is seeded by the clock again";
}

}   // namespace
