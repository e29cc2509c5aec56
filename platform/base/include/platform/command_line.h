// SPDX-License-Identifier: GPL-2.0-or-later
// GNU-style command lines for the program and its tools: long options given
// as "--name VALUE" or "--name=VALUE", -h/--help and -V/--version on every
// program, "--" ending the options. A value is never taken from an argument
// that is itself an option ("--record --scale" is refused, not a recording
// named "--scale"); "--record=-x.wav" names such a file on purpose.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cli {

struct Option {
  std::string_view name;    // long name, without "--"
  std::string_view value;   // its value's placeholder for the help ("N", "FILE.wav"); empty: takes none
  std::string_view help;    // its meaning; '\n' starts another line of the help
};

struct Program {
  std::string_view name;             // as messages name it: "tonmera", "tonmera-gallery"
  std::string_view synopsis;         // what follows the name in the usage line: "[OPTION]..."
  std::string_view summary;          // what the program is, in a line or two
  std::span<const Option> options;   // besides --help and --version, which every program has
  std::string_view epilogue;         // paragraphs after the options; may be empty
};

struct Given {
  std::string_view name;   // the option's long name
  std::string value;       // empty for an option that takes none
};

struct Parsed {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::vector<Given> options;          // in the order given
  std::vector<std::string> operands;   // the arguments that are no option
  std::string error;                   // UsageError: what is wrong, one line, without the program's name

  // The last value given for the option (a later one overrides), or nothing.
  std::optional<std::string> last(std::string_view name) const;
  bool has(std::string_view name) const { return last(name).has_value(); }
};

// Reads argv[1..argc). A line with an error in it is a usage error (the
// first error found); otherwise --help anywhere on it wins, then --version.
Parsed parse(const Program& program, int argc, const char* const* argv);

// "Usage: NAME SYNOPSIS", the summary, every option with its meaning, the
// epilogue and where to report faults.
std::string help_text(const Program& program);
// "NAME VERSION" (tools: "NAME (tonmera) VERSION"), the copyright and the licence.
std::string version_text(std::string_view program_name);
// One line: "NAME: ERROR. Try 'NAME --help' for more information.\n"
std::string usage_error_line(std::string_view program_name, std::string_view error);

// For a line that is not Action::Run: the help or the version on standard
// output (result 0; 1 with a message when it cannot be written), or the
// usage line on standard error (result 2).
// Nothing for Action::Run.
std::optional<int> answer(const Program& program, const Parsed& parsed);
// Prints usage_error_line on standard error; returns 2.
int usage_error(std::string_view program_name, std::string_view error);
// Writes text to `out` and flushes it: 0, or 1 after "NAME: write error:
// REASON" on `err` when it cannot be written (a full disk, a closed pipe).
int print_output(std::string_view program_name, const std::string& text, std::FILE* out = stdout,
                 std::FILE* err = stderr);

// A whole decimal number from lo to hi, nothing else around it.
std::optional<int64_t> whole_number(std::string_view text, int64_t lo, int64_t hi);

// The version from the build ("1.0.0") and the address for fault reports.
std::string_view version();
std::string_view report_address();

// Exit statuses shared by the program and its tools.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}   // namespace platform::cli
