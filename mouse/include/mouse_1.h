// SPDX-License-Identifier: GPL-2.0-or-later
// The program's one mouse object and the helpers that turn a press into
// widget actions.
#pragma once

#include <cstdint>

#include "gwindow.h"
#include "mouse.h"

// The one Mouse of the program; set by the application. Not owned here.
extern Mouse* M;

// Reserved table; nothing stores into it.
extern GSAttr* DataButtons[100];

int16_t InWindow(GSAttr* Button);
int16_t CheckButtonPressed(GWindow* Button);
int16_t CheckInput(GWindow* Button);
void CenterText(GSAttr* X, const char* Name);
void Destroy_Object(GSAttr* A);
