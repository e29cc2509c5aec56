// SPDX-License-Identifier: GPL-2.0-or-later
#include "learn/notation.h"

namespace learn {

int SoundingPitch(int note) {
  if (note < 0 || note >= kNotes) return 0;
  return note == 0 ? kNotes : note;
}

int NoteAtPitch(int pitch) {
  if (pitch < 1 || pitch > kNotes) return -1;
  return pitch == kNotes ? 0 : pitch;
}

int SoundingDistance(int a, int b) {
  const int pa = SoundingPitch(a), pb = SoundingPitch(b);
  if (pa == 0 || pb == 0) return -1;
  return pa > pb ? pa - pb : pb - pa;
}

const char* IntervalName(int semitones) {
  static const char* const kNames[13] = {"ч1", "м2", "б2", "м3", "б3", "ч4", "ув4", "ч5", "м6", "б6", "м7", "б7", "ч8"};
  return semitones >= 0 && semitones <= 12 ? kNames[semitones] : "";
}

}   // namespace learn
