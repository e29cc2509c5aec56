// SPDX-License-Identifier: GPL-2.0-or-later
// Intervals judged and filed as they sound: До is tuned at the top of the
// range, above Си, so a chord with До is as wide as its pitches are apart,
// not as its key numbers are. Whole runs of the program's entry with a fixed
// seed and a history, answered through the keyboards, then the check window
// and the statistics of the same history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "product.h"
#include "cp866.h"
#include "check_recording.h"
#include "history/cli.h"
#include "history_kit.h"
#include "mouse_1.h"
#include "quiz.h"
#include "support/scripted_run.h"
#include "tonquiz.h"

namespace tq = tonquiz;
using testkit::ScratchFolder;
using testkit::ScriptedRun;
using namespace testkit::main_screen;

namespace {

// The chords of the first interval exercise after one note exercise, with
// --seed 42, as {note, note2}; position 8 is Ми and До, a minor sixth.
const int kChords[8][2] = {{2, 8}, {2, 6}, {1, 11}, {3, 7}, {2, 8}, {1, 11}, {4, 10}, {0, 4}};

constexpr int kNo = 0;   // no key chosen

struct Answer {
  int key1, key2;   // key numbers 1..12 on keyboards 1 and 2, kNo for none
  bool interval;    // the check window says "Интервал угадан"
};

struct IntervalRun {
  const char* name;
  Answer answers[8];
  // The history's interval confusion as its CSV rows "played,answered,times".
  std::vector<std::string> filed;
};
std::ostream& operator<<(std::ostream& os, const IntervalRun& r) {
  os << r.name << ":";
  for (const Answer& a : r.answers) os << " " << a.key1 << "/" << a.key2;
  return os;
}

const IntervalRun kRuns[] = {
    {"every chord named by its notes",
     {{3, 9, true},
      {3, 7, true},
      {2, 12, true},
      {4, 8, true},
      {3, 9, true},
      {2, 12, true},
      {5, 11, true},
      {1, 5, true}},
     {"4,4,2", "6,6,3", "8,8,1", "10,10,2"}},
    {"named by their sizes, with and without До",
     {{4, 10, true},    // one key higher
      {4, 8, true},     // one key higher
      {1, 11, false},   // До and Ля#: ten keys apart, two semitones
      {1, 9, true},     // До down to Соль#, four semitones
      {9, 3, false},    // the keyboards exchanged
      {2, kNo, false},
      {kNo, kNo, false},
      {3, 11, true}},   // Ре and Ля#: eight semitones, as Ми and До
     {"4,4,2", "6,6,1", "6,other,2", "8,8,1", "10,2,1", "10,other,1"}},
    {"До taken as the lowest note",
     {{1, 7, true},    // До and Фа#: six keys apart and, by chance, six semitones
      {1, 5, false},   // До and Ми: four keys apart, eight semitones
      {kNo, kNo, false},
      {kNo, kNo, false},
      {kNo, kNo, false},
      {kNo, kNo, false},
      {kNo, kNo, false},
      {2, 6, false}},   // До# and Фа: four keys apart, as До and Ми are, and four semitones
     {"4,8,1", "4,other,1", "6,6,1", "6,other,2", "8,4,1", "10,other,2"}},
};

// The program's entry as the desktop program runs it (programs/tonmera/main.cpp),
// on the headless machine; the session's phases are the global below.
ScriptedRun* g_session = nullptr;
std::string g_stats;   // what the last statistics run printed
int RunEntry(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"tonmera"};
  argv.insert(argv.end(), args.begin(), args.end());
  const tonmera::CommandLine c = tonmera::product::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (const auto status = tonmera::Answer(c)) return *status;
  history::Options options;
  std::string error;
  if (!history::FromCommandLine(c.joined, c.first_session_option, options, error)) {
    ADD_FAILURE() << error;
    return 2;
  }
  if (options.Statistics()) {
    std::FILE* out = std::tmpfile();
    if (!out) {
      ADD_FAILURE() << "no scratch file for the statistics";
      return 1;
    }
    const int status = history::RunStats(options.ForStats(), out, stderr);
    std::rewind(out);
    std::string all;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, out)) > 0;) all.append(b, n);
    std::fclose(out);
    g_stats = all;
    return status;
  }
  const history::CheckRecording recording(options);
  return tonmera::Start(
      c, [](const platform::Options&, int (*)()) { return g_session->Run(); }, TonmeraMain);
}

bool CheckWindowOpen() { return M != nullptr && M->mouse_state == 0; }

TEST(Intervals, AreJudgedAndFiledByTheDistanceOfTheirPitches) {
  // Masks first: they need a scratch machine.
  const auto right = testkit::TextMaskOf(cp866::from_utf8("} Интервал угадан").c_str());
  const auto wrong = testkit::TextMaskOf(cp866::from_utf8("} Интервал не угадан").c_str());
  // [position][keyboard][right]
  std::vector<testkit::TextMask> note_lines;
  for (int i = 1; i <= 8; ++i)
    for (const char* keyboard : {"(1)", "(2)"})
      for (const char* verdict : {"неправильно", "правильно"})
        note_lines.push_back(testkit::TextMaskOf(
            cp866::from_utf8((std::to_string(i) + keyboard + "-я нота угадана " + verdict).c_str()).c_str()));
  for (const IntervalRun& run : kRuns) {
    SCOPED_TRACE(run);
    ScratchFolder dir;
    const std::string path = dir / "history.sqlite";
    ScriptedRun s;
    s.Then(testkit::PastTitle).Then([] { ClickOn(kPlay); }).Then([] { ClickOn(kPlay2); });
    s.Then(
        [&run] {
          for (int i = 0; i < 8; ++i) {
            if (run.answers[i].key1 != kNo) ClickOn(Key(1, run.answers[i].key1));
            if (run.answers[i].key2 != kNo) ClickOn(Key(2, run.answers[i].key2));
            ClickOn(kRight);
          }
        },
        [] {
          for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(tq::note[i], kChords[i][0]) << "position " << i + 1;
            EXPECT_EQ(tq::note2[i], kChords[i][1]) << "position " << i + 1;
          }
        });
    s.Then([] { ClickOn(kCheck); },
           [&] {
             const testkit::Screen f = testkit::ScreenNow();
             for (int i = 0; i < 8; ++i) {
               SCOPED_TRACE(i + 1);
               const Answer& a = run.answers[i];
               // The note verdicts stay those of the keys: black when right, red when wrong.
               const bool first = a.key1 == kChords[i][0] + 1, second = a.key2 == kChords[i][1] + 1;
               EXPECT_EQ(testkit::TextMismatch(f, 10, 30 + 20 * i, note_lines[4 * i + first], first ? 0 : 4, 7, 15),
                         "");
               EXPECT_EQ(testkit::TextMismatch(f, 10, 40 + 20 * i, note_lines[4 * i + 2 + second], second ? 0 : 4, 7),
                         "");
               EXPECT_EQ(testkit::TextMismatch(f, 270, 36 + 20 * i, a.interval ? right : wrong, a.interval ? 0 : 4, 7),
                         "");
             }
           },
           CheckWindowOpen);
    s.Then([] { testkit::Type(" "); });
    g_session = &s;
    EXPECT_EQ(RunEntry({"--seed", "42", "--history", path.c_str()}), 0);
    EXPECT_EQ(s.PhasesDone(), 6u);
    g_session = nullptr;

    ASSERT_EQ(RunEntry({"--stats", "--format=csv", "--history", path.c_str()}), 0);
    std::vector<std::string> filed;
    for (const std::string& line : historytest::Lines(g_stats)) {
      const std::string prefix = "confusion,intervals,";
      if (line.rfind(prefix, 0) != 0) continue;
      // "confusion,intervals,PLAYED,ANSWERED,,TIMES,,"
      std::string rest = line.substr(prefix.size());
      rest.erase(rest.size() - 2);
      rest.replace(rest.find(",,"), 2, ",");
      filed.push_back(rest);
    }
    std::sort(filed.begin(), filed.end());
    std::vector<std::string> want = run.filed;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(filed, want) << g_stats;
  }
}

}   // namespace
