// SPDX-License-Identifier: GPL-2.0-or-later
// The program's command line: its options, their checks, its --help.
#include "command_line.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/data_files.h"
#include "quiz.h"

namespace tonmera {
namespace {

namespace cli = platform::cli;
namespace fs = std::filesystem;

constexpr int kMaxScale = 64;

// The files the program reads at every start; a recording must never replace one.
constexpr std::array<const char*, 2> kDataFiles = {"icons.dat", "mouse.dat"};

constexpr cli::Option kOptions[] = {
    {"scale", "N",
     "window scale, a whole number from 1 to 64\n"
     "(default: the largest that fits the desktop)"},
    {"fullscreen", "", "start in fullscreen (Alt+Enter or F11 toggles)"},
    {"record", "FILE.wav",
     "record everything the synthesiser plays into FILE.wav\n"
     "(replaced if it exists; never one of the data files)"},
    {"seed", "N",
     "the same exercises on every run given the same N,\n"
     "a whole number from 0 to 4294967295\n"
     "(default: different exercises every run)"},
};

// The options of the parts the entry joined to the trainer, after its own.
std::vector<cli::Option>& joined_options() {
  static std::vector<cli::Option> options;
  return options;
}

std::vector<cli::Option>& all_options() {
  static std::vector<cli::Option> options(std::begin(kOptions), std::end(kOptions));
  return options;
}

std::string epilogue() {
  std::string text =
      "Data files: icons.dat and mouse.dat are looked for in the current folder\n"
      "first (a file of one's own there wins), then in the folder of the program,\n"
      "then in ../share/tonmera beside that folder. Here that is, in order:\n";
  for (const std::string& folder : platform::data_folders()) text += "  " + folder + "\n";
  text +=
      "\n"
      "Exit status: 0 on a normal end (Выход or the window closed), 1 on a failure\n"
      "(a missing or bad data file, no display, a recording that failed), 2 on a\n"
      "usage error; ended by Ctrl+C (after the credits), as by SIGINT (130).";
  return text;
}

// Why a recording into `path` would spoil one of the program's data files,
// or "" when it would not: it is one, in any folder the lookup searches (by
// any name, through links), or it is a new file of a data file's name in one
// of those folders, which the next start would read in place of the real one.
std::string spoils_data_file(const std::string& path) {
  const std::vector<std::string> folders = platform::data_folders();
  const fs::path target(path);
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  for (const char* name : kDataFiles) {
    std::error_code ec;
    for (const std::string& folder : folders) {
      const std::string there = (fs::path(folder) / name).string();
      if (fs::equivalent(target, there, ec) && !ec) return "it would replace the data file " + there;
    }
    if (target.filename() != name) continue;
    const std::string found = platform::find_data_file(name, folders);
    for (const std::string& folder : folders) {
      if (fs::equivalent(parent, folder, ec) && !ec)
        return std::string("the next start would read it as the data file ") + name +
               (found.empty() ? std::string() : ", in place of " + found);
    }
  }
  return "";
}

}   // namespace

void join_options(std::span<const cli::Option> options) {
  joined_options().assign(options.begin(), options.end());
  all_options().assign(std::begin(kOptions), std::end(kOptions));
  all_options().insert(all_options().end(), options.begin(), options.end());
}

const cli::Program& program_description() {
  static const std::string tail = epilogue();
  static cli::Program p{"tonmera", "[OPTION]...",
                        "An ear trainer: it plays random notes or two-note chords on an emulated\n"
                        "AdLib (OPL2) FM synthesiser, and you name them on two on-screen keyboards.",
                        {}, tail};
  p.options = all_options();
  return p;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  const cli::Parsed parsed = cli::parse(program_description(), argc, argv);
  CommandLine c;
  c.action = parsed.action;
  c.error = parsed.error;
  if (parsed.action != cli::Parsed::Action::Run) return c;
  auto refuse = [&c](std::string error) {
    c.action = cli::Parsed::Action::UsageError;
    c.error = std::move(error);
    return c;
  };
  if (!parsed.operands.empty()) return refuse("extra operand '" + parsed.operands.front() + "'");
  for (const cli::Given& g : parsed.options) {
    const std::vector<cli::Option>& joined = joined_options();
    if (std::any_of(joined.begin(), joined.end(), [&g](const cli::Option& o) { return o.name == g.name; })) {
      c.joined.push_back(g);
      continue;
    }
    if (c.first_session_option.empty()) c.first_session_option = "--" + std::string(g.name);
    if (g.name == "scale") {
      const auto n = cli::whole_number(g.value, 1, kMaxScale);
      if (!n) return refuse("invalid scale '" + g.value + "' (a whole number from 1 to 64)");
      c.options.scale = int(*n);
    } else if (g.name == "fullscreen") {
      c.options.fullscreen = true;
    } else if (g.name == "record") {
      c.options.record_path = g.value;
    } else if (g.name == "seed") {
      const auto n = cli::whole_number(g.value, 0, std::numeric_limits<uint32_t>::max());
      if (!n) return refuse("invalid seed '" + g.value + "' (a whole number from 0 to 4294967295)");
      c.seed = uint32_t(*n);
    }
  }
  if (!c.options.record_path.empty()) {
    if (const std::string why = spoils_data_file(c.options.record_path); !why.empty())
      return refuse("will not record into '" + c.options.record_path + "': " + why);
  }
  return c;
}

std::optional<int> answer(const CommandLine& c) {
  const cli::Program& p = program_description();
  switch (c.action) {
    case cli::Parsed::Action::Run: return std::nullopt;
    case cli::Parsed::Action::UsageError: return cli::usage_error(p.name, c.error);
    default: return cli::answer(p, cli::Parsed{c.action, {}, {}, {}});
  }
}

int start(const CommandLine& c, Start start, int (*program)()) {
  tonquiz::use_seed(c.seed);
  return start(c.options, program);
}

int main(int argc, const char* const* argv, Start start, int (*program)()) {
  const CommandLine c = parse_command_line(argc, argv);
  if (const auto status = answer(c)) return *status;
  return tonmera::start(c, start, program);
}

}   // namespace tonmera
