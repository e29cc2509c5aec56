// SPDX-License-Identifier: GPL-2.0-or-later
// One checked exercise as the history keeps it, and the verdicts that can be
// recomputed from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace history {

enum class Kind : uint8_t { Notes = 0, Intervals = 1 };
inline constexpr int kKinds = 2;
inline constexpr int kMaxCount = 18;
inline constexpr int kNotes = 12;     // note numbers 0 (До) .. 11 (Си)
inline constexpr int8_t kNone = -1;   // no second note, or no answer

const char* KindName(Kind kind);   // "notes", "intervals"

struct Position {
  int8_t played = 0;          // note number
  int8_t played2 = kNone;     // the second note of an interval
  int8_t answered = kNone;    // the note named on keyboard 1
  int8_t answered2 = kNone;   // on keyboard 2 (intervals)
};

struct Exercise {
  int64_t checked_at = 0;   // seconds since 1970, UTC
  Kind kind = Kind::Notes;
  int count = 0;           // 1..18, the size of positions
  int length_ms = 0;       // note length
  bool learning = false;   // checked in the learning mode
  std::vector<Position> positions;
};

// The check window's verdicts.
bool NoteRight(const Position& p);     // answered == played
bool SecondRight(const Position& p);   // answered2 == played2
// Interval sizes in semitones, as the notes sound (До at the top): the one
// played, and the one named (kNone unless both are named, the first on
// keyboard 1 no higher a note number than the one on keyboard 2).
int IntervalSize(const Position& p);
int AnsweredSize(const Position& p);
bool IntervalRight(const Position& p);   // a size named, and the one played
// What counts as the position right: the note, or for intervals the interval.
bool PositionRight(Kind kind, const Position& p);

// Why an exercise cannot be a checked one ("" when it can): a count outside
// 1..18 or not matching the positions, a note number outside 0..11, a second
// note in a note exercise or none (or not above the first) in an interval one.
std::string Problem(const Exercise& e);

}   // namespace history
