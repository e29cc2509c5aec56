// SPDX-License-Identifier: GPL-2.0-or-later
// The program's command line: its options, their checks, its --help.
#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <system_error>

#include "keyboards.h"
#include "platform/data_files.h"
#include "platform/i18n.h"
#include "quiz.h"

namespace tonmera {
namespace {

namespace cli = platform::cli;
namespace fs = std::filesystem;

// Turns the arguments into a CommandLine and then either answers them or starts the session. The
// option tables feed both the help text and the parser, through one description rebuilt whenever
// it is asked for. Parts joined from outside must be added before parsing, since their options are
// recognised from the same merged list. The language is chosen before anything is parsed, so that
// refusals and help come out translated. Parsing reports its result only in the returned struct;
// printing, the exit status and the seed are left to the steps after it.
constexpr int kMaxScale = 64;

// The files the program reads at every start; a recording must never replace one.
constexpr std::array<const char*, 2> kDataFiles = {"icons.dat", "mouse.dat"};

// An empty second field marks a switch without a value. An entry added here also needs its branch
// in ParseCommandLine, or it is accepted and then ignored.
constexpr cli::Option kOptions[] = {
    {"scale", "N",
     N_("window scale, a whole number from 1 to 64\n"
        "(default: the largest that fits the desktop)")},
    {"fullscreen", "", N_("start in fullscreen (Alt+Enter or F11 toggles)")},
    {"record", "FILE.wav",
     N_("record everything the synthesiser plays into FILE.wav\n"
        "(replaced if it exists; never one of the data files)")},
    {"seed", "N",
     N_("the same exercises on every run given the same N,\n"
        "a whole number from 0 to 4294967295\n"
        "(default: different exercises every run)")},
    {"learn", "",
     N_("learning mode: the check shows and plays what sounded,\n"
        "the computer keyboard answers, and the notes missed\n"
        "most come more often")},
};

// The texts' language, listed after the options of the parts the entry joins.
constexpr cli::Option kLanguageOptions[] = {
    {"lang", "CODE",
     N_("the language of the texts, e.g. en or ru (default: the\n"
        "locale's: LANGUAGE, LC_ALL, LC_MESSAGES, LANG)")},
    {"note-names", "NAMES",
     N_("the keys' labels: solfege (До, Ре, Ми ...) or\n"
        "letters (C, D, E ...) (default: the language's)")},
};

// The options of the parts the entry joined to the trainer, after its own.
std::vector<cli::Option>& JoinedOptions() {
  static std::vector<cli::Option> options;
  return options;
}

// The session's options, the joined ones, then the language's.
std::vector<cli::Option> OptionsWith(std::span<const cli::Option> joined) {
  std::vector<cli::Option> all(std::begin(kOptions), std::end(kOptions));
  all.insert(all.end(), joined.begin(), joined.end());
  all.insert(all.end(), std::begin(kLanguageOptions), std::end(kLanguageOptions));
  return all;
}

// Starts with nothing joined, so parsing works even when JoinOptions is never called.
std::vector<cli::Option>& AllOptions() {
  static std::vector<cli::Option> options = OptionsWith({});
  return options;
}

std::string Epilogue() {
  std::string text = i18n::tr_utf8(
      "Data files: icons.dat and mouse.dat are looked for in the current folder\n"
      "first (a file of one's own there wins), then in the folder of the program,\n"
      "then in ../share/tonmera beside that folder. Here that is, in order:\n");
  // The folders come from the same lookup that SpoilsDataFile searches, so the help shows the
  // places a recording is checked against.
  for (const std::string& folder : platform::data_folders()) text += "  " + folder + "\n";
  text += "\n";
  text += i18n::tr_utf8(
      "Sound: through SDL's pipewire driver when a PipeWire server runs, else its\n"
      "pulseaudio driver, else ALSA; SDL_AUDIODRIVER chooses another, or one of\n"
      "these (SDL_AUDIODRIVER=pulseaudio tonmera). Without a device the program\n"
      "runs silently and its title says \"no sound\".\n");
  text += "\n";
  text += i18n::tr_utf8(
      "Exit status: 0 on a normal end (Выход or the window closed), 1 on a failure\n"
      "(a missing or bad data file, no display, a recording that failed), 2 on a\n"
      "usage error; ended by Ctrl+C, SIGTERM or SIGHUP (after the credits), as by\n"
      "that signal (130, 143, 129).");
  return text;
}

// Why a recording into `path` would spoil one of the program's data files,
// or "" when it would not: it is one, in any folder the lookup searches (by
// any name, through links), or it is a new file of a data file's name in one
// of those folders, which the next start would read in place of the real one.
std::string SpoilsDataFile(const std::string& path) {
  // Two tests per data file: first whether the target already is that file, then whether it would
  // become a new one under its name.
  const std::vector<std::string> folders = platform::data_folders();
  const fs::path target(path);
  fs::path parent = target.parent_path();
  // A bare name such as "mouse.dat" has an empty parent, which could not be compared with a folder
  // below.
  if (parent.empty()) parent = ".";
  for (const char* name : kDataFiles) {
    std::error_code ec;
    for (const std::string& folder : folders) {
      const std::string there = (fs::path(folder) / name).string();
      // Compares the files themselves, not their spelling, so a link called take.wav that leads to
      // icons.dat is caught. A path that does not exist gives an error or false, and the search
      // goes on.
      if (fs::equivalent(target, there, ec) && !ec)
        return i18n::format(i18n::tr_utf8("it would replace the data file %s"), there.c_str());
    }
    // Past this point the target has the data file's exact name but matched no existing copy in
    // the folders.
    if (target.filename() != name) continue;
    // Empty when no folder holds the file; this picks between the two messages below.
    const std::string found = platform::find_data_file(name, folders);
    for (const std::string& folder : folders) {
      if (fs::equivalent(parent, folder, ec) && !ec)
        return found.empty()
                   ? i18n::format(i18n::tr_utf8("the next start would read it as the data file %s"), name)
                   : i18n::format(i18n::tr_utf8("the next start would read it as the data file %s, in place of %s"),
                                  name, found.c_str());
    }
  }
  return "";
}

}   // namespace

// Both lists must change together: the merged one lets the parser accept the options, the joined
// one lets ParseCommandLine tell them from the session's own.
void JoinOptions(std::span<const cli::Option> options) {
  JoinedOptions().assign(options.begin(), options.end());
  AllOptions() = OptionsWith(options);
}

const cli::Program& ProgramDescription() {
  // Made again when the language changed since: the epilogue is translated here.
  static std::string tail, tail_language = "-";
  // The initial "-" stands for no language yet, so the first call builds the epilogue.
  if (tail_language != i18n::language()) {
    tail = Epilogue();
    tail_language = i18n::language();
  }
  static const cli::Program p{"tonmera",
                              "[OPTION]...",
                              N_("An ear trainer: it plays random notes or two-note chords on an emulated\n"
                                 "AdLib (OPL2) FM synthesiser, and you name them on two on-screen keyboards."),
                              {},
                              {}};
  // All callers share this one object. Options are refilled on every call, so a later JoinOptions
  // shows up at the next one.
  static cli::Program now = p;
  now.options = AllOptions();
  now.epilogue = tail;
  return now;
}

void ChooseLanguage(int argc, const char* const* argv) {
  std::string error;
  // A failure is reported but does not stop the run. The name comes from a string literal, so
  // data() ends in the zero that %s needs.
  if (!i18n::setup(i18n::lang_option(argc, argv), error))
    std::fprintf(stderr, "%s: %s\n", ProgramDescription().name.data(), error.c_str());
}

// Stops at the first problem: the parser's own error, then operands, then options in the order
// given, and the recording path last.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  const cli::Parsed parsed = cli::parse(ProgramDescription(), argc, argv);
  CommandLine c;
  c.action = parsed.action;
  c.error = parsed.error;
  if (parsed.action != cli::Parsed::Action::Run) return c;
  // Changes c in place and returns a copy. Fields filled before the refusal keep their values, so
  // callers must look at action first.
  auto refuse = [&c](std::string error) {
    c.action = cli::Parsed::Action::UsageError;
    c.error = std::move(error);
    return c;
  };
  if (!parsed.operands.empty())
    return refuse(i18n::format(i18n::tr_utf8("extra operand '%s'"), parsed.operands.front().c_str()));
  for (const cli::Given& g : parsed.options) {
    const std::vector<cli::Option>& joined = JoinedOptions();
    // Joined names are tested first, so they never reach the session's branches or count as the
    // first session option.
    if (std::any_of(joined.begin(), joined.end(), [&g](const cli::Option& o) { return o.name == g.name; })) {
      c.joined.push_back(g);
      continue;
    }
    // The language and the note names go with the statistics too.
    const bool any_mode = g.name == "lang" || g.name == "note-names";
    // With --lang en --scale 2 --seed 5 this keeps "--scale": the language is passed over and
    // later options find the field taken.
    if (c.first_session_option.empty() && !any_mode) c.first_session_option = "--" + std::string(g.name);
    if (g.name == "scale") {
      // Both ends are included: 1 and 64 pass, 0 and 65 are refused.
      const auto n = cli::whole_number(g.value, 1, kMaxScale);
      if (!n)
        return refuse(i18n::format(i18n::tr_utf8("invalid scale '%s' (a whole number from 1 to 64)"), g.value.c_str()));
      c.options.scale = int(*n);
    } else if (g.name == "learn") {
      c.learn = true;
    } else if (g.name == "fullscreen") {
      c.options.fullscreen = true;
    } else if (g.name == "record") {
      c.options.record_path = g.value;
    } else if (g.name == "seed") {
      // The upper bound is the largest uint32_t, so the conversion below loses nothing. Seed 0 is
      // a real seed, distinct from no seed.
      const auto n = cli::whole_number(g.value, 0, std::numeric_limits<uint32_t>::max());
      if (!n)
        return refuse(
            i18n::format(i18n::tr_utf8("invalid seed '%s' (a whole number from 0 to 4294967295)"), g.value.c_str()));
      c.seed = uint32_t(*n);
    } else if (g.name == "note-names") {
      // The match is exact, so "Letters" is refused. Without the option the default FromCatalog
      // stays.
      if (g.value == "solfege")
        c.note_names = tonquiz::NoteNames::Solfege;
      else if (g.value == "letters")
        c.note_names = tonquiz::NoteNames::Letters;
      else
        return refuse(i18n::format(i18n::tr_utf8("invalid note names '%s' (solfege or letters)"), g.value.c_str()));
    }
  }
  // Checked after the loop, so that if the option came twice the path judged is the one kept.
  if (!c.options.record_path.empty()) {
    if (const std::string why = SpoilsDataFile(c.options.record_path); !why.empty())
      return refuse(
          i18n::format(i18n::tr_utf8("will not record into '%s': %s"), c.options.record_path.c_str(), why.c_str()));
  }
  return c;
}

std::optional<int> Answer(const CommandLine& c) {
  const cli::Program& p = ProgramDescription();
  switch (c.action) {
    case cli::Parsed::Action::Run: return std::nullopt;
    case cli::Parsed::Action::UsageError: return cli::usage_error(p.name, c.error);
    // Help and version need nothing but the action, so the other fields go over empty.
    default: return cli::answer(p, cli::Parsed{c.action, {}, {}, {}});
  }
}

int Start(const CommandLine& c, StartFunction start, int (*program)()) {
  // Both settings must be in place before start, which runs the program inside its call. An empty
  // seed also clears any fixed one set earlier.
  tonquiz::UseSeed(c.seed);
  tonquiz::UseNoteNames(c.note_names);
  return start(c.options, program);
}

int main(int argc, const char* const* argv, StartFunction start, int (*program)()) {
  ChooseLanguage(argc, argv);
  const CommandLine c = ParseCommandLine(argc, argv);
  // A status here ends the run before start is called, so help and usage errors never begin a
  // session.
  if (const auto status = Answer(c)) return *status;
  return tonmera::Start(c, start, program);
}

}   // namespace tonmera
