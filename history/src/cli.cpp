// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/cli.h"

#include <ctime>
#include <string_view>

#include "history/chart.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"
#include "platform/command_line.h"

namespace history {

namespace {

constexpr platform::cli::Option kOptions[] = {
    {"no-history", "", "do not record the exercises checked"},
    {"history", "FILE",
     "record into, and read statistics from, FILE (default:\n"
     "$XDG_DATA_HOME/tonmera/history.sqlite)"},
    {"stats", "", "print statistics of the history and end, without a window"},
    {"format", "FORMAT", "with --stats: text (default) or csv"},
    {"chart", "FILE", "draw the share right per day into FILE.png or FILE.svg\nand end, without a window"},
};

}   // namespace

std::span<const platform::cli::Option> CommandLineOptions() { return kOptions; }

StatsOptions Options::stats_options() const {
  StatsOptions s;
  s.path = path.empty() ? DefaultPath() : path;
  s.figures = stats;
  s.format = format;
  s.chart = chart;
  return s;
}

bool FromCommandLine(const std::vector<platform::cli::Given>& given, std::string_view first_session_option, Options& o,
                     std::string& error) {
  bool history_given = false;
  for (const platform::cli::Given& g : given) {
    if (g.name == "no-history") {
      o.off = true;
    } else if (g.name == "stats") {
      o.stats = true;
    } else if (g.name == "history") {
      if (g.value.empty()) {
        error = "--history needs a file name";
        return false;
      }
      o.path = g.value;
      history_given = true;
    } else if (g.name == "format") {
      if (g.value != "text" && g.value != "csv") {
        error = "--format needs text or csv";
        return false;
      }
      o.format = g.value == "csv" ? StatsFormat::Csv : StatsFormat::Text;
      o.format_given = true;
    } else if (g.name == "chart") {
      ChartFormat f;
      if (!ChartFormatOf(g.value, f)) {
        error = "--chart needs a file name ending in .png or .svg";
        return false;
      }
      o.chart = g.value;
    }
  }
  if (o.off && (history_given || o.statistics())) {
    error = o.statistics() ? "--no-history leaves no history for the statistics"
                           : "--no-history and --history exclude each other";
    return false;
  }
  if (o.format_given && !o.stats) {
    error = "--format goes with --stats";
    return false;
  }
  if (o.statistics() && !first_session_option.empty()) {
    error = "the statistics open no window: \"" + std::string(first_session_option) + "\" does not go with them";
    return false;
  }
  return true;
}

int run_stats(const StatsOptions& options, std::FILE* out, std::FILE* err) {
  const std::string& path = options.path;
  if (path.empty()) {
    std::fprintf(err, "tonmera: no home folder, so no history to read\n");
    return 1;
  }
  std::vector<Exercise> exercises;
  Store::Opened o = Store::OpenForReading(path);
  if (o.status == Store::Status::Ok) {
    int skipped = 0;
    std::string error;
    if (!o.store->ReadAll(exercises, skipped, error)) {
      std::fprintf(err, "tonmera: history %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
    if (skipped > 0)
      std::fprintf(err, "tonmera: history %s: %d record%s not a whole exercise, left out\n", path.c_str(), skipped,
                   skipped == 1 ? " is" : "s are");
  } else if (o.status != Store::Status::Missing) {
    std::fprintf(err, "tonmera: history %s: %s\n", path.c_str(), o.message.c_str());
    return 1;
  }
  o.store.reset();
  const int64_t now = options.now ? options.now : static_cast<int64_t>(std::time(nullptr));
  int status = 0;
  if (options.figures) {
    const Stats s = Compute(exercises, now);
    const std::string text = options.format == StatsFormat::Csv ? FormatCsv(s) : FormatText(s);
    // Figures that never reached their reader are a failure (a full disk).
    if (platform::cli::print_output("tonmera", text, out, err) != 0) status = 1;
  }
  if (!options.chart.empty()) {
    std::string error;
    if (!DrawChart(exercises, options.chart, error)) {
      std::fprintf(err, "tonmera: %s\n", error.c_str());
      status = 1;
    }
  }
  return status;
}

}   // namespace history
