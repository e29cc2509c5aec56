// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/cli.h"

#include <ctime>
#include <string_view>

#include "history/chart.h"
#include "history/learning.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"
#include "platform/command_line.h"
#include "platform/i18n.h"

namespace history {

namespace {

// Turns the history options into an Options record and runs the statistics that need no window.
// FromCommandLine first collects the values and then checks which of them go together. ForStats
// passes the settings on to RunStats, which reads the store into memory, prints the figures, draws
// the chart and returns 0, or 1 when something failed.
constexpr platform::cli::Option kOptions[] = {
    {"no-history", "", N_("do not record the exercises checked")},
    {"history", "FILE",
     N_("record into, and read statistics from, FILE (default:\n"
        "$XDG_DATA_HOME/tonmera/history.sqlite)")},
    {"stats", "", N_("print statistics of the history and end, without a window")},
    {"format", "FORMAT", N_("with --stats: text (default) or csv")},
    {"chart", "FILE", N_("draw the share right per day into FILE.png or FILE.svg\nand end, without a window")},
};

}   // namespace

// The span views an array that lives as long as the program, so callers may keep it.
std::span<const platform::cli::Option> CommandLineOptions() { return kOptions; }

StatsOptions Options::ForStats() const {
  StatsOptions s;
  // The default path can be empty too; RunStats reports that as a missing home folder.
  s.path = path.empty() ? DefaultPath() : path;
  s.figures = stats;
  s.format = format;
  s.chart = chart;
  return s;
}

// Names not known here are passed over. A repeated option takes its last value, so csv followed by
// text gives text. On false, o may already be partly filled.
bool FromCommandLine(const std::vector<platform::cli::Given>& given, std::string_view first_session_option, Options& o,
                     std::string& error) {
  // Conflicts are judged after the loop, so the order of the options does not matter.
  bool history_given = false;
  for (const platform::cli::Given& g : given) {
    if (g.name == "no-history") {
      o.off = true;
    } else if (g.name == "stats") {
      o.stats = true;
    } else if (g.name == "history") {
      // An empty path would otherwise be taken by ForStats as the default file.
      if (g.value.empty()) {
        error = i18n::tr_utf8("--history needs a file name");
        return false;
      }
      o.path = g.value;
      history_given = true;
    } else if (g.name == "format") {
      if (g.value != "text" && g.value != "csv") {
        error = i18n::tr_utf8("--format needs text or csv");
        return false;
      }
      o.format = g.value == "csv" ? StatsFormat::Csv : StatsFormat::Text;
      o.format_given = true;
    } else if (g.name == "chart") {
      ChartFormat f;
      // Only the ending is tested and f is dropped; DrawChart works the format out again from the
      // path.
      if (!ChartFormatOf(g.value, f)) {
        error = i18n::tr_utf8("--chart needs a file name ending in .png or .svg");
        return false;
      }
      o.chart = g.value;
    }
  }
  // When --history and the statistics both clash with --no-history, the message about the
  // statistics is given.
  if (o.off && (history_given || o.Statistics())) {
    error = o.Statistics() ? i18n::tr_utf8("--no-history leaves no history for the statistics")
                           : i18n::tr_utf8("--no-history and --history exclude each other");
    return false;
  }
  // --chart alone does not allow --format, as the format concerns only the printed figures.
  if (o.format_given && !o.stats) {
    error = i18n::tr_utf8("--format goes with --stats");
    return false;
  }
  if (o.Statistics() && !first_session_option.empty()) {
    error = i18n::format(i18n::tr_utf8("the statistics open no window: \"%s\" does not go with them"),
                         std::string(first_session_option).c_str());
    return false;
  }
  return true;
}

int RunStats(const StatsOptions& options, std::FILE* out, std::FILE* err) {
  const std::string& path = options.path;
  if (path.empty()) {
    std::fputs(i18n::tr_utf8("tonmera: no home folder, so no history to read\n"), err);
    return 1;
  }
  std::vector<Exercise> exercises;
  Store::Opened o = Store::OpenForReading(path);
  if (o.status == Store::Status::Ok) {
    int skipped = 0;
    std::string error;
    if (!o.store->ReadAll(exercises, skipped, error)) {
      std::fprintf(err, i18n::tr_utf8("tonmera: history %s: %s\n"), path.c_str(), error.c_str());
      return 1;
    }
    // Left-out records are only a warning: the remaining ones are used and the status stays 0.
    if (skipped > 0)
      std::fprintf(err,
                   skipped == 1 ? i18n::tr_utf8("tonmera: history %s: %d record is not a whole exercise, left out\n")
                                : i18n::tr_utf8("tonmera: history %s: %d records are not a whole exercise, left out\n"),
                   path.c_str(), skipped);
  } else if (o.status != Store::Status::Missing) {
    // A missing file does not come here: it counts as an empty history, so the figures and the
    // chart are still made, from no exercises.
    std::fprintf(err, i18n::tr_utf8("tonmera: history %s: %s\n"), path.c_str(), o.message.c_str());
    return 1;
  }
  // The exercises are in memory, so the store is closed before any output, and a private copy it
  // may have read goes with it.
  o.store.reset();
  // A now of 0 means the current time; any other value fixes the moment the periods are counted
  // back from.
  const int64_t now = options.now ? options.now : static_cast<int64_t>(std::time(nullptr));
  int status = 0;
  if (options.figures) {
    const Stats s = Compute(exercises, now);
    std::string text = options.format == StatsFormat::Csv ? FormatCsv(s) : FormatText(s);
    // Without exercises there are no weights to show. The CSV rows continue the table directly,
    // while the text gets a blank line between.
    if (!exercises.empty()) {
      const learn::Weights w = learn::WeightsFrom(AnswersOfLastDays(exercises, now, kLearningDays));
      text += options.format == StatsFormat::Csv ? FormatWeightsCsv(w) : "\n" + FormatWeightsText(w);
    }
    // Figures that never reached their reader are a failure (a full disk).
    if (platform::cli::print_output("tonmera", text, out, err) != 0) status = 1;
  }
  // Tried even when printing failed; either failure makes the status 1.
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
