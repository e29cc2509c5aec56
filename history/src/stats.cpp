// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/stats.h"

#include <algorithm>
#include <cstdio>

namespace history {
namespace {

constexpr int64_t kDay = 24 * 60 * 60;
constexpr int kIntervalSizes = 11;   // 1..11 semitones

const char* const kNoteNames[kNotes] = {"До",  "До#",  "Ре",    "Ре#", "Ми",  "Фа",
                                        "Фа#", "Соль", "Соль#", "Ля",  "Ля#", "Си"};
// The same, short enough for a table column.
const char* const kShortNames[kNotes] = {"До", "До#", "Ре", "Ре#", "Ми", "Фа", "Фа#", "Сол", "Сол#", "Ля", "Ля#", "Си"};
const char* const kPeriodNames[kPeriods] = {"last 7 days", "last 30 days", "all time"};

void Add(Share& s, int64_t positions, int64_t right) {
  ++s.exercises;
  s.positions += positions;
  s.right += right;
}

// Columns on the screen of a UTF-8 text: one per character.
std::size_t Width(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
std::string Right(const std::string& s, std::size_t w) {
  const std::size_t n = Width(s);
  return n >= w ? s : std::string(w - n, ' ') + s;
}
std::string Left(const std::string& s, std::size_t w) {
  const std::size_t n = Width(s);
  return n >= w ? s : s + std::string(w - n, ' ');
}

std::string Percent(const Share& s) {
  if (s.positions == 0) return "-";
  char b[16];
  std::snprintf(b, sizeof b, "%.1f%%", 100.0 * static_cast<double>(s.right) / static_cast<double>(s.positions));
  return b;
}
std::string Fraction(int64_t right, int64_t positions) {
  if (positions == 0) return "";
  char b[16];
  std::snprintf(b, sizeof b, "%.4f", static_cast<double>(right) / static_cast<double>(positions));
  return b;
}
// A count for a five-column cell: thousands shortened past 9999.
std::string Cell(int64_t n) {
  if (n == 0) return ".";
  if (n < 10'000) return std::to_string(n);
  if (n < 1'000'000) return std::to_string(n / 1000) + "k";
  return "1M+";
}

bool Checked(const KindStats& k) { return k.period[kAllTime].exercises > 0; }

std::string RowLabel(Kind kind, int row) { return kind == Kind::Notes ? kShortNames[row] : std::to_string(row + 1); }
std::string ColumnLabel(Kind kind, int column, bool short_name) {
  if (column == kOtherAnswer) return kind == Kind::Notes ? "none" : "other";
  if (kind == Kind::Intervals) return std::to_string(column);
  return short_name ? kShortNames[column] : kNoteNames[column];
}

std::string Title(Kind kind) { return kind == Kind::Notes ? "Notes" : "Intervals"; }

void PeriodTable(std::string& out, Kind kind, const KindStats& k) {
  out += Left(Title(kind), 24);
  for (const char* p : kPeriodNames) out += Right(p, 15);
  out += "\n";
  const char* labels[] = {"exercises", "positions", kind == Kind::Notes ? "right" : "interval right"};
  for (int row = 0; row < 3; ++row) {
    out += Left(std::string("  ") + labels[row], 24);
    for (const Share& s : k.period)
      out += Right(row == 0 ? std::to_string(s.exercises) : row == 1 ? std::to_string(s.positions) : Percent(s), 15);
    out += "\n";
  }
  if (kind == Kind::Intervals) {
    out += Left("  single notes right", 24) + std::string(30, ' ') + Right(Percent(k.notes_right), 15) + "\n";
  }
}

void ByTable(std::string& out, const Stats& s, const char* what, const char* unit,
             std::map<int, Share> KindStats::*table) {
  std::map<int, std::array<Share, kKinds>> rows;
  for (int k = 0; k < kKinds; ++k)
    for (const auto& [key, share] : s.kind[k].*table) rows[key][k] = share;
  out += std::string("Share right per ") + what + "\n";
  out += Left(std::string("  ") + unit, 10) + Right("notes: exercises", 20) + Right("right", 8) +
         Right("intervals: exercises", 24) + Right("right", 8) + "\n";
  for (const auto& [key, shares] : rows) {
    out += Right(std::to_string(key), 8) + "  ";
    out += Right(std::to_string(shares[0].exercises), 20) + Right(Percent(shares[0]), 8);
    out += Right(std::to_string(shares[1].exercises), 24) + Right(Percent(shares[1]), 8) + "\n";
  }
}

void ConfusionTable(std::string& out, Kind kind, const KindStats& k) {
  out += kind == Kind::Notes ? "Notes: played (rows) and answered (columns)\n"
                             : "Intervals in semitones: played (rows) and answered (columns)\n";
  out += std::string(7, ' ');
  for (int c = 0; c < kAnswerColumns; ++c) out += Right(ColumnLabel(kind, c, true), c == kOtherAnswer ? 6 : 5);
  out += "\n";
  for (std::size_t r = 0; r < k.confusion.size(); ++r) {
    out += Left("  " + RowLabel(kind, static_cast<int>(r)), 7);
    for (int c = 0; c < kAnswerColumns; ++c) out += Right(Cell(k.confusion[r][c]), c == kOtherAnswer ? 6 : 5);
    out += "\n";
  }
  const std::vector<Confused> pairs = MostConfused(kind, k);
  if (pairs.empty()) return;
  out += "Most often confused\n";
  for (std::size_t i = 0; i < pairs.size() && i < 10; ++i) {
    const Confused& p = pairs[i];
    const std::string played = kind == Kind::Notes ? kNoteNames[p.played] : std::to_string(p.played);
    std::string line = "  played " + played + ", answered " + ColumnLabel(kind, p.answered, false);
    out += Left(line, 40) + Right(std::to_string(p.times), 10) + (p.times == 1 ? " time\n" : " times\n");
  }
}

}   // namespace


Stats Compute(const std::vector<Exercise>& history, int64_t now) {
  Stats s;
  s.kind[0].confusion.assign(kNotes, {});
  s.kind[1].confusion.assign(kIntervalSizes, {});
  for (const Exercise& e : history) {
    if (!Problem(e).empty()) continue;
    KindStats& k = s.kind[static_cast<int>(e.kind)];
    int64_t right = 0, notes_right = 0;
    for (const Position& p : e.positions) {
      right += PositionRight(e.kind, p);
      if (e.kind == Kind::Notes) {
        k.confusion[p.played][p.answered == kNone ? kOtherAnswer : p.answered]++;
      } else {
        notes_right += NoteRight(p) + SecondRight(p);
        const int answered = AnsweredSize(p);
        k.confusion[IntervalSize(p) - 1][answered == kNone ? kOtherAnswer : answered]++;
      }
    }
    ++s.exercises;
    const int64_t age = now - e.checked_at;
    if (age >= 0 && age < 7 * kDay) Add(k.period[kLast7Days], e.count, right);
    if (age >= 0 && age < 30 * kDay) Add(k.period[kLast30Days], e.count, right);
    Add(k.period[kAllTime], e.count, right);
    Add(k.by_count[e.count], e.count, right);
    Add(k.by_length[e.length_ms], e.count, right);
    if (e.kind == Kind::Intervals) Add(k.notes_right, 2 * e.count, notes_right);
  }
  return s;
}

std::vector<Confused> MostConfused(Kind kind, const KindStats& k) {
  std::vector<Confused> pairs;
  for (std::size_t r = 0; r < k.confusion.size(); ++r) {
    // Rows are note numbers, or interval sizes from 1.
    const int played = kind == Kind::Notes ? static_cast<int>(r) : static_cast<int>(r) + 1;
    for (int c = 0; c < kAnswerColumns; ++c)
      if (c != played && k.confusion[r][c] > 0) pairs.push_back({played, c, k.confusion[r][c]});
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Confused& a, const Confused& b) { return a.times > b.times; });
  return pairs;
}

std::string FormatText(const Stats& s) {
  if (s.exercises == 0) return "No exercises recorded yet.\n";
  std::string out = "Tonmera history: " + std::to_string(s.exercises) +
                    (s.exercises == 1 ? " exercise checked\n" : " exercises checked\n");
  for (int k = 0; k < kKinds; ++k) {
    out += "\n";
    PeriodTable(out, static_cast<Kind>(k), s.kind[k]);
  }
  out += "\n";
  ByTable(out, s, "note count", "count", &KindStats::by_count);
  out += "\n";
  ByTable(out, s, "note length", "ms", &KindStats::by_length);
  for (int k = 0; k < kKinds; ++k) {
    if (!Checked(s.kind[k])) continue;
    out += "\n";
    ConfusionTable(out, static_cast<Kind>(k), s.kind[k]);
  }
  return out;
}

std::string FormatCsv(const Stats& s) {
  std::string out = "section,kind,key,answered,exercises,positions,right,share\n";
  auto row = [&out](const std::string& section, Kind kind, const std::string& key, const std::string& answered,
                    const Share& sh) {
    out += section + "," + KindName(kind) + "," + key + "," + answered + "," + std::to_string(sh.exercises) + "," +
           std::to_string(sh.positions) + "," + std::to_string(sh.right) + "," + Fraction(sh.right, sh.positions) +
           "\n";
  };
  for (int k = 0; k < kKinds; ++k) {
    const Kind kind = static_cast<Kind>(k);
    const KindStats& ks = s.kind[k];
    for (int p = 0; p < kPeriods; ++p) row("period", kind, kPeriodNames[p], "", ks.period[p]);
    if (kind == Kind::Intervals) row("single notes", kind, "all time", "", ks.notes_right);
    for (const auto& [count, sh] : ks.by_count) row("count", kind, std::to_string(count), "", sh);
    for (const auto& [length, sh] : ks.by_length) row("length", kind, std::to_string(length), "", sh);
  }
  for (int k = 0; k < kKinds; ++k) {
    const Kind kind = static_cast<Kind>(k);
    const KindStats& ks = s.kind[k];
    for (std::size_t r = 0; r < ks.confusion.size(); ++r)
      for (int c = 0; c < kAnswerColumns; ++c) {
        if (ks.confusion[r][c] == 0) continue;
        const std::string played = kind == Kind::Notes ? kNoteNames[r] : std::to_string(r + 1);
        out += std::string("confusion,") + KindName(kind) + "," + played + "," + ColumnLabel(kind, c, false) + ",," +
               std::to_string(ks.confusion[r][c]) + ",,\n";
      }
  }
  return out;
}

}   // namespace history
