// Starting and ending a program on the platform.
#pragma once

#include <string>

namespace platform {

struct Options {
  bool headless = false;
  int scale = 0;                    // live window scale; 0 = largest that fits the desktop
  bool fullscreen = false;          // live window starts filling its display
  std::string record_path;          // --record FILE.wav; empty = no recording
  std::string title = "Tonmera";    // window title
};

// Parses --scale N, --record FILE and --headless. false with a message for a
// bad argument.
bool parse_options(int argc, char** argv, Options& out, std::string& error);

// The window was closed. Thrown once, at the program's next polling point
// (mouse driver, keyboard, delay) after the close, so that the program can
// run its own shut-down from wherever it waits; later polls do not throw.
struct WindowClosed {};

// Boots the machine (text mode, standard colours, devices on the bus, sound)
// with the chosen backend, runs program, and returns its exit code: its
// return value, or the code given to dos::exit. A live backend that cannot
// start prints one line on stderr and the result is 1.
int run(const Options& options, int (*program)());

// The usual entry: parse the command line, then run.
int main(int argc, char** argv, int (*program)(), const char* title = "Tonmera");

}  // namespace platform
