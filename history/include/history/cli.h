// SPDX-License-Identifier: GPL-2.0-or-later
// The history's command-line options and the statistics run. The product's
// entry joins these options to the program's command line, which hands them
// over as given; the entry runs the statistics instead of a session when asked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace history {

enum class StatsFormat { Text, Csv };

struct StatsOptions {
  std::string path;      // the history file
  bool figures = true;   // print them (--stats)
  StatsFormat format = StatsFormat::Text;
  std::string chart;   // --chart FILE; "" = none
  int64_t now = 0;     // seconds since 1970; 0 = the clock
};

// Prints the figures and/or writes the chart, without a window. 0 done,
// 1 the history could not be read or the chart not written (one line on err).
int RunStats(const StatsOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);

struct Options {
  bool off = false;     // --no-history
  std::string path;     // --history FILE; "" = the default place
  bool stats = false;   // --stats
  bool format_given = false;
  StatsFormat format = StatsFormat::Text;
  std::string chart;   // --chart FILE
  // A statistics run (--stats or --chart) instead of a session.
  bool Statistics() const { return stats || !chart.empty(); }
  StatsOptions ForStats() const;
};

// The history's options, with their help: --no-history, --history FILE,
// --stats, --format FORMAT, --chart FILE.
std::span<const platform::cli::Option> CommandLineOptions();

// Reads the history's options from the program's command line, in the order
// given; first_session_option is the first option of the session itself
// ("" when none). false with a message for a usage error: an empty file
// name, an unknown format or chart ending, --format without --stats,
// --no-history with --history or a statistics run, a session option with a
// statistics run.
bool FromCommandLine(const std::vector<platform::cli::Given>& given, std::string_view first_session_option,
                     Options& options, std::string& error);

}   // namespace history
