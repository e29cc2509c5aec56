// SPDX-License-Identifier: GPL-2.0-or-later
// Notes and intervals as they sound (platform/note_pitch.h: До a semitone
// above Си, at the top), for note numbers that may be out of range.
#pragma once

namespace learn {

inline constexpr int kNotes = 12;

// The note's place in the range as it sounds: До# 1 .. Си 11, До 12; 0 for a
// number outside 0..11.
int SoundingPitch(int note);
// The note number sounding at pitch 1..12; -1 outside.
int NoteAtPitch(int pitch);
// Semitones between two notes as they sound, 0..11; -1 when either is not a note.
int SoundingDistance(int a, int b);
// The interval's usual Russian abbreviation for 0..12 semitones (ч1, м2, б2,
// м3, б3, ч4, ув4, ч5, м6, б6, м7, б7, ч8), UTF-8; "" outside. It is the
// msgid of context "interval name": i18n::trc("interval name", ...) names it
// in the language in use.
const char* IntervalName(int semitones);

}   // namespace learn
