// SPDX-License-Identifier: GPL-2.0-or-later
// The GNU-style command-line parser every program and tool uses: what it
// takes, what it refuses and how, and the help and version texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "support/command_words.h"

namespace cli = platform::cli;

namespace {

// An empty second field marks an option that takes no value, and a newline in the meaning starts a
// continuation line in the help. The help and version options aren't listed, as the parser
// supplies them itself.
constexpr cli::Option kOptions[] = {
    {"scale", "N", "window scale\nsecond line"},
    {"fullscreen", "", "start in fullscreen"},
    {"record", "FILE.wav", "record the sound"},
};
const cli::Program kProgram{"prog", "[OPTION]... FILE", "A program for the test.", kOptions, "After the options."};

// The trailing fields have defaults, so a row gives only what it expects. For a UsageError just
// the action and the message are compared.
struct ParseCase {
  std::vector<std::string> args;
  cli::Parsed::Action action;
  std::vector<std::string> given = {};   // "name=value" for each option, in order
  std::vector<std::string> operands = {};
  std::string error = {};   // UsageError: the whole message
};
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return testkit::PrintCommand(os, "prog", c.args); }

// words is destroyed on return, while callers go on to read the result, so nothing in a Parsed may
// point into the argument words.
cli::Parsed Parse(const std::vector<std::string>& args) {
  const testkit::CommandWords words("prog", args);
  return cli::parse(kProgram, words.Argc(), words.Argv());
}

using A = cli::Parsed::Action;

TEST(CommandLine, TakesOptionsValuesAndOperandsAndRefusesTheRest) {
  // The whole line is parsed before an action is settled: a bad option after --version is still an
  // error, and what was given along with --help is still returned. Help wins over version in
  // either order, and letters may be joined, each being checked, so -hx fails on x. Names must
  // match in full: --scal is not taken for --scale.
  const ParseCase cases[] = {
      {{}, A::Run},
      {{"--scale", "3"}, A::Run, {"scale=3"}},
      {{"--scale=3"}, A::Run, {"scale=3"}},
      {{"--record=a b.wav", "--fullscreen"}, A::Run, {"record=a b.wav", "fullscreen="}},
      {{"--scale", "1", "--scale", "4"}, A::Run, {"scale=1", "scale=4"}},
      {{"in.bmp", "--fullscreen", "out"}, A::Run, {"fullscreen="}, {"in.bmp", "out"}},
      {{"-"}, A::Run, {}, {"-"}},                                 // "-" is an operand
      {{"--", "--scale", "-x"}, A::Run, {}, {"--scale", "-x"}},   // "--" ends the options
      {{"--record=--scale"}, A::Run, {"record=--scale"}},         // a name like an option, on purpose
      {{"--record", "-"}, A::Run, {"record=-"}},
      {{"--help"}, A::Help},
      {{"-h"}, A::Help},
      {{"-V"}, A::Version},
      {{"--version", "--bogus"}, A::UsageError, {}, {}, "unrecognized option '--bogus'"},
      {{"--scale", "2", "--help", "extra"}, A::Help, {"scale=2"}, {"extra"}},
      {{"-hV"}, A::Help},
      {{"--version", "-h"}, A::Help},
      // A value is never taken from the next option.
      {{"--record", "--fullscreen"},
       A::UsageError,
       {},
       {},
       "option '--record' requires an argument, not the option '--fullscreen'"},
      {{"--scale", "-2"}, A::UsageError, {}, {}, "option '--scale' requires an argument, not the option '-2'"},
      {{"--record"}, A::UsageError, {}, {}, "option '--record' requires an argument"},
      {{"--record="}, A::UsageError, {}, {}, "option '--record' requires a non-empty argument"},
      {{"--record", ""}, A::UsageError, {}, {}, "option '--record' requires a non-empty argument"},
      {{"--fullscreen=yes"}, A::UsageError, {}, {}, "option '--fullscreen' doesn't allow an argument"},
      {{"--help=1"}, A::UsageError, {}, {}, "option '--help' doesn't allow an argument"},
      {{"--scales", "2"}, A::UsageError, {}, {}, "unrecognized option '--scales'"},
      {{"--bogus=1"}, A::UsageError, {}, {}, "unrecognized option '--bogus'"},
      {{"--scal", "2"}, A::UsageError, {}, {}, "unrecognized option '--scal'"},
      {{"-s"}, A::UsageError, {}, {}, "invalid option -- 's'"},
      {{"-hx"}, A::UsageError, {}, {}, "invalid option -- 'x'"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const cli::Parsed p = Parse(c.args);
    EXPECT_EQ(int(p.action), int(c.action)) << p.error;
    EXPECT_EQ(p.error, c.error);
    // After a usage error the options and operands are left unchecked, so callers shouldn't rely
    // on them.
    if (c.action == A::UsageError) continue;
    std::vector<std::string> given;
    // An option without a value appears with nothing after the sign, as "fullscreen=".
    for (const cli::Given& g : p.options) given.push_back(std::string(g.name) + "=" + g.value);
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(p.operands, c.operands);
  }
}

TEST(CommandLine, TheLastValueOfAnOptionCounts) {
  // Mixes both spellings, with another option in between: the later --scale=4 must win over the
  // separate word 1.
  const cli::Parsed p = Parse({"--scale", "1", "--record", "a.wav", "--scale=4"});
  EXPECT_EQ(p.last("scale"), "4");
  EXPECT_EQ(p.last("record"), "a.wav");
  EXPECT_FALSE(p.has("fullscreen"));
  EXPECT_TRUE(Parse({"--fullscreen"}).has("fullscreen"));
}

TEST(CommandLine, WholeNumbersInTheirRangeOnly) {
  // Both limits belong to the range; nullopt means that the text is refused.
  struct NumberCase {
    const char* text;
    int64_t lo, hi;
    std::optional<int64_t> value;
  };
  // The entire text must be the number, so spaces, a plus sign, trailing letters and hexadecimal
  // are refused, though strtoll would accept some of these. The long row of nines overflows 64
  // bits and must be refused, not wrapped or cut to the limit.
  const NumberCase cases[] = {
      {"1", 1, 64, 1},
      {"64", 1, 64, 64},
      {"0", 1, 64, std::nullopt},
      {"65", 1, 64, std::nullopt},
      {"", 1, 64, std::nullopt},
      {"2x", 1, 64, std::nullopt},
      {" 2", 1, 64, std::nullopt},
      {"+2", 1, 64, std::nullopt},
      {"-1", -5, 5, -1},
      {"4294967295", 0, 4294967295, 4294967295},
      {"4294967296", 0, 4294967295, std::nullopt},
      {"99999999999999999999", 0, 10, std::nullopt},
      {"0x10", 0, 100, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(cli::whole_number(c.text, c.lo, c.hi), c.value);
  }
}

TEST(CommandLine, HelpNamesEveryOptionInOneColumnThenTheReportAddress) {
  const std::string help = cli::help_text(kProgram);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(help.rfind("Usage: prog [OPTION]... FILE\nA program for the test.\n\nOptions:\n", 0), 0u) << help;
  // Every meaning starts in the same column, continuation lines too.
  const std::string rows[] = {"      --scale N",         "                 ", "      --fullscreen",
                              "      --record FILE.wav", "  -h, --help",      "  -V, --version"};
  const std::string meanings[] = {"window scale",
                                  "second line",
                                  "start in fullscreen",
                                  "record the sound",
                                  "show this help and exit",
                                  "show the version, copyright and licence, and exit"};
  // The widest label and two spaces: 23 + 2 = column 25.
  const std::size_t column = std::string("      --record FILE.wav  ").size();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(meanings[i]);
    const std::size_t at = help.find(meanings[i]);
    ASSERT_NE(at, std::string::npos) << help;
    // The start of the line holding the meaning. If no newline came before it, npos + 1 would wrap
    // to 0, the start of the text.
    const std::size_t line = help.rfind('\n', at) + 1;
    EXPECT_EQ(at - line, column) << help;
    EXPECT_EQ(help.compare(line, rows[i].size(), rows[i]), 0) << help;
  }
  EXPECT_NE(help.find("\n\nAfter the options.\n"), std::string::npos) << help;
  const std::string tail = "\nReport faults to: " + std::string(cli::report_address()) + "\n";
  // Must come before the substr below: if the help were shorter than the tail, the unsigned
  // subtraction would wrap and substr would throw.
  ASSERT_GE(help.size(), tail.size());
  EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
}

TEST(CommandLine, VersionUsageErrorLine) {
  const std::string v(cli::version());
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << "X.Y.Z: " << v;
  // The program named like the package prints that name once; another, as on the next line, adds
  // the package in brackets before the version.
  EXPECT_EQ(cli::version_text("tonmera").rfind("tonmera " + v + "\nCopyright (C) ", 0), 0u);
  EXPECT_EQ(cli::version_text("tonmera-gallery").rfind("tonmera-gallery (tonmera) " + v + "\n", 0), 0u);
  EXPECT_NE(cli::version_text("tonmera").find("\nLicense GPL-2.0-or-later"), std::string::npos);
  // The message gets the program's name in front and the hint after it, and ends in a newline, so
  // it can be printed as it is.
  EXPECT_EQ(cli::usage_error_line("prog", "extra operand 'x'"),
            "prog: extra operand 'x'. Try 'prog --help' for more information.\n");
}

}   // namespace
