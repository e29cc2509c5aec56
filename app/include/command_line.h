// The program's command line: tonmera [OPTION]...
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/session.h"

namespace tonmera {

// The program as --help describes it.
const platform::cli::Program& program_description();

struct CommandLine {
  platform::cli::Parsed::Action action = platform::cli::Parsed::Action::Run;
  platform::Options options;       // Run: the session's options
  std::optional<uint32_t> seed;    // Run: --seed N, else nothing (exercises from the time)
  std::string error;               // UsageError: one line, without the program's name
};

// Reads the command line. --scale N (1 to 64), --fullscreen, --record FILE.wav
// (refused when FILE is, or would become, one of the program's data files as
// the data lookup finds them), --seed N (0 to 4294967295), -h/--help,
// -V/--version; no operands.
CommandLine parse_command_line(int argc, const char* const* argv);

// The whole entry for a run: help, version and usage errors answered (0 or
// 2), else the seed set and start(options, program) run.
int main(int argc, const char* const* argv, int (*start)(const platform::Options&, int (*)()),
         int (*program)());

}  // namespace tonmera
