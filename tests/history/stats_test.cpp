// SPDX-License-Identifier: GPL-2.0-or-later
// The figures of a history: a small known history line by line, the CSV
// table, and odd histories (empty, one record, counts 1 and 18).
#include <gtest/gtest.h>

#include <algorithm>

#include "history/stats.h"
#include "history_kit.h"
#include "platform/i18n.h"
#include "platform/note_names.h"

using history::Exercise;
using history::kNone;
using historytest::Intervals;
using historytest::Notes;

namespace {

// Computes figures from histories built in memory and checks them as text, as CSV and as raw
// numbers. Nearly all of it follows one path: exercises go into Compute, and the resulting Stats
// goes into FormatText or FormatCsv. The known history pins exact lines, the odd ones pin rules
// that hold whatever the input, such as line width and sums that agree. The last test changes the
// catalog and the note names, which are shared by the process, and has to put both back.
constexpr int64_t kNow = 1'750'000'000;
constexpr int64_t kDay = 86'400;

// Two note exercises this week, one 20 days ago, one long ago; two interval
// exercises, one this week. Every figure below is counted from these by hand.
std::vector<Exercise> KnownHistory() {
  // All time, the notes have 1 + 1 + 1 + 0 = 3 right of 8 positions, 37.5%; within 7 days 2 of 5,
  // 40.0%. The intervals have 2 of 4 sizes right, and of their 8 single notes 0 + 1 + 1 + 2 = 4,
  // so both come to 50.0%.
  return {
      // 3 positions, 1 right: До right, Ми named Фа, Соль unanswered.
      Notes(kNow - 1 * kDay, 400, {0, 4, 7}, {0, 5, kNone}),
      // 2 positions, 1 right: Ре right, Ми named Фа again.
      Notes(kNow - 2 * kDay, 400, {2, 4}, {2, 5}),
      // 1 position, right.
      Notes(kNow - 20 * kDay, 250, {9}, {9}),
      // 2 positions, none right: Си named Ля twice.
      Notes(kNow - 100 * kDay, 250, {11, 11}, {9, 9}),
      // Intervals: size 4 right in shifted notes; size 7 named 5; one unanswered second note.
      Intervals(kNow - 3 * kDay, 400, {{1, 5, 2, 6}, {2, 9, 2, 7}, {5, 11, 5, kNone}}),
      // Size 3, right and both notes right.
      Intervals(kNow - 40 * kDay, 400, {{4, 7, 4, 7}}),
  };
}

// Compares whole lines, so the padding between columns counts as well; the position of the line
// does not.
bool HasLine(const std::vector<std::string>& lines, const std::string& want) {
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

TEST(Stats, TheFiguresOfAKnownHistory) {
  const std::string text = history::FormatText(history::Compute(KnownHistory(), kNow));
  const std::vector<std::string> lines = historytest::Lines(text);
  // clang-format off
  const char* const expected[] = {
    "Tonmera history: 6 exercises checked",
    "Notes                       last 7 days   last 30 days       all time",
    "  exercises                           2              3              4",
    "  positions                           5              6              8",
    "  right                           40.0%          50.0%          37.5%",
    "Intervals                   last 7 days   last 30 days       all time",
    "  exercises                           1              1              2",
    "  positions                           3              3              4",
    "  interval right                  33.3%          33.3%          50.0%",
    "  single notes right                                            50.0%",
    "Share right per note count",
    "  count       notes: exercises   right    intervals: exercises   right",
    "       1                     1  100.0%                       1  100.0%",
    "       2                     2   25.0%                       0       -",
    "       3                     1   33.3%                       1   33.3%",
    "Share right per note length",
    "     250                     2   33.3%                       0       -",
    "     400                     2   40.0%                       2   50.0%",
    "Notes: played (rows) and answered (columns)",
    "  Ми       .    .    .    .    .    2    .    .    .    .    .    .     .",
    "  Сол      .    .    .    .    .    .    .    .    .    .    .    .     1",
    "  Си       .    .    .    .    .    .    .    .    .    2    .    .     .",
    "  played Ми, answered Фа                         2 times",
    "  played Си, answered Ля                         2 times",
    "  played Соль, answered none                     1 time",
    "Intervals in semitones: played (rows) and answered (columns)",
    "  7        .    .    .    .    .    1    .    .    .    .    .    .     .",
    "  6        .    .    .    .    .    .    .    .    .    .    .    .     1",
    "  played 6, answered other                       1 time",
    "  played 7, answered 5                           1 time",
  };
  // clang-format on
  for (const char* want : expected) EXPECT_TRUE(HasLine(lines, want)) << "no line \"" << want << "\" in\n" << text;
  // The pairs most often confused come first.
  const auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
  // A missing line would get the index past the end, but the list above has already asked for both
  // of these.
  EXPECT_LT(at("  played Си, answered Ля                         2 times"),
            at("  played Соль, answered none                     1 time"));
}

TEST(Stats, TheSameHistoryAsCsv) {
  const std::string csv = history::FormatCsv(history::Compute(KnownHistory(), kNow));
  const std::vector<std::string> lines = historytest::Lines(csv);
  ASSERT_FALSE(lines.empty());
  // Eight columns, hence the seven commas counted in every line below.
  EXPECT_EQ(lines[0], "section,kind,key,answered,exercises,positions,right,share");
  // Shares are fractions with four decimals: 3 right of 8 gives 0.3750. Confusion lines put their
  // count under positions and leave exercises, right and share empty, but keep the commas.
  const char* const expected[] = {
      "period,notes,last 7 days,,2,5,2,0.4000",
      "period,notes,all time,,4,8,3,0.3750",
      "period,intervals,last 30 days,,1,3,1,0.3333",
      "single notes,intervals,all time,,2,8,4,0.5000",
      "count,notes,2,,2,4,1,0.2500",
      "length,intervals,400,,2,4,2,0.5000",
      "confusion,notes,Ми,Фа,,2,,",
      "confusion,notes,Соль,none,,1,,",
      "confusion,intervals,7,5,,1,,",
      "confusion,intervals,6,other,,1,,",
  };
  for (const char* want : expected) EXPECT_TRUE(HasLine(lines, want)) << "no line \"" << want << "\" in\n" << csv;
  for (const std::string& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), ','), 7) << l;
}

// Every answer equals what was played, so right and positions agree. The count always matches the
// number of positions, which a record needs in order to be counted.
Exercise AllRight(int64_t at, int count, bool intervals) {
  Exercise e;
  e.checked_at = at;
  e.kind = intervals ? history::Kind::Intervals : history::Kind::Notes;
  e.count = count;
  e.length_ms = 400;
  for (int i = 0; i < count; ++i) {
    // Stays within 0 to 10, so that the second note of an interval, n + 1, is at most 11, the
    // highest note. With 18 positions the notes start again from 0 at the twelfth.
    const auto n = static_cast<int8_t>(i % 11);
    // The casts are needed because n + 1 is an int, which braces would refuse to narrow to int8_t.
    e.positions.push_back(intervals ? history::Position{n, static_cast<int8_t>(n + 1), n, static_cast<int8_t>(n + 1)}
                                    : history::Position{n, kNone, n, kNone});
  }
  return e;
}

// The expected totals: exercises covers both kinds together, the position counts are separate for
// notes and intervals.
struct OddHistory {
  const char* name;
  std::vector<Exercise> history;
  int64_t exercises;
  int64_t note_positions, interval_positions;   // all time
};

TEST(Stats, OddHistoriesFitEightyColumnsAndAddUp) {
  // The round brackets make 18 copies of one value; braces would make a list of two numbers.
  Exercise unanswered = Notes(kNow, 1, std::vector<int>(18, 11), std::vector<int>(18, kNone));
  Exercise future = AllRight(kNow + 10 * kDay, 5, false);
  Exercise long_ago = AllRight(0, 1, true);
  Exercise huge_length = AllRight(kNow, 2, false);
  // Ten digits, still within a 32-bit int, to strain the column of note lengths.
  huge_length.length_ms = 2'000'000'000;
  Exercise bad = AllRight(kNow, 3, false);
  bad.count = 4;   // not matching its positions: not counted
  // 20,000 exercises of 18 positions make 360,000, which tests the width of the number columns.
  std::vector<Exercise> many(20'000, AllRight(kNow - kDay, 18, false));
  const OddHistory cases[] = {
      {"empty", {}, 0, 0, 0},
      {"one record", {AllRight(kNow, 8, false)}, 1, 8, 0},
      {"count 1", {AllRight(kNow, 1, false), AllRight(kNow, 1, true)}, 2, 1, 1},
      {"count 18", {AllRight(kNow, 18, false), AllRight(kNow, 18, true)}, 2, 18, 18},
      {"18 unanswered, 1 ms", {unanswered}, 1, 18, 0},
      {"in the future and at 1970", {future, long_ago}, 2, 5, 1},
      {"a huge length", {huge_length}, 1, 2, 0},
      {"a record that does not add up", {bad}, 0, 0, 0},
      {"twenty thousand of 18", many, 20'000, 360'000, 0},
  };
  for (const OddHistory& c : cases) {
    SCOPED_TRACE(c.name);
    const history::Stats s = history::Compute(c.history, kNow);
    EXPECT_EQ(s.exercises, c.exercises);
    EXPECT_EQ(s.kind[0].period[history::AllTime].positions, c.note_positions);
    EXPECT_EQ(s.kind[1].period[history::AllTime].positions, c.interval_positions);
    for (const auto& k : s.kind) {
      // The table takes in right answers as well as wrong ones, and those without a usable answer
      // have a column of their own, so its sum must equal the number of positions. A smaller sum
      // means a position was lost, a larger one that it was counted twice.
      int64_t in_table = 0;
      for (const auto& row : k.confusion)
        for (int64_t n : row) in_table += n;
      EXPECT_EQ(in_table, k.period[history::AllTime].positions) << "every position once in the table";
      // Each period contains the shorter one, so its count can never be lower. This must hold for
      // the exercise dated in the future too.
      EXPECT_LE(k.period[history::Last7Days].exercises, k.period[history::Last30Days].exercises);
      EXPECT_LE(k.period[history::Last30Days].exercises, k.period[history::AllTime].exercises);
      for (const auto& p : k.period) EXPECT_LE(p.right, p.positions);
    }
    const std::string text = history::FormatText(s);
    for (const std::string& line : historytest::Lines(text)) EXPECT_LE(historytest::Columns(line), 80u) << line;
    // Also reached by the record that does not add up: once it is left out, the history counts as
    // empty.
    if (c.exercises == 0) {
      EXPECT_EQ(text, "No exercises recorded yet.\n");
    }
    for (const std::string& line : historytest::Lines(history::FormatCsv(s)))
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
  }
}

}   // namespace

// The English catalog, as the build folder holds it beside the tests.
void UseEnglish() {
  // Depends on the English catalog being found in the locale folders at run time. The choice is
  // checked before loading, since otherwise the path could belong to another language or to none.
  const i18n::Choice c = i18n::choose({"en"}, i18n::locale_folders());
  ASSERT_EQ(c.language, "en");
  std::string error;
  auto catalog = platform::MoCatalog::load(c.path, error);
  ASSERT_TRUE(catalog) << error;
  // Stays in force for the whole process, so the caller has to undo it.
  i18n::use(std::move(catalog), "en");
}

TEST(Stats, InEnglishNotesAreLettersAndIntervalsHaveTheirShortNames) {
  UseEnglish();
  // Computed once and formatted three times below: the figures carry no names, which are put in
  // only when the text is made.
  const history::Stats s = history::Compute(KnownHistory(), kNow);
  const std::vector<std::string> text = historytest::Lines(history::FormatText(s));
  const std::vector<std::string> csv = historytest::Lines(history::FormatCsv(s));
  // The English catalog is still in use here, so this setting has to win over the catalog's
  // letters.
  platform::use_note_names(platform::NoteNames::Solfege);
  const std::vector<std::string> solfege = historytest::Lines(history::FormatText(s));
  i18n::use(std::nullopt);
  // Both settings go back before the original text is made; this also keeps them from reaching
  // tests that run later.
  platform::use_note_names(platform::NoteNames::FromCatalog);
  const std::vector<std::string> original = historytest::Lines(history::FormatText(s));

  struct Case {
    // A reference, so the vectors above must outlive the cases, which they do until the test ends.
    const std::vector<std::string>& lines;
    const char* want;
  };
  const Case cases[] = {
      {text, "Notes: played (rows) and answered (columns)"},
      {text, "  played E, answered F                           2 times"},
      {text, "Intervals: played (rows) and answered (columns)"},
      {text, "  played P5, answered P4                         1 time"},
      {csv, "confusion,notes,E,F,,2,,"},
      {csv, "confusion,intervals,7,5,,1,,"},
      {solfege, "  played Mi, answered Fa                         2 times"},
      {original, "  played Ми, answered Фа                         2 times"},
      {original, "  played 7, answered 5                           1 time"},
  };
  // The interval of 7 semitones named as 5 reads P5 and P4 in the English text, but stays 7 and 5
  // in the CSV and in the original text.
  for (const Case& c : cases) EXPECT_TRUE(HasLine(c.lines, c.want)) << c.want;
  for (const std::string& line : text) EXPECT_LE(historytest::Columns(line), 80u) << line;
  // The interval table's header row: every size named, in its five columns.
  const auto header = std::find(text.begin(), text.end(), "Intervals: played (rows) and answered (columns)");
  // Checked before stepping on, as header + 1 and header + 2 would otherwise run past the end of
  // the lines.
  ASSERT_NE(header, text.end());
  ASSERT_NE(header + 1, text.end());
  // A row label takes 7 columns and each size 5, so P1 ends at column 12 and M7 at 67; the last
  // heading brings the line to 73, within the 80 allowed.
  EXPECT_EQ(header[1], "          P1   m2   M2   m3   M3   P4   TT   P5   m6   M6   m7   M7 other");
  ASSERT_NE(header + 2, text.end());
  // The first row is one semitone, which this history never plays, so rows without any answers are
  // printed too. P1 has a column but no row.
  EXPECT_EQ(header[2].substr(0, 7), "  m2   ");
}
