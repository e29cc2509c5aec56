// SPDX-License-Identifier: GPL-2.0-or-later
#include "keyboards.h"

#include "bgi.h"
#include "cp866.h"
#include "mouse_1.h"
#include "quiz.h"
#include "tonquiz.h"

namespace tonquiz {

const char* const KeyLabel[12] = {
    "До"_cp866,   "До #"_cp866, "Ре"_cp866,     "Ре #"_cp866, "Ми"_cp866,   "Фа"_cp866,
    "Фа #"_cp866, "Соль"_cp866, "Соль #"_cp866, "Ля"_cp866,   "Ля #"_cp866, "Си"_cp866,
};

namespace {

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
  CenterText(key, KeyLabel[i - 1]);
}

}   // namespace

void PrintAll() {
  for (int16_t i = 1; i <= 12; ++i) PrintSelected(i);
}

void PrintSelected(int16_t i) { DrawKey(NKey, sn[list], i, false); }

void PrintAllS() {
  for (int16_t i = 1; i <= 12; ++i) DrawKey(SKey, ss[list], i, last == 0);
}

void PrintSelectedS(int16_t i) { DrawKey(SKey, ss[list], i, false); }

}   // namespace tonquiz
