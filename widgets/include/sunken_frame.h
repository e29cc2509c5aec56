// SPDX-License-Identifier: GPL-2.0-or-later
// The sunken two-ring edge of a pressed button, an entry field and the
// position field: black and dark grey at the top and left, `outer` and
// `inner` at the bottom and right, on the rectangle's outermost two pixels.
// The interior is left as it is.
#pragma once

// A pressed button and the position field: light grey outside, white inside.
// An entry field: white outside, light grey inside.
void SunkenFrame(int x, int y, int x1, int y1, int outer = 7, int inner = 15);
