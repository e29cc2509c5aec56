// SPDX-License-Identifier: GPL-2.0-or-later
// Where the twelve note numbers sound. Note numbers run 0 (До) .. 11 (Си) in
// the order of the keys, but До is tuned a semitone above Си, at the top of
// the range, so the distance between two notes is not the difference of
// their numbers. Both the trainer's check and the history's statistics
// measure intervals with these.
#pragma once

namespace platform {

// Semitones above the lowest note, 1 (До#): 1..11 for До#..Си, 12 for До.
constexpr int note_pitch(int note) { return note == 0 ? 12 : note; }

// The size in semitones of the interval two note numbers sound.
constexpr int pitch_distance(int a, int b) {
  return note_pitch(a) > note_pitch(b) ? note_pitch(a) - note_pitch(b) : note_pitch(b) - note_pitch(a);
}

}   // namespace platform
