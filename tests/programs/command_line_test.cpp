// SPDX-License-Identifier: GPL-2.0-or-later
// The history's options on the product's command line: joined to the ear
// trainer's and checked by the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/cli.h"
#include "product.h"

namespace {

// Checks the path an option takes from the command line to the history's settings. ReadLine puts
// the program name in front, has the product parse the line and, if the program is to run, lets
// the history read its options out of the joined result. An error can come from either stage and
// ends up in the same string. The table holds accepted and refused lines, and a last check follows
// one accepted line on to the options for the statistics.
struct OptionCase {
  std::vector<const char*> args;   // after the program name
  bool ok;
  bool statistics;
  std::string error_has;   // in the usage error, from the command line or the history
};

// The program's command line as its entry reads it: the line, then the
// history's options from it.
bool ReadLine(const std::vector<const char*>& args, history::Options& o, std::string& error) {
  std::vector<const char*> argv = {"tonmera"};
  argv.insert(argv.end(), args.begin(), args.end());
  const tonmera::CommandLine c = tonmera::product::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (c.action != platform::cli::Parsed::Action::Run) {
    error = c.error;
    return false;
  }
  // The first option that belongs to a session goes along so that the history can refuse it beside
  // the statistics, naming it as in the "--scale" row.
  return history::FromCommandLine(c.joined, c.first_session_option, o, error);
}

TEST(Options, TheHistorysOptionsFromTheProgramsCommandLine) {
  // A file name ending counts in either case, as "c.PNG" is accepted, and --chart asks for
  // statistics even without --stats. An option is not taken as the value of the one before it, so
  // "--history --stats" lacks its argument.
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
      // The expected text need just occur in the message, so the wording around it may change.
      EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
      // A refused line ends here, so the statistics value of its row is not compared.
      continue;
    }
    EXPECT_EQ(o.Statistics(), c.statistics);
  }
  history::Options o;
  std::string error;
  ASSERT_TRUE(ReadLine({"--history", "/x/h.sqlite", "--chart", "c.png"}, o, error)) << error;
  const history::StatsOptions s = o.ForStats();
  EXPECT_EQ(s.path, "/x/h.sqlite");
  EXPECT_EQ(s.chart, "c.png");
  EXPECT_FALSE(s.figures) << "--chart alone draws only the chart";
}

}   // namespace
