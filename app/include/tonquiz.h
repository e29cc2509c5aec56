// SPDX-License-Identifier: GPL-2.0-or-later
// The ear trainer's screen objects and its entry. Every object is a heap
// object behind a module-level pointer, made once when the screen is built
// and released once at shut-down; a null pointer means not made (or
// released). One table of the screen module makes, tests and releases them.
#pragma once

#include <cstdint>

#include "gbutton.h"
#include "gdecwindow.h"
#include "gicon.h"
#include "ginput.h"
#include "gwindow.h"

namespace tonquiz {

// Placement records, each made just before its object. The widgets keep
// their address and never free them; the shut-down does.
extern GSAttr *SelectWindowS, *PlayWindowS, *PlayS, *Play2S, *DelayS, *ListS, *ClockS, *CheckS, *KamS, *FirSecS,
    *RepeatS, *LeftS, *RightS, *ExitS, *Attributes;
// The rectangles of the 24 note keys; they belong to no widget.
extern GSAttr *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9, *N10, *N11, *N12;
extern GSAttr *S1, *S2, *S3, *S4, *S5, *S6, *S7, *S8, *S9, *S10, *S11, *S12;
// Key k of keyboard 1 is *NKey[k - 1], of keyboard 2 *SKey[k - 1].
extern GSAttr** const NKey[12];
extern GSAttr** const SKey[12];

extern GDecWindow* SelectWindow;
extern GWindow* PlayWindow;
extern GButton *Play, *Play2, *Exit, *Check, *Kam, *Repeat, *FirSec, *Left, *Right;
extern GInput *List, *Delay;
extern GIcon* Clock;

// Releases a heap object with its own type, so that its destructor runs (an
// icon's picture goes with it), and empties the pointer. Null does nothing.
template <class T>
void Remove(T*& A) {
  delete A;
  A = nullptr;
}

// Builds the main screen: each object's record made and filled, then the
// object, every widget drawing itself as it is made.
void BuildScreen();
// Polls the mouse until "Выход" is clicked.
void MainLoop();
// Releases every screen object, each widget before its record, in the order
// they were made (null ones skipped); a later run builds them anew.
void ReleaseObjects();
// Waits for any key. An extended key comes as 0 and its scan code: both are
// taken, or the scan code would be read as the next key (typed into the
// next field edited, or closing the next window that waits for a key).
void AnyKey();

}   // namespace tonquiz

// The DOS program's main: the whole run, from the title screen to the
// credit lines. Returns the exit code.
int TonmeraMain();
