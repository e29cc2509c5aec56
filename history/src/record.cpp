// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/record.h"

#include "platform/note_pitch.h"

namespace history {

// Judges answers position by position and checks whole exercises for consistency. Notes are
// compared by number, intervals by size alone, so an interval answered from another starting note
// can still be right. Problem returns an empty string for a valid exercise, and reading and
// statistics both drop whatever it objects to.
const char* KindName(Kind kind) { return kind == Kind::Intervals ? "intervals" : "notes"; }

bool NoteRight(const Position& p) { return p.answered != kNone && p.answered == p.played; }
bool SecondRight(const Position& p) { return p.answered2 != kNone && p.answered2 == p.played2; }
int IntervalSize(const Position& p) { return platform::pitch_distance(p.played, p.played2); }
int AnsweredSize(const Position& p) {
  // A missing note or a falling pair has no size, and IntervalRight then takes the answer as
  // wrong.
  if (p.answered == kNone || p.answered2 == kNone || p.answered > p.answered2) return kNone;
  return platform::pitch_distance(p.answered, p.answered2);
}
bool IntervalRight(const Position& p) {
  const int answered = AnsweredSize(p);
  return answered != kNone && answered == IntervalSize(p);
}
bool PositionRight(Kind kind, const Position& p) { return kind == Kind::Intervals ? IntervalRight(p) : NoteRight(p); }

namespace {
bool IsNote(int n) { return n >= 0 && n < kNotes; }
bool IsAnswer(int n) { return n == kNone || IsNote(n); }
}   // namespace

std::string Problem(const Exercise& e) {
  // The message spells the limit out, as the table's CHECK does, so a change of kMaxCount has to
  // reach both.
  if (e.count < 1 || e.count > kMaxCount) return "note count " + std::to_string(e.count) + " is not 1..18";
  if (static_cast<int>(e.positions.size()) != e.count)
    return std::to_string(e.positions.size()) + " positions for a count of " + std::to_string(e.count);
  if (e.length_ms < 1) return "note length " + std::to_string(e.length_ms) + " ms";
  for (const Position& p : e.positions) {
    if (!IsNote(p.played) || !IsAnswer(p.answered) || !IsAnswer(p.answered2)) return "a note number outside 0..11";
    if (e.kind == Kind::Notes && (p.played2 != kNone || p.answered2 != kNone))
      return "a second note in a note exercise";
    // Two equal notes are refused as well; Compute relies on that when it uses the size minus one
    // as a row.
    if (e.kind == Kind::Intervals && (!IsNote(p.played2) || p.played2 <= p.played))
      return "an interval without a higher second note";
  }
  return "";
}

}   // namespace history
