// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/stats.h"

#include <algorithm>
#include <cstdio>

#include "platform/note_names.h"
#include "platform/i18n.h"

namespace history {
namespace {

// Counts a history into totals and formats them as a text report or as CSV. Compute walks the
// exercises once and fills, for each kind, the shares by period, note count and note length, and a
// table of what was played against what was answered; the formatting functions only read the
// result. In that table a row is a note number for notes but the size minus one for intervals,
// while a column is the answer itself, or kOtherAnswer where there is none. Code that names an
// interval row has to add the one back.
constexpr int64_t kDay = 24 * 60 * 60;
constexpr int kIntervalSizes = 11;   // 1..11 semitones

const char* const kNoteNames[kNotes] = {N_("До"),  N_("До#"),  N_("Ре"),    N_("Ре#"), N_("Ми"),  N_("Фа"),
                                        N_("Фа#"), N_("Соль"), N_("Соль#"), N_("Ля"),  N_("Ля#"), N_("Си")};
// The same, short enough for a table column.
const char* const kShortNames[kNotes] = {N_("До"),  N_("До#"), N_("Ре"),   N_("Ре#"), N_("Ми"),  N_("Фа"),
                                         N_("Фа#"), N_("Сол"), N_("Сол#"), N_("Ля"),  N_("Ля#"), N_("Си")};
// Letter names, as the keyboards show them when they show letters.
const char* const kLetterNames[kNotes] = {NC_("note letter", "C"),  NC_("note letter", "C#"), NC_("note letter", "D"),
                                          NC_("note letter", "D#"), NC_("note letter", "E"),  NC_("note letter", "F"),
                                          NC_("note letter", "F#"), NC_("note letter", "G"),  NC_("note letter", "G#"),
                                          NC_("note letter", "A"),  NC_("note letter", "A#"), NC_("note letter", "B")};
// Intervals by their size in semitones; a catalog may name them (P1, m2 ...).
const char* const kIntervalNames[13] = {
    NC_("interval", "0"),  NC_("interval", "1"),  NC_("interval", "2"), NC_("interval", "3"), NC_("interval", "4"),
    NC_("interval", "5"),  NC_("interval", "6"),  NC_("interval", "7"), NC_("interval", "8"), NC_("interval", "9"),
    NC_("interval", "10"), NC_("interval", "11"), NC_("interval", "12")};

// A note's name in the language and naming in use.
std::string Note(int note, bool short_name) {
  // Letter names have one form, so short_name matters only for the other naming.
  if (platform::note_names_in_use() == platform::NoteNames::Letters)
    return i18n::trc_utf8("note letter", kLetterNames[note]);
  return i18n::translate(short_name ? kShortNames[note] : kNoteNames[note]);
}
std::string Interval(int semitones) {
  // The table has names for 0 to 12; any other size is shown as a bare number instead of being
  // looked up.
  if (semitones < 0 || semitones > 12) return std::to_string(semitones);
  return i18n::trc_utf8("interval", kIntervalNames[semitones]);
}
// The CSV keeps these as they are; the text translates them.
const char* const kPeriodNames[PeriodCount] = {N_("last 7 days"), N_("last 30 days"), N_("all time")};

// One call stands for one exercise, so positions and right have to be the sums of the whole
// exercise.
void Add(Share& s, int64_t positions, int64_t right) {
  ++s.exercises;
  s.positions += positions;
  s.right += right;
}

// Columns on the screen of a UTF-8 text: one per character.
std::size_t Width(const std::string& s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "До#" has five bytes and
  // a width of 3.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
// Text as wide as w or wider comes back uncut, so a long translation shifts the row instead of
// losing its end.
std::string Right(const std::string& s, std::size_t w) {
  const std::size_t n = Width(s);
  return n >= w ? s : std::string(w - n, ' ') + s;
}
std::string Left(const std::string& s, std::size_t w) {
  const std::size_t n = Width(s);
  return n >= w ? s : s + std::string(w - n, ' ');
}

std::string Percent(const Share& s) {
  // A dash tells "nothing checked" from 0%, which would read as all wrong.
  if (s.positions == 0) return "-";
  char b[16];
  std::snprintf(b, sizeof b, "%.1f%%", 100.0 * static_cast<double>(s.right) / static_cast<double>(s.positions));
  return b;
}
std::string Fraction(int64_t right, int64_t positions) {
  // Left empty, so that the CSV has a blank cell and not a share of zero.
  if (positions == 0) return "";
  char b[16];
  std::snprintf(b, sizeof b, "%.4f", static_cast<double>(right) / static_cast<double>(positions));
  return b;
}
// A count for a five-column cell: thousands shortened past 9999.
std::string Cell(int64_t n) {
  // The division drops the remainder, so 12999 shows as 12k. No result is longer than four
  // characters ("9999", "999k"), which keeps a space between five-column cells.
  if (n == 0) return ".";
  if (n < 10'000) return std::to_string(n);
  if (n < 1'000'000) return std::to_string(n / 1000) + "k";
  return "1M+";
}

// The all-time share takes in each counted exercise whatever its date, so zero there means that
// the kind has none.
bool Checked(const KindStats& k) { return k.period[AllTime].exercises > 0; }

// Interval rows begin at size 1: row 0 is labelled as 1 and row 10 as 11.
std::string RowLabel(Kind kind, int row) { return kind == Kind::Notes ? Note(row, true) : Interval(row + 1); }
std::string ColumnLabel(Kind kind, int column, bool short_name) {
  if (column == kOtherAnswer) return kind == Kind::Notes ? i18n::tr_utf8("none") : i18n::tr_utf8("other");
  // The column is the answered size already, so nothing is added here as RowLabel does for rows.
  if (kind == Kind::Intervals) return Interval(column);
  return Note(column, short_name);
}

std::string Title(Kind kind) { return kind == Kind::Notes ? i18n::tr_utf8("Notes") : i18n::tr_utf8("Intervals"); }

void PeriodTable(std::string& out, Kind kind, const KindStats& k) {
  out += Left(Title(kind), 24);
  for (const char* p : kPeriodNames) out += Right(i18n::translate(p), 15);
  out += "\n";
  const char* labels[] = {i18n::tr_utf8("exercises"), i18n::tr_utf8("positions"),
                          kind == Kind::Notes ? i18n::tr_utf8("right") : i18n::tr_utf8("interval right")};
  // The row number picks both the label and the figure below, so the order of labels and of the
  // conditional must stay the same.
  for (int row = 0; row < 3; ++row) {
    out += Left(std::string("  ") + labels[row], 24);
    for (const Share& s : k.period)
      out += Right(row == 0 ? std::to_string(s.exercises) : row == 1 ? std::to_string(s.positions) : Percent(s), 15);
    out += "\n";
  }
  // Only a history with learning-mode exercises has these rows.
  if (k.learning[AllTime].exercises > 0) {
    out += Left(std::string("  ") + i18n::tr_utf8("learning mode: exerc."), 24);
    for (const Share& s : k.learning) out += Right(std::to_string(s.exercises), 15);
    out += "\n" + Left(std::string("  ") + i18n::tr_utf8("learning mode: right"), 24);
    for (const Share& s : k.learning) out += Right(Percent(s), 15);
    out += "\n";
  }
  if (kind == Kind::Intervals) {
    // The 30 spaces pass over the first two period columns of 15 each: this share is kept for all
    // time only.
    out += Left(std::string("  ") + i18n::tr_utf8("single notes right"), 24) + std::string(30, ' ') +
           Right(Percent(k.notes_right), 15) + "\n";
  }
}

void ByTable(std::string& out, const Stats& s, const char* heading, const char* unit,
             std::map<int, Share> KindStats::*table) {
  // Joins both kinds by key, in rising order. A key that only one kind has leaves the other's
  // share at zero, which prints as 0 exercises and a dash.
  std::map<int, std::array<Share, kKinds>> rows;
  for (int k = 0; k < kKinds; ++k)
    for (const auto& [key, share] : s.kind[k].*table) rows[key][k] = share;
  out += heading;
  out += Left(std::string("  ") + unit, 10) + Right(i18n::tr_utf8("notes: exercises"), 20) +
         Right(i18n::tr_utf8("right"), 8) + Right(i18n::tr_utf8("intervals: exercises"), 24) +
         Right(i18n::tr_utf8("right"), 8) + "\n";
  for (const auto& [key, shares] : rows) {
    out += Right(std::to_string(key), 8) + "  ";
    out += Right(std::to_string(shares[0].exercises), 20) + Right(Percent(shares[0]), 8);
    out += Right(std::to_string(shares[1].exercises), 24) + Right(Percent(shares[1]), 8) + "\n";
  }
}

void ConfusionTable(std::string& out, Kind kind, const KindStats& k) {
  out += kind == Kind::Notes ? i18n::tr_utf8("Notes: played (rows) and answered (columns)\n")
                             : i18n::tr_utf8("Intervals in semitones: played (rows) and answered (columns)\n");
  out += std::string(7, ' ');
  // The widths, 6 for kOtherAnswer and 5 for the rest, have to match those of the cells below, or
  // the headings drift off their columns.
  for (int c = 0; c < kAnswerColumns; ++c) out += Right(ColumnLabel(kind, c, true), c == kOtherAnswer ? 6 : 5);
  out += "\n";
  for (std::size_t r = 0; r < k.confusion.size(); ++r) {
    out += Left("  " + RowLabel(kind, static_cast<int>(r)), 7);
    for (int c = 0; c < kAnswerColumns; ++c) out += Right(Cell(k.confusion[r][c]), c == kOtherAnswer ? 6 : 5);
    out += "\n";
  }
  const std::vector<Confused> pairs = MostConfused(kind, k);
  if (pairs.empty()) return;
  out += i18n::tr_utf8("Most often confused\n");
  for (std::size_t i = 0; i < pairs.size() && i < 10; ++i) {
    const Confused& p = pairs[i];
    // MostConfused has already turned the row into a size, so Interval gets it as it is; RowLabel
    // would add one again.
    const std::string played = kind == Kind::Notes ? Note(p.played, false) : Interval(p.played);
    std::string line = "  " + i18n::format(i18n::tr_utf8("played %s, answered %s"), played.c_str(),
                                           ColumnLabel(kind, p.answered, false).c_str());
    // TRANSLATORS: after a right-aligned number of times, with its space.
    out += Left(line, 40) + Right(std::to_string(p.times), 10) +
           (p.times == 1 ? i18n::tr_utf8(" time\n") : i18n::tr_utf8(" times\n"));
  }
}

}   // namespace

// Note indexes its name tables unchecked, so a number out of range has to be caught here.
std::string NoteName(int note) { return note >= 0 && note < kNotes ? Note(note, false) : "?"; }

// Both now and checked_at are in seconds since 1970. The result depends on the arguments alone, as
// the clock is not read here.
Stats Compute(const std::vector<Exercise>& history, int64_t now) {
  Stats s;
  // The number of a Kind is its index: 0 for notes, 1 for intervals. The rows must exist before
  // the loop, which adds to them by index.
  s.kind[0].confusion.assign(kNotes, {});
  s.kind[1].confusion.assign(kIntervalSizes, {});
  for (const Exercise& e : history) {
    // Invalid exercises enter no figure, not even the total. The check also keeps the indexing
    // below in range: played notes lie in 0..11, and an interval's second note is above its first.
    if (!Problem(e).empty()) continue;
    KindStats& k = s.kind[static_cast<int>(e.kind)];
    int64_t right = 0, notes_right = 0;
    for (const Position& p : e.positions) {
      right += PositionRight(e.kind, p);
      if (e.kind == Kind::Notes) {
        k.confusion[p.played][p.answered == kNone ? kOtherAnswer : p.answered]++;
      } else {
        // Each comparison gives 0 or 1, so a position adds up to 2. An interval of the wrong size
        // can still have one note right.
        notes_right += NoteRight(p) + SecondRight(p);
        const int answered = AnsweredSize(p);
        // A played size of 4 goes to row 3 and an answer of 4 to column 4, so right answers sit
        // one column past the diagonal.
        k.confusion[IntervalSize(p) - 1][answered == kNone ? kOtherAnswer : answered]++;
      }
    }
    ++s.exercises;
    const int64_t age = now - e.checked_at;
    // A date ahead of now has a negative age and counts for all time only. The upper bound is
    // exclusive: at exactly 604800 seconds an exercise has left the seven-day share.
    if (age >= 0 && age < 7 * kDay) Add(k.period[Last7Days], e.count, right);
    if (age >= 0 && age < 30 * kDay) Add(k.period[Last30Days], e.count, right);
    Add(k.period[AllTime], e.count, right);
    // Learning exercises are in the period shares above as well; these figures are a part of those
    // and must not be added to them.
    if (e.learning) {
      if (age >= 0 && age < 7 * kDay) Add(k.learning[Last7Days], e.count, right);
      if (age >= 0 && age < 30 * kDay) Add(k.learning[Last30Days], e.count, right);
      Add(k.learning[AllTime], e.count, right);
    }
    // Problem has made sure that count equals the number of positions, so it can stand for them in
    // each share.
    Add(k.by_count[e.count], e.count, right);
    Add(k.by_length[e.length_ms], e.count, right);
    // Every interval has two notes to get right, so an exercise of 5 intervals adds 10 positions
    // here.
    if (e.kind == Kind::Intervals) Add(k.notes_right, 2 * e.count, notes_right);
  }
  return s;
}

// Lists the cells where the answer differs from what was played, the most frequent first. The
// kOtherAnswer column is not passed over, so missing answers can head the list.
std::vector<Confused> MostConfused(Kind kind, const KindStats& k) {
  std::vector<Confused> pairs;
  for (std::size_t r = 0; r < k.confusion.size(); ++r) {
    // Rows are note numbers, or interval sizes from 1.
    const int played = kind == Kind::Notes ? static_cast<int>(r) : static_cast<int>(r) + 1;
    for (int c = 0; c < kAnswerColumns; ++c)
      if (c != played && k.confusion[r][c] > 0) pairs.push_back({played, c, k.confusion[r][c]});
  }
  // Stable, so pairs with equal counts keep their row and column order, and the ten that the
  // report shows do not depend on how the sort breaks ties.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Confused& a, const Confused& b) { return a.times > b.times; });
  return pairs;
}

std::string FormatText(const Stats& s) {
  // Also the answer for a history whose records were all invalid, since Compute does not count
  // those.
  if (s.exercises == 0) return i18n::tr_utf8("No exercises recorded yet.\n");
  std::string out = i18n::format(s.exercises == 1 ? i18n::tr_utf8("Tonmera history: %s exercise checked\n")
                                                  : i18n::tr_utf8("Tonmera history: %s exercises checked\n"),
                                 std::to_string(s.exercises).c_str());
  for (int k = 0; k < kKinds; ++k) {
    out += "\n";
    PeriodTable(out, static_cast<Kind>(k), s.kind[k]);
  }
  out += "\n";
  ByTable(out, s, i18n::tr_utf8("Share right per note count\n"), i18n::tr_utf8("count"), &KindStats::by_count);
  out += "\n";
  ByTable(out, s, i18n::tr_utf8("Share right per note length\n"), i18n::tr_utf8("ms"), &KindStats::by_length);
  for (int k = 0; k < kKinds; ++k) {
    // A kind without exercises still has its rows, which would print as a table of dots.
    if (!Checked(s.kind[k])) continue;
    out += "\n";
    ConfusionTable(out, static_cast<Kind>(k), s.kind[k]);
  }
  return out;
}

std::string FormatCsv(const Stats& s) {
  // TRANSLATORS: the CSV header; keep the commas, eight names.
  std::string out = i18n::tr_utf8("section,kind,key,answered,exercises,positions,right,share\n");
  auto row = [&out](const std::string& section, Kind kind, const std::string& key, const std::string& answered,
                    const Share& sh) {
    out += section + "," + KindName(kind) + "," + key + "," + answered + "," + std::to_string(sh.exercises) + "," +
           std::to_string(sh.positions) + "," + std::to_string(sh.right) + "," + Fraction(sh.right, sh.positions) +
           "\n";
  };
  for (int k = 0; k < kKinds; ++k) {
    const Kind kind = static_cast<Kind>(k);
    const KindStats& ks = s.kind[k];
    for (int p = 0; p < PeriodCount; ++p) row("period", kind, kPeriodNames[p], "", ks.period[p]);
    if (ks.learning[AllTime].exercises > 0)
      for (int p = 0; p < PeriodCount; ++p) row("period, learning mode", kind, kPeriodNames[p], "", ks.learning[p]);
    if (kind == Kind::Intervals) row("single notes", kind, "all time", "", ks.notes_right);
    for (const auto& [count, sh] : ks.by_count) row("count", kind, std::to_string(count), "", sh);
    for (const auto& [length, sh] : ks.by_length) row("length", kind, std::to_string(length), "", sh);
  }
  // A second pass, so that the confusion rows follow the summary rows of both kinds.
  for (int k = 0; k < kKinds; ++k) {
    const Kind kind = static_cast<Kind>(k);
    const KindStats& ks = s.kind[k];
    for (std::size_t r = 0; r < ks.confusion.size(); ++r)
      for (int c = 0; c < kAnswerColumns; ++c) {
        // Empty cells are left out; a reader of the CSV has to take a missing pair as zero.
        if (ks.confusion[r][c] == 0) continue;
        // Interval sizes stay numbers here: they are data for a spreadsheet.
        const bool notes = kind == Kind::Notes;
        const std::string played = notes ? Note(int(r), false) : std::to_string(r + 1);
        // For intervals only kOtherAnswer needs a word; the other columns are sizes already, while
        // the row above needs its one added.
        const std::string answered = notes || c == kOtherAnswer ? ColumnLabel(kind, c, false) : std::to_string(c);
        // The count goes into the positions column. Exercises, right and share stay blank, and the
        // extra commas keep the row at the header's eight fields.
        out += std::string("confusion,") + KindName(kind) + "," + played + "," + answered + ",," +
               std::to_string(ks.confusion[r][c]) + ",,\n";
      }
  }
  return out;
}

}   // namespace history
