// SPDX-License-Identifier: GPL-2.0-or-later
#include "learn/notation.h"

#include "platform/i18n.h"
#include "platform/note_pitch.h"

namespace learn {

// Converts between note indexes and sounding pitches 1 to kNotes, and measures and names
// intervals; pitch 0 and distance -1 report a note out of range.
int SoundingPitch(int note) { return note >= 0 && note < kNotes ? platform::note_pitch(note) : 0; }

int NoteAtPitch(int pitch) {
  if (pitch < 1 || pitch > kNotes) return -1;
  // Note 0 sounds at the top, so pitch kNotes maps to it and the others to themselves.
  return pitch == kNotes ? 0 : pitch;
}

int SoundingDistance(int a, int b) {
  if (SoundingPitch(a) == 0 || SoundingPitch(b) == 0) return -1;
  return platform::pitch_distance(a, b);
}

const char* IntervalName(int semitones) {
  static const char* const kNames[13] = {
      NC_("interval name", "ч1"), NC_("interval name", "м2"), NC_("interval name", "б2"),  NC_("interval name", "м3"),
      NC_("interval name", "б3"), NC_("interval name", "ч4"), NC_("interval name", "ув4"), NC_("interval name", "ч5"),
      NC_("interval name", "м6"), NC_("interval name", "б6"), NC_("interval name", "м7"),  NC_("interval name", "б7"),
      NC_("interval name", "ч8")};
  // A distance of -1 gets an empty name.
  return semitones >= 0 && semitones <= 12 ? kNames[semitones] : "";
}

}   // namespace learn
