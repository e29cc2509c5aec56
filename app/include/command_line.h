// SPDX-License-Identifier: GPL-2.0-or-later
// The program's command line: tonmera [OPTION]...
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keyboards.h"
#include "platform/command_line.h"
#include "platform/program.h"

namespace tonmera {

// The program as --help describes it, in the language in use: the trainer's
// session options, the joined ones, then the language's.
const platform::cli::Program& ProgramDescription();

// Adds the options of a part the product's entry wires to the trainer (the
// history's): --help lists them after the trainer's session options, and the
// command line hands them over as given, unchecked. Replaces any joined
// before; the options must outlive their use.
void JoinOptions(std::span<const platform::cli::Option> options);

// The language of the texts from --lang on the command line, else the
// locale (see platform/i18n.h); a catalog that cannot be read is reported
// on standard error and the original kept.
void ChooseLanguage(int argc, const char* const* argv);

struct CommandLine {
  platform::cli::Parsed::Action action = platform::cli::Parsed::Action::Run;
  platform::Options options;      // Run: the session's options
  std::optional<uint32_t> seed;   // Run: --seed N, else nothing (exercises from the time)
  bool learn = false;             // Run: --learn, the learning mode
  std::string error;              // UsageError: one line, without the program's name
  tonquiz::NoteNames note_names = tonquiz::NoteNames::FromCatalog;   // Run: --note-names
  // Run: the joined options as given (see JoinOptions), for the product's
  // entry to act on, and the first option of the session itself, "" when
  // none was given.
  std::vector<platform::cli::Given> joined;
  std::string first_session_option;
};

// Reads the command line. --scale N (1 to 64), --fullscreen, --record FILE.wav
// (refused when FILE is, or would become, one of the program's data files as
// the data lookup finds them), --seed N (0 to 4294967295), --learn,
// -h/--help, -V/--version, --lang CODE (taken by ChooseLanguage),
// --note-names solfege|letters, and the joined options (checked by their
// part); no operands.
CommandLine ParseCommandLine(int argc, const char* const* argv);

using StartFunction = int (*)(const platform::Options&, int (*)());

// Help, version and usage errors answered: their exit status (0, 1 or 2);
// nothing for a run.
std::optional<int> Answer(const CommandLine& c);
// The seed set, then start(options, program).
int Start(const CommandLine& c, StartFunction start, int (*program)());

// The whole entry for a run: answer, else start.
int main(int argc, const char* const* argv, int (*start)(const platform::Options&, int (*)()), int (*program)());

}   // namespace tonmera
