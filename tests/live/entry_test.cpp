// SPDX-License-Identifier: GPL-2.0-or-later
// A program run to its end: the headless harness in-process, and the live
// entry in a child, refusing to start with no display in one clear line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "support/processes.h"
#include "support/x_server.h"

using namespace std::chrono_literals;

namespace {

// ---- Running a program headless, in-process ------------------------------

int ReturnsThree() { return 3; }
int ExitsFive() {
  dos::printf("before exit\n");
  dos::exit(5);
}
int WaitsForAKeyForever() {
  for (;;) (void)getch();
}
int ThrowsClosedFromDelay() {
  for (;;) delay(1000);
}

TEST(HeadlessHarness, ResultIsTheProgramsCode) {
  struct RunCase {
    const char* what;
    int (*program)();
    int code;
  };
  const RunCase cases[] = {
      {"returns 3", ReturnsThree, 3},
      {"dos::exit(5)", ExitsFive, 5},
      // No input ever comes: the machine closes the window after a while of
      // machine time, and the close ends the program as "Выход" would.
      {"getch with no input", WaitsForAKeyForever, 0},
      {"delay with no input", ThrowsClosedFromDelay, 0},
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
  const std::string unused = ":" + std::to_string(livetest::UnusedDisplay());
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
    ASSERT_TRUE(child.Started());
    const auto status = child.Wait(60s);
    ASSERT_TRUE(status.has_value()) << "did not end";
    EXPECT_EQ(*status, c.status) << child.Err();
    const std::string err = child.Err();
    if (c.err_has) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
      EXPECT_NE(err.find(c.err_has), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.out_has) {
      EXPECT_NE(child.Out().find(c.out_has), std::string::npos) << child.Out();
    }
    EXPECT_FALSE(std::filesystem::exists("never.wav"));
  }
}

}   // namespace
