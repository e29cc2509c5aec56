// SPDX-License-Identifier: GPL-2.0-or-later
// The two note keyboards: twelve keys each, drawn as plain rectangles on the
// records N1..N12 and S1..S12, showing the answers at the current position.
// None of these hides the pointer; callers do. They leave the drawing colour
// at 0 and a solid fill in the last face colour.
#pragma once

#include <cstdint>

#include "platform/note_names.h"

namespace tonquiz {

// How the keys are labelled (platform/note_names.h).
using NoteNames = platform::NoteNames;
inline void UseNoteNames(NoteNames names) { platform::use_note_names(names); }
inline NoteNames NoteNamesInUse() { return platform::note_names_in_use(); }

// Label of key k (1..12, CP866), the same on both keyboards.
const char* KeyLabel(int k);

void PrintAll();                  // keyboard 1 against sn[list]
void PrintSelected(int16_t i);    // key i of keyboard 1; nothing outside 1..12
void PrintAllS();                 // keyboard 2 against ss[list], grey while last == 0
void PrintSelectedS(int16_t i);   // key i of keyboard 2; called only while last == 1

}   // namespace tonquiz
