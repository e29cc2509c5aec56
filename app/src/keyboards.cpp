// SPDX-License-Identifier: GPL-2.0-or-later
#include "keyboards.h"

#include <cassert>
#include <string_view>

#include "bgi.h"
#include "platform/i18n.h"
#include "mouse_1.h"
#include "quiz.h"
#include "tonquiz.h"

namespace tonquiz {

namespace {

const char* const kSolfege[12] = {
    N_("До"),   N_("До #"), N_("Ре"),     N_("Ре #"), N_("Ми"),   N_("Фа"),
    N_("Фа #"), N_("Соль"), N_("Соль #"), N_("Ля"),   N_("Ля #"), N_("Си"),
};
// A catalog may spell a letter its own way (German: H for B).
const char* const kLetters[12] = {
    NC_("note letter", "C"),  NC_("note letter", "C#"), NC_("note letter", "D"),  NC_("note letter", "D#"),
    NC_("note letter", "E"),  NC_("note letter", "F"),  NC_("note letter", "F#"), NC_("note letter", "G"),
    NC_("note letter", "G#"), NC_("note letter", "A"),  NC_("note letter", "A#"), NC_("note letter", "B"),
};
constexpr const char* kLetterContext = "note letter";

constexpr int kChosenFace = 9;     // light blue
constexpr int kInactiveFace = 8;   // keyboard 2 in a note exercise

// One key: face, black outline, black label centred. The face is chosen and
// selected even for a key number outside 1..12, which then draws nothing.
void DrawKey(GSAttr** const keys[12], int16_t answer, int16_t i, bool grey) {
  setcolor(0);
  const bool valid = i >= 1 && i <= 12;
  int face = answer == i ? kChosenFace : valid ? (*keys[i - 1])->color : 15;
  if (grey) face = kInactiveFace;
  setfillstyle(SOLID_FILL, face);
  if (!valid) return;
  GSAttr* key = *keys[i - 1];
  bar(key->x, key->y, key->x1, key->y1);
  rectangle(key->x, key->y, key->x1, key->y1);
  CenterText(key, KeyLabel(i));
}

}   // namespace

const char* KeyLabel(int k) {
  assert(k >= 1 && k <= 12);
  return NoteNamesInUse() == NoteNames::Letters ? i18n::trc(kLetterContext, kLetters[k - 1])
                                                : i18n::tr(kSolfege[k - 1]);
}

void PrintAll() {
  for (int16_t i = 1; i <= 12; ++i) PrintSelected(i);
}

void PrintSelected(int16_t i) { DrawKey(NKey, sn[list], i, false); }

void PrintAllS() {
  for (int16_t i = 1; i <= 12; ++i) DrawKey(SKey, ss[list], i, last == 0);
}

void PrintSelectedS(int16_t i) { DrawKey(SKey, ss[list], i, false); }

}   // namespace tonquiz
