#include "history/cli.h"

#include <ctime>
#include <string_view>

#include "history/chart.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"

namespace history {

StatsOptions Options::stats_options() const {
  StatsOptions s;
  s.path = path.empty() ? DefaultPath() : path;
  s.figures = stats;
  s.format = format;
  s.chart = chart;
  return s;
}

namespace {

// "--name value" or "--name=value" at argv[i]; advances i past what it used.
// matched: the argument is this option; false then means its value is missing.
bool Value(int argc, char** argv, int& i, std::string_view name, std::string& value, bool& matched) {
  const std::string_view arg = argv[i];
  matched = false;
  if (arg == name) {
    matched = true;
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return !value.empty();
  }
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    matched = true;
    value = std::string(arg.substr(name.size() + 1));
    return !value.empty();
  }
  return false;
}

}  // namespace

bool TakeOptions(int argc, char** argv, Options& o, std::vector<char*>& rest, std::string& error) {
  rest.clear();
  if (argc > 0) rest.push_back(argv[0]);
  bool history_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    bool matched = false;
    if (arg == "--no-history") {
      o.off = true;
      continue;
    }
    if (arg == "--stats") {
      o.stats = true;
      continue;
    }
    const bool has_history = Value(argc, argv, i, "--history", value, matched);
    if (matched) {
      if (!has_history) {
        error = "--history needs a file name";
        return false;
      }
      o.path = value;
      history_given = true;
      continue;
    }
    const bool has_format = Value(argc, argv, i, "--format", value, matched);
    if (matched) {
      if (!has_format || (value != "text" && value != "csv")) {
        error = "--format needs text or csv";
        return false;
      }
      o.format = value == "csv" ? StatsFormat::Csv : StatsFormat::Text;
      o.format_given = true;
      continue;
    }
    const bool has_chart = Value(argc, argv, i, "--chart", value, matched);
    if (matched) {
      ChartFormat f;
      if (!has_chart || !ChartFormatOf(value, f)) {
        error = "--chart needs a file name ending in .png or .svg";
        return false;
      }
      o.chart = value;
      continue;
    }
    if (arg == "-h" || arg == "--help") o.help = true;
    rest.push_back(argv[i]);
  }
  rest.push_back(nullptr);
  if (o.off && (history_given || o.statistics())) {
    error = o.statistics() ? "--no-history leaves no history for the statistics"
                           : "--no-history and --history exclude each other";
    return false;
  }
  if (o.format_given && !o.stats) {
    error = "--format goes with --stats";
    return false;
  }
  if (o.statistics() && !o.help && rest.size() > 2) {
    error = "the statistics open no window: \"" + std::string(rest[1]) + "\" does not go with them";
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
  if (options.figures) {
    const Stats s = Compute(exercises, now);
    const std::string text = options.format == StatsFormat::Csv ? FormatCsv(s) : FormatText(s);
    std::fputs(text.c_str(), out);
    std::fflush(out);
  }
  if (!options.chart.empty()) {
    std::string error;
    if (!DrawChart(exercises, options.chart, error)) {
      std::fprintf(err, "tonmera: chart %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace history
