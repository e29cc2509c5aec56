// SPDX-License-Identifier: GPL-2.0-or-later
// The history's options, the chart files, and the program itself run for
// its statistics without a display.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "history/chart.h"
#include "command_line.h"
#include "history/cli.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history_kit.h"

using testkit::ScratchFolder;

namespace {

// For a line that must fail, only ok and error_has are compared. The loop moves on before it
// reaches statistics, so that field has no effect in those rows.
struct OptionCase {
  std::vector<const char*> args;   // after the program name
  bool ok;
  bool statistics;
  std::string error_has;   // in the usage error, from the command line or the history
};

// The program's command line as its entry reads it: the line, then the
// history's options from it.
bool ReadLine(const std::vector<const char*>& args, history::Options& o, std::string& error) {
  // The parser expects a program name in front, as main receives it, so the case's arguments start
  // at index 1.
  std::vector<const char*> argv = {"tonmera"};
  argv.insert(argv.end(), args.begin(), args.end());
  const tonmera::CommandLine c = tonmera::parse_command_line(static_cast<int>(argv.size()), argv.data());
  // Errors come from two stages. A line that the general parser rejects stops here with its
  // message, and one that it accepts can still be refused by the history's own rules below. Any
  // action other than Run, such as help, also gives false.
  if (c.action != platform::cli::Parsed::Action::Run) {
    error = c.error;
    return false;
  }
  return history::FromCommandLine(c.history, c.first_session_option, o, error);
}

TEST(Options, TheHistorysOptionsFromTheProgramsCommandLine) {
  // The rows pair both spellings of a value, with a space and with an equals sign. They also fix
  // some edges: the chart's ending is matched without regard to case, an option name is not taken
  // as the missing value of --history, and an empty value is refused apart from a missing one.
  const OptionCase cases[] = {
      {{}, true, false, ""},
      {{"--scale", "2", "--no-history"}, true, false, ""},
      {{"--history", "/x/h.sqlite", "--record", "a.wav"}, true, false, ""},
      {{"--history=/x/h.sqlite"}, true, false, ""},
      {{"--stats"}, true, true, ""},
      {{"--stats", "--format=csv", "--history", "h"}, true, true, ""},
      {{"--stats", "--format", "text"}, true, true, ""},
      {{"--chart", "c.PNG"}, true, true, ""},
      {{"--stats", "--chart=c.svg"}, true, true, ""},
      {{"--history"}, false, false, "'--history' requires an argument"},
      {{"--history", "--stats"}, false, false, "'--history' requires an argument"},
      {{"--history="}, false, false, "'--history' requires a non-empty argument"},
      {{"--stats", "--format=xml"}, false, true, "--format needs text or csv"},
      {{"--format=csv"}, false, false, "--format goes with --stats"},
      {{"--stats", "--chart", "c.jpg"}, false, true, "--chart needs a file name ending in .png or .svg"},
      {{"--stats", "--chart"}, false, true, "'--chart' requires an argument"},
      {{"--no-history", "--history", "h"}, false, false, "exclude each other"},
      {{"--no-history", "--stats"}, false, true, "no history for the statistics"},
      {{"--stats", "--scale", "2"}, false, true, "\"--scale\" does not go with them"},
  };
  for (const OptionCase& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    history::Options o;
    std::string error;
    EXPECT_EQ(ReadLine(c.args, o, error), c.ok) << error;
    if (!c.ok) {
      // Looks for a fragment of the message, so its other wording may change without breaking the
      // row.
      EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(o.statistics(), c.statistics);
  }
  history::Options o;
  std::string error;
  ASSERT_TRUE(ReadLine({"--history", "/x/h.sqlite", "--chart", "c.png"}, o, error)) << error;
  const history::StatsOptions s = o.stats_options();
  EXPECT_EQ(s.path, "/x/h.sqlite");
  EXPECT_EQ(s.chart, "c.png");
  EXPECT_FALSE(s.figures) << "--chart alone draws only the chart";
}

// ---- the chart -------------------------------------------------------------

constexpr int64_t kNow = 1'750'000'000;

// The exercises are not in time order: the interval one comes last but falls a day before the
// third. The notes cover a fully right exercise, a half right one and one without an answer, on
// two days with an empty day for notes between them.
std::vector<history::Exercise> ThreeDays() {
  return {historytest::Notes(kNow - 2 * 86400, 400, {0, 1}, {0, 1}),
          historytest::Notes(kNow - 2 * 86400, 400, {0, 1}, {0, 3}),
          historytest::Notes(kNow, 400, {4}, {history::kNone}),
          historytest::Intervals(kNow - 86400, 400, {{0, 4, 0, 4}})};
}

// Pixels of the chart in the bar colours of notes and of intervals.
std::pair<int, int> BarPixels(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(s), history::kChartWidth);
  EXPECT_EQ(cairo_image_surface_get_height(s), history::kChartHeight);
  int notes = 0, intervals = 0;
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Rows are stride bytes apart, which may be more than 4 bytes times the width, so the row
  // address must be built from it.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; data && y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      // Each pixel is a native 32-bit word with the colour in the low 24 bits. The top byte is
      // masked off because it is not part of the colour constants.
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF;
      // Only exact matches count, so pixels blended at a bar's edge fall out. This is one reason
      // to compare bar areas with a tolerance.
      notes += p == history::kChartBar[0];
      intervals += p == history::kChartBar[1];
    }
  cairo_surface_destroy(s);
  return {notes, intervals};
}

TEST(Chart, BarsForTheDaysWithExercisesOfEachKind) {
  ScratchFolder dir;
  std::string error;
  ASSERT_TRUE(history::DrawChart(ThreeDays(), dir / "c.png", error)) << error;
  const auto [notes, intervals] = BarPixels(dir / "c.png");
  EXPECT_GT(notes, 0);
  EXPECT_GT(intervals, 0);
  // Three note exercises on two days against one interval exercise: three
  // times the bar area.
  EXPECT_NEAR(static_cast<double>(notes) / intervals, 3.0, 0.3);

  // No exercises is not an error: a chart of the full size is still written, and BarPixels checks
  // that size as well as the missing bars.
  ASSERT_TRUE(history::DrawChart({}, dir / "empty.png", error)) << error;
  EXPECT_EQ(BarPixels(dir / "empty.png"), std::make_pair(0, 0));

  // The file name's ending selects the format. Finding the closing tag shows that the document was
  // written to its end.
  ASSERT_TRUE(history::DrawChart(ThreeDays(), dir / "c.svg", error)) << error;
  const std::string svg = testkit::read_file(dir / "c.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(Chart, AChartThatCannotBeWrittenSaysSoAndLeavesNothingBehind) {
  ScratchFolder dir;
  std::string error;
  EXPECT_FALSE(history::DrawChart(ThreeDays(), dir / "missing/c.png", error));
  EXPECT_NE(error.find("missing/c.png"), std::string::npos) << error;
  EXPECT_FALSE(history::DrawChart(ThreeDays(), dir / "c.gif", error));
  // Holds for both failures above, the missing folder and the unsupported ending: neither may
  // leave a partial file in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// ---- the program -------------------------------------------------------------

struct Outcome {
  // The exit code, or -1 when the program was ended by a signal or could not be started.
  int code;
  std::string out, err;
};

// The program with these arguments, with no display to open a window on and
// its data home in the scratch folder.
Outcome Tonmera(const ScratchFolder& dir, const std::string& args) {
  const std::string out = dir / "out.txt", err = dir / "err.txt";
  // Unsetting both display variables while forcing the x11 driver makes opening a window fail
  // instead of falling back to another driver. The data home keeps the default history out of the
  // user's own folder. The arguments go through the shell unquoted, so the paths in them must hold
  // no spaces or shell characters.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 XDG_DATA_HOME=" + (dir / "data") +
                              " " TONMERA_BINARY " " + args + " >" + out + " 2>" + err + " </dev/null";
  const int status = std::system(command.c_str());
  // Both files are read before returning, because the next call in the same folder writes over
  // them.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testkit::read_file(out), testkit::read_file(err)};
}

TEST(Program, StatisticsAndChartWithoutAWindow) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  {
    // The inner scope ends the recorder before the program is started on the same file.
    history::Recorder r(path, false, nullptr);
    for (const auto& e : ThreeDays()) ASSERT_TRUE(r.Record(e));
  }
  const Outcome text = Tonmera(dir, "--stats --history " + path);
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // Searching backwards from position 0 can match only at the start, so this tests what the output
  // begins with.
  EXPECT_EQ(text.out.rfind("Tonmera history: 4 exercises checked\n", 0), 0u) << text.out;
  const Outcome csv = Tonmera(dir, "--stats --format=csv --history=" + path + " --chart " + (dir / "c.png"));
  EXPECT_EQ(csv.code, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("section,kind,key,answered,exercises,positions,right,share\n", 0), 0u) << csv.out;
  // The eight bytes are the PNG signature, which shows that the chart was written in the same run
  // as the table.
  EXPECT_EQ(testkit::read_file(dir / "c.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  // None yet: said plainly, and not an error.
  const Outcome none = Tonmera(dir, "--stats --history " + (dir / "none.sqlite"));
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "No exercises recorded yet.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.sqlite")) << "reading makes no file";
  // A file that is not a history: one line, code 1, the file as it was.
  testkit::write_file(dir / "notes.txt", std::string(600, 'n'));
  const Outcome bad = Tonmera(dir, "--stats --history " + (dir / "notes.txt"));
  // Code 1 is for a history that cannot be read. The usage errors below give 2, so a caller can
  // tell them apart.
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(historytest::Lines(bad.err).size(), 1u) << bad.err;
  EXPECT_EQ(testkit::read_file(dir / "notes.txt"), std::string(600, 'n'));
  // Usage errors.
  for (const char* args : {"--stats --format=xml", "--no-history --stats", "--chart c.bmp", "--history"}) {
    SCOPED_TRACE(args);
    const Outcome r = Tonmera(dir, args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Try 'tonmera --help'"), std::string::npos) << r.err;
  }
}

TEST(Program, TheHelpNamesTheHistoryOptions) {
  ScratchFolder dir;
  const Outcome r = Tonmera(dir, "--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("--no-history"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--stats"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "no history made before an exercise is checked";
  // Without --history the program looks under the data home, which is still missing here. Reading
  // must neither fail nor create the folder.
  const Outcome stats = Tonmera(dir, "--stats");
  EXPECT_EQ(stats.out, "No exercises recorded yet.\n") << "the default place is read";
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

}   // namespace
