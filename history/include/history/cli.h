// The history's command-line options and the statistics run. The program's
// entry takes these options out of the command line before the rest goes to
// the platform, and runs the statistics instead of a session when asked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace history {

inline constexpr const char* kUsage =
    "[--no-history | --history FILE] [--stats [--format=text|csv]] [--chart FILE.png|.svg]";

enum class StatsFormat { Text, Csv };

struct StatsOptions {
  std::string path;                      // the history file
  bool figures = true;                   // print them (--stats)
  StatsFormat format = StatsFormat::Text;
  std::string chart;                     // --chart FILE; "" = none
  int64_t now = 0;                       // seconds since 1970; 0 = the clock
};

// Prints the figures and/or writes the chart, without a window. 0 done,
// 1 the history could not be read or the chart not written (one line on err).
int run_stats(const StatsOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);

struct Options {
  bool off = false;          // --no-history
  std::string path;          // --history FILE; "" = the default place
  bool stats = false;        // --stats
  bool format_given = false;
  StatsFormat format = StatsFormat::Text;
  std::string chart;         // --chart FILE
  bool help = false;         // -h or --help was seen (and left for the platform)
  // A statistics run (--stats or --chart) instead of a session.
  bool statistics() const { return stats || !chart.empty(); }
  StatsOptions stats_options() const;
};

// Takes the history's options out of argv: the rest, argv[0] first and a
// null pointer last, goes to rest. false with a message for a usage error
// (a missing value, an unknown format or chart ending, --format without
// --stats, --no-history with --history or a statistics run, window options
// with a statistics run).
bool TakeOptions(int argc, char** argv, Options& options, std::vector<char*>& rest, std::string& error);

}  // namespace history
